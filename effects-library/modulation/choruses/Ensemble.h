// A three-voice ensemble: three heads drift through one line, each on a curve of its own. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/ModulatedReads.h"

#include <array>

namespace Nimb::T7M {

class Ensemble final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kDelay, kShimmer, kWidth, kMix, kParameterCount };

    Ensemble(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void steerHeads();
    float play(TapeHead& head) const;

    Ring line;
    std::array<TapeHead, 3> heads;
    int controlCountdown = 1;
    /// Runs from -1 to 1, a step at each control update.
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    RampedValue depthFrames;
    RampedValue delayFrames;
    RampedValue shimmer;
    RampedValue width;
    RampedValue dry;
    RampedValue send;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
