#include "effects-library/dynamics/Transient.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kTimeType(0.00001f, 0.1f, "s");
const kvParameterTypeFloat kCutoffType(0.0f, 2000.0f, "Hz", "%.0f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Attack", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "AttackLength", .name = "Attack Shape", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Sustain", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
    {.id = "Limit", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "FastEnv", .name = "Fast Env", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "SlowEnv", .name = "Slow Env", .type = &kTimeType, .defaultValue = 0.8f},
    {.id = "Smooth", .type = &kTimeType, .defaultValue = 0.8f},
    {.id = "HPFilterCutoff", .name = "HP Filter", .type = &kCutoffType, .defaultValue = 0.5f},
    {.id = "Curve", .type = &kvTypePercent, .defaultValue = 0.35f},
    {.id = "SustainHPFilterCutoff", .name = "HP Filter", .type = &kCutoffType, .defaultValue = 0.05f},
};
static_assert(std::size(kParameters) == Transient::kParameterCount);
constexpr int kPrimaryParameters = 5;

constexpr int kHighpassMode = 6;
enum FilterStage { kFirstLeft, kFirstRight, kSecondLeft, kSecondRight };

/// The followers' time constants, as e^-logRate seconds: from e^-12 (6 us) at the bottom of a time control to a second
/// at its top. The very bottom follows at once.
constexpr float kInstantTimeBelow = 0.001f;
constexpr float kFastestLogRate = 12.0f;
constexpr float kLogRateSpan = 12.0f;
/// Attack Length sets the attack detector's two followers, as positions on that law; the slow one stays behind.
constexpr float kAttackFastLeast = 0.43f;
constexpr float kAttackFastSpan = 0.14f;
constexpr float kAttackSlowLeast = 0.54f;
constexpr float kAttackSlowSpan = 0.16f;
/// Attack and Sustain scale the gain's bend by up to 2.5 and 5 either way from their middles.
constexpr float kAttackAmountScale = 5.0f;
constexpr float kSustainAmountScale = 10.0f;
/// Curve sets the gain's slope beyond a ratio of 2, from a tenth to 1.
constexpr float kLeastCurve = 0.1f;
/// Output runs over a hundredfold, from -20 dB to +20 dB.
constexpr float kOutputSpan = 100.0f;
constexpr float kCurveSpan = 0.9f;

/// The gain for a ratio of two envelopes. It is 1 up to a ratio of 1, and grows by `slopeAboveTwo` beyond 2.
float shapedGain(float ratio, float slopeAboveTwo, float amount) {
    const float bent = ratio > 2.0f ? (ratio - 2.0f) * slopeAboveTwo + 2.0f : std::max(ratio, 1.0f);
    const float gain = (bent - 1.0f) * std::abs(amount) + 1.0f;
    return amount < 0.0f ? 1.0f / gain : gain;
}

} // namespace

inline void Transient::Detector::process(float keyLeft, float keyRight, float peakDecay) {
    const float key = std::max(std::abs(keyLeft) + kAntiDenormal, std::abs(keyRight));
    peak = key > peak ? key : peak + (key - peak) * peakDecay;
    // An instant follower can round to 0 on its way down, and each envelope serves as a divisor.
    fast = std::max(fast + (peak - fast) * fastCoefficient, kAntiDenormal);
    slow = std::max(slow + (peak - slow) * slowCoefficient, kAntiDenormal);
}

