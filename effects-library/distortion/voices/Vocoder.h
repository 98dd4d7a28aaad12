// Gives one input channel, the carrier, the spectrum of the other, the modulator. The low band is vocoded at about
// 22 kHz; the carrier's high band only follows the level of the modulator's.
#pragma once

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/distortion/voices/CrossSynthesis.h"
#include "effects-library/distortion/voices/VocoderBands.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Vocoder final : public T7Effect {
public:
    enum Parameter {
        kModulator,
        kMode,
        kBands,
        kLowBand,
        kHighBand,
        kLogLin,
        kResonance,
        kAttack,
        kRelease,
        kFormant,
        kModulatorMix,
        kModulatorHigh,
        kVocoderMix,
        kVocoderHigh,
        kCarrierMix,
        kParameterCount
    };

    Vocoder(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    void prepare() override;
    void applyParameter(int index, float value) override;
    void setupBands();
    float vocode(float modulator, float carrier);

    bool modulatorRight = false;
    bool digital = false;
    bool layoutDirty = true;
    int decimation = 1;
    int countdown = 1;

    OnePoleState<float> modulatorLowCut;
    float lowCutCoefficient = 0.0f;
    kvAllpassSplitter modulatorSplit;
    kvAllpassSplitter carrierSplit;
    kvAllpassSplitter interpolator;
    Follower highEnvelope;
    /// Held between the steps of the low band.
    float vocoded = 0.0f;

    VocoderBands bands;
    float bandNorm = 0.0f;
    CrossSynthesis crossSynthesis;
    /// After a change of mode, the other mode's state is cleared a little at a time.
    int bandsToClear = 0;
    int slotsToClear = 0;

    float modulatorGain = 0.0f;
    float modulatorHighGain = 0.0f;
    float vocoderGain = 0.0f;
    float vocoderHighGain = 0.0f;
    float carrierGain = 0.0f;
};

} // namespace Nimb::T7M
