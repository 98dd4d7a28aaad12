/*
 * Turns the louder channel of each frame into one gain and applies it to both channels. A key
 * sample passes through the optional tilt, is squared, and goes through the detector; the
 * threshold's scale then places that power on the transfer curve, and the gain looked up there is
 * approached at the attack or release rate. Parameter changes do the costly arithmetic in advance,
 * so that a frame needs little more than multiplications and one table lookup. Mode acts on other
 * settings too: it overwrites Punch and Adapt and has the threshold's scale worked out again. The
 * detector and the gain carry over from frame to frame, so frames must be processed in order.
 */
#include "effects-library/dynamics/Compressor.h"

#include "effects-library/blocks/Ballistics.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kModeType("Peak|RMS|Opto");
const kvParameterTypeFloat kThresholdType(-40.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeRatio kRatioType("%.1f:1", "%.0f:1");
const kvParameterTypeExp kAttackType(0.00001f, 0.1f, "s");
const kvParameterTypeExp kReleaseType(0.01f, 10.0f, "s");
const kvParameterTypeCutBoost kSensitivityType(-12.0f, 12.0f);

// In the order of `Parameter`, whose values index the table. The assertion below compares only the
// count, so two swapped entries would pass it.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Knee", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Threshold", .type = &kThresholdType, .defaultValue = 0.5f},
    {.id = "Ratio", .type = &kRatioType, .defaultValue = 0.505f},
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.5f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.5f},
    {.id = "LowSens", .name = "Low Sens", .type = &kSensitivityType, .defaultValue = 0.5f},
    {.id = "HighSens", .name = "High Sens", .type = &kSensitivityType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeCutBoost20, .defaultValue = 0.5f},
    {.id = "Punch", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Adapt", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "AdaptRate", .name = "Adapt Rate", .type = &kvTypePercent, .defaultValue = 0.33f},
};
static_assert(std::size(kParameters) == Compressor::kParameterCount);
// Mode to Output. Punch, Adapt and Adapt Rate come after them.
constexpr int kPrimaryParameters = 9;

// What a step of Mode sets: the detector's wiring, and the values it writes into Punch and Adapt.
struct Mode {
    bool opto = false;
    bool averaged = false;
    float punch = 0.0f;
    float adapt = 0.0f;
};

// Indexed by the step of `kModeType`, so the order must stay Peak, RMS, Opto.
constexpr Mode kModes[] = {
    {.punch = 0.0f, .adapt = 0.75f},
    {.averaged = true, .punch = 0.4f, .adapt = 0.0f},
    {.opto = true, .punch = 0.1f, .adapt = 0.25f},
};

constexpr float kFirstPointDb = -18.0f;
constexpr float kPointSpacingDb = 3.0f;

/// Output levels in dB at an infinite ratio: two soft knees, the hard one, and two that overshoot.
constexpr float kKneeShapes[5][17] = {
    {-18, -15.5f, -13.1f, -11.1f, -9, -7.3f, -5.6f, -4.2f, -3, -2, -1.3f, -0.7f, -0.4f, -0.2f, 0, 0, 0},
    {-18, -15, -12, -9, -6.3f, -4.2f, -2.7f, -1.4f, -0.6f, -0.2f, 0, 0, 0, 0, 0, 0, 0},
    {-18, -15, -12, -9, -6, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-18, -15, -12, -9, -6, -3, 0, 2.2f, 3.2f, 3, 2.1f, 1.2f, 0.7f, 0.3f, 0.2f, 0, 0},
    {-18, -15, -12, -9, -6, -3, 0, 1.8f, 2.5f, 2.5f, 2.2f, 2.8f, 4.1f, 6.3f, 9, 12, 15},
};

constexpr int kCurveQuery = 13;

