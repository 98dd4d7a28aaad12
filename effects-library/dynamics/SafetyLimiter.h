// Keeps the output within full scale without latency, by looking ahead within each block.
#pragma once

#include "effects-library/blocks/SampleBuffer.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class SafetyLimiter final : public T7Effect {
public:
    enum Parameter { kAttack, kRelease, kParameterCount };

    SafetyLimiter(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void spreadPeaksBackwards(const StereoBlock& block);

    /// One level for each frame of the block.
    kvSampleBuffer envelope;
    float level = 0.0f;
    float attackRetention = 0.0f;
    float releaseCoefficient = 0.0f;
};

} // namespace Nimb::T7M
