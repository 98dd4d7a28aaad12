// Limits the treble alone, stereo-linked, after an optional boost.
#pragma once

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class DeEsser final : public T7Effect {
public:
    enum Parameter { kKeyListen, kFrequency, kThreshold, kPressure, kParameterCount };

    /// Answers the lowest linear gain since the last query, or the same again when no audio came between.
    static constexpr int kGainQuery = 5;

    DeEsser(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    kvData getData(int code) override;

private:
    static constexpr float kNoGainYet = 2.0f;

    void prepare() override;
    void applyParameter(int index, float value) override;

    kvAllpassSplitter leftSplitter;
    kvAllpassSplitter rightSplitter;
    bool listening = false;
    float inverseThreshold = 1.0f;
    float pressure = 1.0f;
    Follower gain;
    float lowestGain = kNoGainYet;
    float reportedGain = 1.0f;
};

} // namespace Nimb::T7M