/// Just under the four gaps between the five shapes, so that a knee of 1 blends the last two rather than read past.
constexpr float kKneeSpan = 3.999f;
/// The curve doubles its gain for each 6 dB (a round step beside the exact 6.02): ln 2 / 6 nepers per dB.
constexpr float kNepersPerCurveDb = 0.1155245f;
/// The threshold's 40 dB span, four decades of power, in nepers.
constexpr float kThresholdNepers = 9.21034f;
/// Puts the power at the threshold 18 dB (0.45 of its span) above the curve's first point, on the curve's 0 dB point.
constexpr float kThresholdOrigin = 1.45f;
/// The curve's first point lies at a power of 2; the optical detector's lies 3 dB lower, so it hears 3 dB more.
constexpr float kPeakDetectorScale = 2.0f;
constexpr float kOptoDetectorScale = 4.0f;
/// Below this sum of the two shelves' gains the tilt is left out.
constexpr float kTiltAudible = 0.05f;
/// Each shelf's corner, while it lifts (above the middle) and while it cuts.
constexpr float kLowShelfLiftHz = 100.0f;
constexpr float kLowShelfCutHz = 250.0f;
constexpr float kHighShelfLiftHz = 2500.0f;
constexpr float kHighShelfCutHz = 800.0f;
/// The natural logarithm of the hundredfold that Output spans, from -20 dB to +20 dB.
constexpr float kOutputNepers = 4.60517f;
/// The RMS detector's averaging, about a millisecond, as its coefficient per second.
constexpr float kRmsRate = 1000.0f;

} // namespace

void Compressor::TransferCurve::build(float knee, float ratio) {
    // A knee of 0.5 gives 1.9995: row 1 with a blend of 0.9995, which is practically the hard knee
    // of row 2.
    const float position = knee * kKneeSpan;
    const auto row = static_cast<int>(position);
    const float blend = position - static_cast<float>(row);
    for (int point = 0; point < kPoints; ++point) {
        const float inputDb = kFirstPointDb + kPointSpacingDb * static_cast<float>(point);
        const float lowerShapeDb = kKneeShapes[row][point];
        const float shapeDb = lowerShapeDb + (kKneeShapes[row + 1][point] - lowerShapeDb) * blend;
        // `ratio` is the knob's position from 0 to 1, not N:1. At 0 the output equals the input,
        // at 1 it is the full shape. With the hard knee and 0.5, an input of 6 dB has a shape of 0
        // dB and comes out at 3 dB, a gain of about 0.707.
        outputDb[point] = inputDb + ratio * (shapeDb - inputDb);
        gains[point] = std::exp((outputDb[point] - inputDb) * kNepersPerCurveDb);
    }
    // Beyond the 17 points each octave repeats the last step, so the curve runs on as a straight
    // line in dB. The gains come from `exp` and are above zero, which makes the division possible.
    const float lastStep = gains[kPoints - 1] / gains[kPoints - 2];
    for (std::size_t point = kPoints; point < gains.size(); ++point)
        gains[point] = gains[point - 1] * lastStep;
}

inline float Compressor::TransferCurve::gainAt(float power) const {
    // Every shape starts at its input level, so the gain at a power of 2 is 1 and the curve joins
    // this without a step. The negated comparison also sends NaN here, and what passes has an
    // exponent field of at least 128, so the subtraction below cannot wrap.
    if (!(power > 2.0f))
        return 1.0f;
    // The float's exponent picks the octave, and a parabola in its mantissa stands in for the logarithm within it.
    const auto bits = std::bit_cast<std::uint32_t>(power);
    // An octave of power is 3 dB, the spacing of the points. The cap leaves room for `octave + 1`,
    // even for an infinite power.
    const std::size_t octave = std::min<std::size_t>((bits >> 23) - 128, gains.size() - 2);
    // Runs from 1 at the start of the octave down towards 0 at its end. A power of 12 is 8 times
    // 1.5: octave 2, `remaining` 0.5 and a weight of 0.375 for `gains[2]`, where the exact
    // logarithm would give 0.415.
    const float remaining = 2.0f - std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    const float weight = (remaining * remaining + remaining) * 0.5f;
    return gains[octave + 1] + (gains[octave] - gains[octave + 1]) * weight;
}

