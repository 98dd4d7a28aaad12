// A stereo-linked noise gate with hysteresis, and a filter that takes the hiss out of what passes.
#pragma once

#include "effects-library/blocks/Meters.h"
#include "effects-library/dynamics/DenoiseFilter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class NoiseGate final : public T7Effect {
public:
    enum Parameter { kThreshold, kAttack, kHold, kRelease, kDepth, kDenoiseFilter, kDenoiseThreshold, kParameterCount };

    NoiseGate(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// The peak meters and `kGateGainQuery`.
    kvData getData(int code) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void comeToRest();
    float nextGain(float level);

    float openThreshold = 0.0f;
    float closeThreshold = 0.0f;
    float lowestGain = 0.0f;
    float attackStep = 0.0f;
    float releaseFactor = 0.0f;
    int holdLength = 0;
    /// -1 once the hold has run out.
    int holdCounter = 0;
    /// Chosen in each frame for the next: the closing threshold while the gate is open.
    float activeThreshold = 0.0f;
    float gain = 1.0f;

    DenoiseFilter denoiseFilter;
    bool denoising = false;
    /// Whether the filter ran in the last block. If not, its state is stale.
    bool wasDenoising = false;

    PeakMeters meters;
    GainHold gainMeter;
};

} // namespace Nimb::T7M
