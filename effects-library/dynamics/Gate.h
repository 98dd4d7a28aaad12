// A stereo-linked gate that can also duck, with a filter on the key signal that opens it.
#pragma once

#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Gate final : public T7Effect {
public:
    enum Parameter { kThreshold, kAttack, kHold, kRelease, kRange, kHighpass, kLowpass, kKeyFilter, kParameterCount };
    enum class Indicator { closed, holding, open };

    /// Answers the `Indicator` of the last block.
    static constexpr int kIndicatorQuery = 9;

    Gate(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    kvData getData(int code) override;

private:
    enum class KeyMode { out, in, listen };

    /// A two-pole low-pass and a steep high-pass for one side.
    struct KeyFilter {
        float process(float input, float lowpassCoefficient);
        /// Stands in for a block while the filter is out.
        void drain();

        float band = 0.0f;
        float low = 0.0f;
        kvAllpassSplitter splitter;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyRange(float range);
    void followKey(float keyLevel, float gainWhileOpen);
    void skipSilence(int frames);

    KeyMode keyMode = KeyMode::out;
    KeyFilter leftKey;
    KeyFilter rightKey;
    float lowpassCoefficient = 1.0f;
    float threshold = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    int holdLength = 0;
    int holdCounter = 0;
    RampedValue openGain;
    RampedValue closedGain;
    float gain = 0.0f;
    Indicator indicator = Indicator::closed;
};

} // namespace Nimb::T7M
