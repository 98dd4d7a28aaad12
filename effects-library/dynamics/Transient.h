// Stresses or softens attacks and sustains, whatever their level: the gain follows the ratio of two envelopes.
#pragma once

#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/filters/StateVariableFilter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Transient final : public T7Effect {
public:
    enum Parameter {
        kAttack,
        kAttackLength,
        kSustain,
        kOutput,
        kLimit,
        kFastEnvelope,
        kSlowEnvelope,
        kSmooth,
        kHighpass,
        kCurve,
        kSustainHighpass,
        kParameterCount,
    };

    Transient(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// The peak meters, `kGainReductionQuery` and `kLimiterQuery`.
    kvData getData(int code) override;

private:
    /// Holds the peaks of a key signal, and follows them at two speeds.
    struct Detector {
        void process(float keyLeft, float keyRight, float peakDecay);

        float fastCoefficient = 0.0f;
        float slowCoefficient = 0.0f;
        float peak = 1.0f;
        float fast = kAntiDenormal;
        float slow = kAntiDenormal;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void comeToRest();
    float nextAttackGain(float left, float right);
    float nextSustainGain(float left, float right);

    kvStateVariableFilter attackFilter;
    kvStateVariableFilter sustainFilter;
    Detector attackDetector;
    Detector sustainDetector;
    float peakDecay = 0.0f;
    /// Negative amounts soften.
    float attackAmount = 0.0f;
    RampedValue sustain;
    /// The slope of the envelope ratio above 2.
    float curve = 1.0f;
    RampedValue outputGain;
    bool limiting = false;

    PeakMeters meters;
    GainHold gainMeter;
    GainHold limiterMeter;
};

} // namespace Nimb::T7M