bool Compressor::SidechainTilt::isActive() const {
    return std::abs(lowGain) + std::abs(highGain) > kTiltAudible;
}

// Both states are one-pole low-passes. The low shelf adds a share of its low-pass, the high shelf
// a share of what its low-pass leaves over. A gain of 3 thus makes the band four times as strong,
// and -1 cancels it.
inline float Compressor::SidechainTilt::process(float input, State& state) const {
    input += kAntiDenormal;
    state.low += (input - state.low) * lowCoefficient;
    state.high += (input - state.high) * highCoefficient;
    return input + (input - state.high) * highGain + state.low * lowGain;
}

// The envelope takes a higher level at once and otherwise sinks towards `adaptLevel`, at the pace
// of `punchCoefficient`. With an `adaptAmount` of 0.75 and a steady level of 1, `adaptLevel`
// settles at 0.75, so after a peak the envelope heads for that rather than for silence. With 0 it
// falls almost to nothing.
inline float Compressor::Detector::process(float power) {
    level += (power - level) * levelCoefficient;
    adaptLevel += (level * adaptAmount + kAntiDenormal - adaptLevel) * adaptRateCoefficient;
    envelope = level > envelope ? level : envelope + (adaptLevel - envelope) * punchCoefficient;
    return envelope;
}

Compressor::Compressor(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    // The curve depends on Knee and Ratio but not on the sample rate, so it can be built here and
    // queried before `prepare`.
    declareParameters(kParameters, kPrimaryParameters);
    reapplyParameter(kKnee);
}

float Compressor::positionOf(Parameter index, float plain) {
    switch (index) {
    case kMode:
        return kModeType.fromStep(static_cast<int>(plain));
    case kKnee:
        return kvTypeBiPercent.toPosition(plain);
    case kThreshold:
        return kThresholdType.toPosition(plain);
    case kRatio:
        return kRatioType.toPosition(plain);
    case kAttack:
        return kAttackType.toPosition(plain);
    case kRelease:
        return kReleaseType.toPosition(plain);
    case kLowSens:
    case kHighSens:
        return kSensitivityType.toPosition(plain);
    case kOutput:
        return kvTypeCutBoost20.toPosition(plain);
    case kPunch:
    case kAdapt:
    case kAdaptRate:
        return kvTypePercent.toPosition(plain);
    // Not a parameter, but listed in place of a `default`, so that a compiler can warn when a new
    // enumerator has no case.
    case kParameterCount:
        break;
    }
    return 0.0f;
}

void Compressor::prepare() {
    // Comes first, because `snap` below takes over the output target that this sets.
    reapplyParameters();
    outputGain.snap();
    tilt.left = tilt.right = {};
    detector.reset();
    gain = 1.0f;
    gainMeter.reset();
}

void Compressor::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        applyMode(value);
        break;
    case kKnee:
    case kRatio:
        curve.build(getParameter(kKnee), getParameter(kRatio));
        break;
    case kThreshold:
        // At -20 dB `value` is 0.5, and the exponential gives about 6310. A peak of 0.1 has a
        // power of 0.01, which becomes 63.1, or 126.2 with the peak detector's factor of 2. That
        // is almost six octaves above the curve's first point, so it lands on 0 dB.
        thresholdScale =
            std::exp((kThresholdOrigin - value) * kThresholdNepers) * (opto ? kOptoDetectorScale : kPeakDetectorScale);
        break;
    case kAttack:
        attackCoefficient = compressorAttackCoefficient(value, sampleRate);
        break;
    case kRelease:
        releaseCoefficient = compressorReleaseCoefficient(value, sampleRate);
        break;
    case kLowSens:
        // 0 at the middle, 3 at the top and -1 at the bottom, as `SidechainTilt::process` expects.
        tilt.lowGain = 4.0f * value * value - 1.0f;
        tilt.lowCoefficient = onePoleCoefficientOverRate(value > 0.5f ? kLowShelfLiftHz : kLowShelfCutHz);
        break;
    case kHighSens:
        tilt.highGain = 4.0f * value * value - 1.0f;
        tilt.highCoefficient = onePoleCoefficientOverRate(value > 0.5f ? kHighShelfLiftHz : kHighShelfCutHz);
        break;
    case kOutput:
        // The middle gives 1, the ends 0.1 and 10.
        outputGain.target = std::exp((value - 0.5f) * kOutputNepers);
        break;
    case kPunch:
        detector.punchCoefficient = coefficientForLogRate(8.0f - 8.0f * value, sampleRate);
        break;
    case kAdapt:
        detector.adaptAmount = value;
        break;
    case kAdaptRate:
        detector.adaptRateCoefficient = coefficientForLogRate(10.0f - 12.0f * value, sampleRate);
        break;
    }
}

