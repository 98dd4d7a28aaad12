// Blends the input of the animated reverb with two shifted copies, which open up as they fade in.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/pitch/shifters/PitchShifter.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::AnimatedReverbSections {

class PitchSection {
public:
    PitchSection(kvDSP_Parent* parent, const T7HostInfo* host);

    void prepare(const T7HostInfo* host);
    /// Ends all glides, and clears the filters.
    void reset();
    void snap();
    void idle();

    /// A choice of "Pitch Algorithm".
    void setAlgorithm(int choice);
    /// `mode` is a choice of "Pitch Mode"; `depth` is 0..1.
    void configure(int mode, float depth);

    void process(StereoSpan signal, float rampFactor);

private:
    struct Voice {
        Voice(kvDSP_Parent* parent, const T7HostInfo* host) : shifter(parent, host) {}

        void setShift(float semitones);
        void glideCutoff(int ticks, float sampleRate);
        void tuneLowpass(float sampleRate, bool loadNow);
        /// Answers a shifted copy.
        StereoSpan shift(StereoSpan signal);

        PitchShifter shifter;
        StereoBuffer buffer;
        kvBiquad lowpass;
        RampedValue cutoffHz;
        RampedValue gain;
        float sentShift = -1.0f;
    };

    void configureIntervals(int mode, float depth);
    void configureDetune(float centreSemitones, float depth);

    float sampleRate = 44100.0f;
    std::array<Voice, 2> voices;
    RampedValue unshiftedGain;
    int framesSinceTick = 0;
};

} // namespace Nimb::T7M::AnimatedReverbSections
