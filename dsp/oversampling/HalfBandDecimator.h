// Halves the sample rate through a half-band filter. It belongs to the thread that renders.
#pragma once

#include "dsp/maths/VSimd.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Fendrel::Dsp {

/// `Taps` are those on one side of the centre, the nearest first. The delay is one output sample for each of them.
template <typename Sample, const auto& Taps>
class HalfBandDecimator {
public:
    void reset() { state = {}; }
    bool isFinite() const {
        return std::ranges::all_of(state, [](const Sample& value) { return Dsp::isFinite(value); });
    }

    /// One output from two consecutive inputs, `first` being the earlier.
    Sample process(Sample first, Sample second) {
        const Sample outermost = first * Taps.back();
        const Sample output = outermost + state.back();
#pragma GCC unroll 32
        for (std::size_t i = state.size() - 1; i > 0; --i)
            state[i] = first * Taps[i > kCentre ? i - kCentre - 1 : kCentre - i] + state[i - 1];
        state[kCentre] = state[kCentre] + second * kCentreTap;
        state[0] = outermost;
        return output;
    }

private:
    static constexpr std::size_t kCentre = Taps.size() - 1;
    static constexpr float kCentreTap = 0.5f;

    std::array<Sample, 2 * kCentre + 1> state{};
};

} // namespace Fendrel::Dsp