void Compressor::applyMode(float value) {
    const Mode& mode = kModes[kModeType.toStep(value)];
    opto = mode.opto;
    // A coefficient of 1 makes the level equal to the power in the same frame. At 48000 Hz the
    // averaging one is about 0.021.
    detector.levelCoefficient = mode.averaged ? kRmsRate / sampleRate : 1.0f;
    // The mode wins over stored values, also in `init`. Existing presets owe their sound to that.
    setParameter(kPunch, mode.punch);
    setParameter(kAdapt, mode.adapt);
    // The scale contains a factor that depends on `opto`, so it would be stale after a change of
    // mode.
    reapplyParameter(kThreshold);
}

inline float Compressor::nextGain(float keyLeft, float keyRight) {
    const float power = detector.process(std::max(keyLeft * keyLeft, keyRight * keyRight)) * thresholdScale;
    // In opto mode the last frame's gain scales the power, which closes a feedback loop: a gain of
    // 0.5 moves the lookup one octave, or 3 dB, down the curve, so reduction holds itself back.
    const float target = opto ? curve.gainAt(power * gain) : curve.gainAt(power);
    gain += (target - gain) * (gain > target ? attackCoefficient : releaseCoefficient);
    gainMeter.trackFarthest(gain);
    return gain;
}

void Compressor::processStereoSample(float& left, float& right) {
    const float totalGain = outputGain.target * nextGain(left, right);
    left *= totalGain;
    right *= totalGain;
}

void Compressor::processStereoSampleKeyed(float& left, float& right, float keyLeft, float keyRight) {
    // The key reaches the detector without the tilt. The output gain glides here, unlike in
    // `processStereoSample`.
    const float totalGain = outputGain.glide(rampFactor) * nextGain(keyLeft, keyRight);
    left *= totalGain;
    right *= totalGain;
}

void Compressor::processBlock(const StereoBlock& block) {
    // The detector restarts from zero, so the next sound is not judged by a peak from before the
    // pause.
    if (tailHasEnded(block)) {
        detector.reset();
        gainMeter.reset();
        return;
    }

    const bool tilted = tilt.isActive();
    for (int frame = 0; frame < block.frames; ++frame) {
        // Both inputs are read before either output is written, so the buffers may be the same.
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float keyLeft = tilted ? tilt.process(left, tilt.left) : left;
        const float keyRight = tilted ? tilt.process(right, tilt.right) : right;
        const float totalGain = outputGain.glide(rampFactor) * nextGain(keyLeft, keyRight);
        block.outLeft[frame] = left * totalGain;
        block.outRight[frame] = right * totalGain;
    }
    // While the shelves are bypassed their states would go stale, so they are set to almost zero
    // for the moment the tilt is turned on.
    if (!tilted)
        tilt.left = tilt.right = {kAntiDenormal, kAntiDenormal};
}

kvData Compressor::getData(int code) {
    switch (code) {
    case kCurveQuery:
    case kTransferCurveQuery:
        return kvData::of(curve.outputDb);
    case kGainReductionQuery:
        return answer(gainMeter.readReduction());
    default:
        return {};
    }
}

} // namespace Nimb::T7M
