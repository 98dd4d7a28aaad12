// A four-pole low-pass of two state-variable stages, whose second band output feeds the first through a soft clipper.
// It belongs to the thread that renders.
#pragma once

#include "dsp/filters/SvfCoefficients.h"
#include "dsp/maths/Shapers.h"

namespace Nimb::T7M::SH101 {

/// The highest cutoff at which the filter stays bounded, as a share of the oversampled rate. Above it the cosine that
/// the coefficients are made from turns negative and the stages grow without end. The library cosine is already
/// below 0 at the float nearest a quarter turn, so the exact form stops one float short of one half.
constexpr float highestStableCutoff(bool approximate) {
    return approximate ? 0.5f : 0.49999997f;
}

template <typename Sample, int Oversampling>
class Sh101Filter {
public:
    void clearState() { *this = {}; }
    bool isFinite() const { return stage1.isFinite() && stage2.isFinite() && Fendrel::Dsp::isFinite(feedback); }

    /// One frame, between the two-pole output at `fourPoleShare` 0 and the four-pole one at 1. The input is held for
    /// the frame's steps and the last step is heard, with no filter on either side.
    Sample process(const Fendrel::Dsp::SvfCoefficients& coefficients, Sample input, float fourPoleShare) {
        using namespace Fendrel::Dsp;
        Sample twoPole{}, fourPole{};
        for (int step = 0; step < Oversampling; ++step) {
            twoPole = stage1.step(coefficients, kneeSoftClip(feedback, kKneeHalfWidth) + (input - stage1.low)).low;
            const auto second = stage2.step(coefficients, twoPole - stage2.low);
            feedback = hardClip(second.band);
            fourPole = second.low;
        }
        return blend(twoPole, fourPole, fourPoleShare);
    }

private:
    static constexpr float kKneeHalfWidth = 0.55f;

    Fendrel::Dsp::SvfStage<Sample> stage1;
    Fendrel::Dsp::SvfStage<Sample> stage2;
    Sample feedback{};
};

} // namespace Nimb::T7M::SH101
