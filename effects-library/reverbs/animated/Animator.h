// Splits the reverb into a direct and a coloured path, and moves the gain of each with a rhythmic shape.
#pragma once

#include "effects-library/framework/RampedValue.h"
#include "effects-library/reverbs/animated/AnimationShapes.h"
#include "effects-library/reverbs/animated/Modulation.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::AnimatedReverbSections {

class Animator {
public:
    /// Starts afresh with the present settings.
    void reset(float sampleRate);
    void snap() { snapRamps(directLevel, colouredLevel); }

    void setShapes(int mode, bool exchanged);
    void setColour(int choice, float sampleRate);
    /// These take 0..1.
    void setSmoothing(float amount, float sampleRate);
    void setDepth(float depth);
    /// Gives way to the depth that was set last.
    void setBalance(float balance);

    void process(StereoSpan signal, const Timing& timing, float rampFactor);

    CycleRate rate;
    /// The phase comes from the song position instead of running on.
    bool hostLocked = false;

private:
    ShapePair shapes;
    kvBiquad colourHighpass;
    kvBiquad colourLowpass;
    kvBiquad colourShelf;
    float directDepth = 0.0f;
    float colouredDepth = 0.0f;
    RampedValue directLevel;
    RampedValue colouredLevel;
    float smoothing = 0.0f;
    float directGain = 1.0f;
    float colouredGain = 1.0f;
    float freePhase = 0.0f;
};

} // namespace Nimb::T7M::AnimatedReverbSections
