// The two shelves, the high-pass and the low-pass behind the network of the animated reverb.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/framework/RampedValue.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::AnimatedReverbSections {

class WetEqualizer {
public:
    /// Starts afresh with the present settings.
    void reset(float newSampleRate);
    void process(StereoSpan signal, float rampFactor);

    /// A shelf's gain is the square of its level.
    RampedValue lowLevel;
    RampedValue highLevel;
    RampedValue lowpassHz;
    float highpassHz = 20.0f;

private:
    void tuneLowShelf(bool loadNow);
    void tuneHighShelf(bool loadNow);
    void tuneLowpass(bool loadNow);
    void startNextHighpass();
    void followSettings();

    float sampleRate = 44100.0f;
    kvBiquad lowShelf;
    kvBiquad highShelf;
    kvBiquad lowpass;
    /// The high-pass is never retuned: every 10 ms a new one starts, and the output fades over to it.
    kvBiquad oldHighpass;
    kvBiquad newHighpass;
    float highpassFade = 0.0f;
    float highpassFadeStep = 0.0f;
};

} // namespace Nimb::T7M::AnimatedReverbSections
