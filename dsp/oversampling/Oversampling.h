// Policies that run a per-sample kernel at a multiple of the sample rate. They belong to the thread that renders.
#pragma once

#include "dsp/maths/VSimd.h"
#include "dsp/oversampling/Decimator5.h"

namespace Fendrel {

template <typename Sample>
struct OversampleNone {
    static constexpr int kFactor = 1;

    void reset() {}

    template <typename Kernel>
    Sample process(Sample input, Kernel&& kernel) {
        return kernel(input);
    }
};

/// Doubles the rate of `Inner`: up by linear interpolation, down through a decimator. The kernel sees its samples in
/// time order.
template <typename Inner, typename Sample, typename Decimator = Dsp::Decimator5<Sample>>
class OversampleCombiner {
public:
    static constexpr int kFactor = 2 * Inner::kFactor;

    void reset() { *this = {}; }

    template <typename Kernel>
    Sample process(Sample input, Kernel&& kernel) {
        const Sample midpoint = input - (input - previous) * 0.5f;
        previous = input;
        const Sample first = inner.process(midpoint, kernel);
        const Sample second = inner.process(input, kernel);
        return decimator.process(first, second);
    }

private:
    Inner inner;
    Decimator decimator;
    Sample previous{};
};

/// These delay the signal by 3, 4.5 and 5.25 frames.
template <typename Sample, typename Decimator = Dsp::Decimator5<Sample>>
using Oversample2X = OversampleCombiner<OversampleNone<Sample>, Sample, Decimator>;
template <typename Sample>
using Oversample4X = OversampleCombiner<Oversample2X<Sample>, Sample>;
template <typename Sample>
using Oversample8X = OversampleCombiner<Oversample4X<Sample>, Sample>;

} // namespace Fendrel