Transient::Transient(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void Transient::prepare() {
    tailLength = static_cast<int>(sampleRate);
    for (kvStateVariableFilter* filter : {&attackFilter, &sustainFilter}) {
        filter->reset();
        filter->setMode(kHighpassMode);
    }
    reapplyParameters();
    snapRamps(sustain, outputGain);
    attackDetector.fast = attackDetector.slow = kAntiDenormal;
    comeToRest();
}

void Transient::comeToRest() {
    attackDetector.peak = sustainDetector.peak = 1.0f;
    sustainDetector.fast = sustainDetector.slow = kAntiDenormal;
    meters.reset();
    gainMeter.reset();
    limiterMeter.reset();
}

void Transient::applyParameter(int index, float value) {
    const auto coefficientAt = [this](float time) {
        return time < kInstantTimeBelow ? 1.0f
                                        : coefficientForLogRate(kFastestLogRate - kLogRateSpan * time, sampleRate);
    };
    const auto cutoffOf = [this](Parameter row) { return kCutoffType.toPlain(getParameter(row)) / sampleRate; };
    switch (index) {
    case kAttack:
        attackAmount = (value - 0.5f) * kAttackAmountScale;
        break;
    case kAttackLength:
        attackDetector.fastCoefficient = coefficientAt(kAttackFastSpan * value + kAttackFastLeast);
        attackDetector.slowCoefficient = coefficientAt(kAttackSlowSpan * value + kAttackSlowLeast);
        break;
    case kSustain:
        sustain.target = value;
        break;
    case kOutput:
        outputGain.target = std::pow(kOutputSpan, value - 0.5f);
        break;
    case kLimit:
        limiting = value > 0.5f;
        break;
    case kFastEnvelope:
        sustainDetector.fastCoefficient = coefficientAt(value);
        break;
    case kSlowEnvelope:
        sustainDetector.slowCoefficient = coefficientAt(value);
        break;
    case kSmooth:
        peakDecay = coefficientAt(value);
        break;
    case kHighpass:
        attackFilter.setCutoffAndResonance(cutoffOf(kHighpass), 0.0f);
        break;
    case kCurve:
        curve = kCurveSpan * value + kLeastCurve;
        break;
    case kSustainHighpass:
        // Despite its name this sets the resonance. Every preset that uses Sustain owes its sound to that.
        sustainFilter.setCutoffAndResonance(cutoffOf(kHighpass), cutoffOf(kSustainHighpass));
        break;
    }
}

inline float Transient::nextAttackGain(float left, float right) {
    const auto key = [this](FilterStage first, FilterStage second, float input) {
        return 0.5f * attackFilter.highpass(second, 0.5f * attackFilter.highpass(first, input));
    };
    attackDetector.process(key(kFirstLeft, kSecondLeft, left), key(kFirstRight, kSecondRight, right), peakDecay);
    return shapedGain(attackDetector.fast / attackDetector.slow, attackAmount < 0.0f ? 1.0f : curve, attackAmount);
}

inline float Transient::nextSustainGain(float left, float right) {
    sustainDetector.process(sustainFilter.highpass(kFirstLeft, left), sustainFilter.highpass(kFirstRight, right),
                            peakDecay);
    return shapedGain(sustainDetector.slow / sustainDetector.fast, curve,
                      (sustain.next() - 0.5f) * kSustainAmountScale);
}

void Transient::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        comeToRest();
        return;
    }

    beginRamps(sustain);
    for (int frame = 0; frame < block.frames; ++frame) {
        float left = block.inLeft[frame];
        float right = block.inRight[frame];
        meters.input.track(left, right);
        const float attackGain = nextAttackGain(left, right);
        const float sustainGain = nextSustainGain(left, right);
        gainMeter.trackFarthest(attackGain * sustainGain);
        const float output = outputGain.glide(rampFactor);
        left = output * sustainGain * attackGain * left;
        right = output * sustainGain * attackGain * right;
        if (const float peak = std::max(std::abs(left), std::abs(right)); limiting && peak > 1.0f) {
            limiterMeter.trackLowest(1.0f / peak);
            left = Fendrel::Dsp::hardClip(left);
            right = Fendrel::Dsp::hardClip(right);
        }
        block.outLeft[frame] = left;
        block.outRight[frame] = right;
        meters.output.track(left, right);
    }
}

kvData Transient::getData(int code) {
    if (code == kLimiterQuery)
        return answer(limiterMeter.read());
    const auto meter = code == kGainReductionQuery ? gainMeter.read() : meters.read(code);
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
