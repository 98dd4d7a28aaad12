// The waveform selection of eight oscillators that run side by side.
#pragma once

#include <array>

namespace Nimb::T7M {

struct kvOscillatorBank {
    static constexpr int kLanes = 8;

    std::array<float, kLanes> shapeOffset{};
    /// 0..1.
    std::array<float, kLanes> phase{};
    std::array<float, kLanes> baseShapeOffset{};
    std::array<int, kLanes> waveform{};

    /// Selections 0 to 4 are those waveforms, and 5 to 7 are three shapes of waveform 5; others change nothing.
    /// The oscillator keeps its place in the cycle.
    void setWaveform(int lane, int selection);
};

} // namespace Nimb::T7M
