// A loudspeaker cabinet: a resonance in the middle, two short reflections, a high cut and a low cut.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"

namespace Nimb::T7M {

// Colours a stereo signal as a loudspeaker box would: the middle filter's band and upper outputs,
// and two delayed copies of the latter, are added to the input, and the sum runs through a high
// cut and then a low cut. The caller runs prepare for the rate and sets the public fields, which
// process reads afresh on each frame.
class SpeakerCabinet {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    struct Tuning {
        float coefficient = 0.0f;
        float damping = 1.0f;
    };

    static constexpr float kLongestCombSeconds = 0.01f;

    /// Sizes the comb for the rate and falls silent. The settings stay.
    void prepare(float sampleRate) {
        const int frames = static_cast<int>(sampleRate * kLongestCombSeconds) + 1;
        leftComb.resize(frames);
        rightComb.resize(frames);
        midFilter = highCutFilter = lowCutFilter = {};
        previousColoured = 0.0f;
    }

    Stereo process(Stereo input) {
        const Stereo upper = midFilter.step(input, mid.coefficient, mid.damping);
        const Stereo reflections(reflect(leftComb, upper.left()), reflect(rightComb, upper.right()));
        const Stereo coloured = input + midGain * midFilter.band + shelfGain * upper + combMix * reflections;
        // Adding the previous frame cancels whatever alternates at half the sample rate, and
        // doubles a steady level.
        highCutFilter.step(coloured + previousColoured, highCut.coefficient, highCut.damping);
        previousColoured = coloured;
        return lowCutFilter.step(highCutFilter.low, lowCut.coefficient, lowCut.damping);
    }

    Tuning lowCut;
    Tuning mid;
    Tuning highCut;
    float midGain = 0.0f;
    float shelfGain = 0.0f;
    float combMix = 0.0f;
    int firstCombFrames = 1;
    int secondCombFrames = 1;

private:
    float reflect(Ring& comb, float input) const {
        // The push comes first, so a delay counts back from the input just stored.
        comb.push(input);
        return comb[firstCombFrames] + comb[secondCombFrames];
    }

    ChamberlinFilter<Stereo> midFilter;
    ChamberlinFilter<Stereo> highCutFilter;
    ChamberlinFilter<Stereo> lowCutFilter;
    Stereo previousColoured;
    Ring leftComb;
    Ring rightComb;
};

} // namespace Nimb::T7M
