// The network of the animated reverb: eight chains of allpasses whose lengths sway, feeding back into each other.
#pragma once

#include "effects-library/blocks/ChangeFade.h"
#include "effects-library/framework/RampedValue.h"
#include "effects-library/reverbs/network/AllpassChains.h"
#include "effects-library/reverbs/network/DecayBands.h"
#include "effects-library/reverbs/network/NetworkLaws.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M {

/// Settings are 0..1. Size and allpass scale change in the silent middle of a short fade, the others at once.
class AnimatedReverbEngine {
public:
    AnimatedReverbEngine();

    /// Leaves the network silent and at its default settings.
    void prepare(float newSampleRate);
    /// Restarts the modulation and ends the glide of the output balance. A pending change still takes its fade.
    void settle();

    void setAllpassScale(float scale);
    void setSize(float newSize);
    /// Moves the output from the middle of the chains to their ends.
    void setOutputBalance(float balance);
    void setFeedbackControl(float time);
    void setLowpassWeightControl(float lowTime);
    void setDampingControl(float highTime);
    /// Both take a fraction of half the sample rate.
    void setLoopLowpass(float corner);
    void setLoopHighpass(float corner);
    void setModulation(float rateHz, float depthFactor) { sway.set(rateHz, depthFactor, sampleRate); }
    /// Rows 0 to 7 modulate the first one to eight chains. Row 8 modulates all, half of them the other way round.
    void setModulationRouting(int row);

    void process(StereoSpan signal);

    bool isChanging() const { return fade.isBusy(); }

private:
    /// An offset in frames that rises to its depth and falls back along parabolas. Settings wait for a turning point.
    class Sway {
    public:
        struct Offsets {
            float normal = 0.0f;
            float inverted = 0.0f;
        };

        void set(float rateHz, float depthFactor, float sampleRate);
        void restart();
        Offsets next(float highestOffset);

    private:
        struct Motion {
            int depthFrames = 0;
            float amplitude = 0.0f;
            float phaseIncrement = 0.0f;
        };

        void turn();

        Motion target;
        Motion current;
        /// Runs from 0 to 1 on the way up, and again on the way down.
        float phase = 0.0f;
        float slope = 0.0f;
        float offset = 0.0f;
        float slewedDepth = 0.0f;
    };

    /// Four of the eight chains.
    struct Group {
        Group(const AllpassChains::Lengths& lengths, AllpassChains::LengthLaw law) : chains(lengths, law) {}

        AllpassChains chains;
        DecayBands decay;
        /// 1 in the lanes of the chains that follow that offset.
        Quad followsNormal;
        Quad followsInverted;
        Quad output;
    };

    void applyShape();
    void applyTimes();
    Quad tick(Group& group, Quad feedback, Quad input, Sway::Offsets offsets, float gain);

    float sampleRate = 44100.0f;
    int headroomFrames = 0;
    float allpassScale = 1.0f;
    float size = 1.0f;
    DecayTimes times;
    RampedValue tapGain;
    RampedValue endGain;
    float balanceCoefficient = 0.0f;
    ChangeFade fade{kNetworkFadeFloor};
    Sway sway;
    std::array<Group, 2> groups;
};

} // namespace Nimb::T7M
