// A model of an analogue flanger: a gliding triangle sweep, and band-limited mono feedback that runs out of headroom
// on one side. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class VintageFlanger final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kFeedback, kHeadroom, kMix, kParameterCount };

    /// With `extendedFeedback` the top of the feedback range oscillates.
    VintageFlanger(kvDSP_Parent* parent, const T7HostInfo* host, bool extendedFeedback);

    void processBlock(const StereoBlock& block) override;
    /// `kTameTailCommand`: lowers a feedback that would ring for ever.
    bool handleCommand(int code, const void* data, int size) override;

private:
    /// A band-pass, whose state cannot fall below `headroomFloor`, and a high-pass.
    struct FeedbackPath {
        void feed(float input);
        float next(float highPassCoefficient);

        float gain = 0.0f;
        float headroomFloor = 0.0f;
        float bandCoefficient = 0.0f;
        float band = 0.0f;
        float low = 0.0f;
        float highPassState = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float sweptDelay() const;

    const bool extendedFeedback;
    Ring leftLine;
    Ring rightLine;
    FeedbackPath feedback;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float shortestDelay = 0.0f;
    float sweepFrames = 0.0f;
    float delayFrames = 0.0f;
    float smoothingCoefficient = 0.0f;
    RampedValue inputGain;
    RampedValue mix;
};

} // namespace Nimb::T7M
