// The second stage of the stereo reverb: four chains of allpasses that feed back into each other.
#pragma once

#include "effects-library/blocks/ChangeFade.h"
#include "effects-library/reverbs/network/AllpassChains.h"
#include "effects-library/reverbs/network/DecayBands.h"
#include "effects-library/reverbs/network/NetworkLaws.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::StereoReverbEngine {

/// All settings are 0..1. Size and density change in the silent middle of a short fade, the others at once.
class Tail {
public:
    Tail();

    /// Leaves the network silent and at its default settings.
    void prepare(float newSampleRate);
    void clear();

    void setTime(float time);
    void setLowTime(float time);
    void setHighTime(float time);
    /// Both take a fraction of half the sample rate.
    void setLowCrossover(float corner) { decay.setLowCrossover(corner); }
    void setHighCrossover(float corner) { decay.setHighCrossover(corner); }
    /// Moves the output from the middle of the branches to their ends.
    void setAmbience(float ambience);
    void setDensity(float newDensity);
    void setSize(float newSize);
    /// Applies size and density without a fade.
    void settle();

    void process(StereoSpan signal);

    bool isChanging() const { return fade.isBusy(); }

private:
    void applyShape();

    float sampleRate = 44100.0f;
    float size = 1.0f;
    float density = 1.0f;
    DecayTimes times;
    float tapWeight = 0.0f;
    float endWeight = 0.0f;
    ChangeFade fade{kNetworkFadeFloor};
    AllpassChains branches;
    DecayBands decay;
    Quad branchOut;
};

} // namespace Nimb::T7M::StereoReverbEngine
