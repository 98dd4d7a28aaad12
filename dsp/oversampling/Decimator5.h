// Halves the sample rate through an 11-tap half-band filter. It belongs to the thread that renders.
#pragma once

#include <array>

namespace Fendrel::Dsp {

/// Unity gain at DC; the delay is three output samples.
template <typename Sample>
class Decimator5 {
public:
    void reset() { state = {}; }

    /// One output from two consecutive inputs, `first` being the earlier.
    Sample process(Sample first, Sample second) {
        const Sample outer = first * kOuterTap;
        const Sample middle = first * kMiddleTap;
        const Sample inner = first * kInnerTap;
        const Sample output = outer + state[4];
        state[4] = middle + state[3];
        state[3] = inner + state[2];
        state[2] = inner + state[1] + second * kCentreTap;
        state[1] = middle + state[0];
        state[0] = outer;
        return output;
    }

private:
    static constexpr float kOuterTap = 0.013005780f;
    static constexpr float kMiddleTap = -0.063583814f;
    static constexpr float kInnerTap = 0.300578028f;
    static constexpr float kCentreTap = 0.5f;

    std::array<Sample, 5> state{};
};

} // namespace Fendrel::Dsp
