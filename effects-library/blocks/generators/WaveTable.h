// One cycle of a slightly skewed sine, the wobble of the tape and lo-fi effects.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace Nimb::T7M {

class WaveTable {
public:
    static constexpr int kPoints = 10000;

    WaveTable();

    /// 0 at the start of a cycle, -1 at a quarter and 1 at three quarters. `cycles` is not negative, and may exceed 1.
    float at(float cycles) const {
        // A position beyond what a 32-bit count holds is a whole number of points, so it is taken round the cycle
        // before it is counted; only a position that is not finite starts the cycle again.
        constexpr float kFirstUncountedPosition = 4294967296.0f;
        const float scaled = cycles * kPoints;
        const float wrapped =
            scaled < kFirstUncountedPosition ? scaled : std::fmod(scaled, static_cast<float>(kPoints));
        const float position = wrapped > 0.0f ? wrapped : 0.0f;
        const auto whole = static_cast<std::uint32_t>(position);
        const std::uint32_t point = whole % kPoints;
        const float fraction = position - static_cast<float>(whole);
        return (1.0f - fraction) * points[point] + fraction * points[point + 1];
    }

    /// One of the `kPoints` points of the cycle; point `kPoints` is point 0 again.
    float point(int index) const { return points[index]; }

private:
    /// The last repeats the first.
    std::array<float, kPoints + 1> points{};
};

extern const WaveTable kSkewedSine;

} // namespace Nimb::T7M
