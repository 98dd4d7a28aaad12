// What the compact reverbs have in common: the mix, the width, and muting a path while its delays are changed.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/framework/ContinuousTypes.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

extern const kvParameterTypeSquared kCompactPreDelayType;

class CompactReverb : public T7Effect {
protected:
    using Stereo = Fendrel::Dsp::Stereo;

    /// The gain of a path that must be all but silent before it may change.
    class MutableGain {
    public:
        void requestChange() { changePending = true; }
        /// Also keeps the path muted for `frames`, while the old sound leaves it.
        void requestChange(float frames) {
            changePending = true;
            holdFrames = static_cast<int>(frames);
        }
        bool isChangePending() const { return changePending; }
        /// The gain below which a path counts as silent, unless its owner asks for less.
        static constexpr float kQuietGain = 0.01f;

        /// Answers true, once, when a requested change can be made.
        bool takeChange(float quietGain = kQuietGain);

        /// Jumps to the level and forgets any request.
        void snap();
        void beginBlock(int frames, float rampFactor);
        float next() { return gain.next(); }

        float level = 0.0f;

    private:
        RampedValue gain;
        bool changePending = false;
        int holdFrames = 0;
    };

    /// Tells the real changes of a parameter from the creep of slow modulation, which must not keep a path muted.
    class JumpDetector {
    public:
        bool jumpsTo(float value);

    private:
        float previous = 0.0f;
    };

    using T7Effect::T7Effect;

    /// `fullWetGain` is the wet gain at a `mix` of 1.
    void setMix(float mix, float fullWetGain);
    void setWidth(float width) { narrowing.target = 0.5f - 0.5f * width; }
    /// The coefficient for a high cut from 1 to 20 kHz, which is open at the very top: from the frequency over the
    /// rate, or times the sample period.
    float highCutCoefficientOverRate(float value) const;
    float highCutCoefficientTimesPeriod(float value) const;

    void snapOutput();
    /// Opens a block, and answers whether it may be skipped. One that a change is waiting for never may.
    bool canSkip(const StereoBlock& block);
    void beginOutputRamps(int frames);

    /// Moves the two channels towards their mean.
    Stereo narrow(Stereo sample) { return sample + (sample.swapped() - sample) * narrowing.next(); }
    void writeMix(const StereoBlock& block, int frame, Stereo drySample, Stereo wetSample) {
        const Stereo output = drySample * dry.next() + wetSample * wet.next();
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }

    MutableGain dry;
    MutableGain wet;
    /// 0 leaves the channels apart, 0.5 makes them one.
    RampedValue narrowing;
};

} // namespace Nimb::T7M
