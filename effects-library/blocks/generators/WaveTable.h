// One cycle of a slightly skewed sine, the wobble of the tape and lo-fi effects.
#pragma once

#include <array>
#include <cstdint>

namespace Nimb::T7M {

class WaveTable {
public:
    static constexpr int kPoints = 10000;

    WaveTable();

    /// 0 at the start of a cycle, -1 at a quarter and 1 at three quarters. `cycles` is not negative, and may exceed 1.
    float at(float cycles) const {
        // Keeps the conversion defined for a signal that has run wild: the first position that a 32-bit count cannot
        // hold.
        constexpr float kLargestPosition = 4294967296.0f;
        const float scaled = cycles * kPoints;
        const float position = scaled > 0.0f && scaled < kLargestPosition ? scaled : 0.0f;
        const auto whole = static_cast<std::uint32_t>(position);
        const std::uint32_t point = whole % kPoints;
        return points[point] + (points[point + 1] - points[point]) * (position - static_cast<float>(whole));
    }

    /// One of the `kPoints` points of the cycle; point `kPoints` is point 0 again.
    float point(int index) const { return points[index]; }

private:
    /// The last repeats the first.
    std::array<float, kPoints + 1> points{};
};

extern const WaveTable kSkewedSine;

} // namespace Nimb::T7M
