#include "effects-library/dynamics/Dyn3Compressor.h"

#include "effects-library/framework/SharedTypes.h"

#include <array>
#include <numbers>

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kThresholdType(-60.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeRatio kRatioType("%.1f:1");
const kvParameterTypeExp kAttackType(0.0001f, 0.3f, "s");
const kvParameterTypeExp kReleaseType(0.01f, 4.0f, "s");
const kvParameterTypeFloat kOutputType(0.0f, 30.0f, "dB", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Threshold", .type = &kThresholdType, .defaultValue = 0.8f},
    {.id = "Ratio", .type = &kRatioType, .defaultValue = 0.75f},
    {.id = "Knee", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kAttackType, .defaultValue = 0.5f},
    {.id = "Release", .type = &kReleaseType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kOutputType, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == Dyn3Compressor::kParameterCount);

constexpr double kDbPerOctave = 6.020599913;
constexpr double kWidestKneeDb = 30.0;
constexpr float kDetectorFloor = 1e-10f;
constexpr int kSmoothingPeriodFrames = 8;
constexpr float kSmoothingRateHz = 265.0f;
/// Ratio's position runs the ratio from 1:1 to 100:1.
constexpr double kRatioReach = 0.99;
/// The detector starts from -20 dB.
constexpr float kStartEnvelope = 0.1f;
/// A term that glided to exactly 0 would pass through the denormal range, so each keeps this much.
constexpr double kTermOffset = 1e-14;

constexpr int kLogSegments = 4096;
/// The table holds -10 (about -60 dB) for silence. Levels scale to a hair under the segment count, so that full
/// scale falls within the last segment.
constexpr float kLog2OfSilence = -10.0f;
constexpr float kSegmentsPerLevel = 4095.999f;
const auto kLog2Table = [] {
    std::array<float, kLogSegments + 1> table{kLog2OfSilence};
    for (int point = 1; point <= kLogSegments; ++point)
        table[point] = std::log2(static_cast<float>(point) / kLogSegments);
    return table;
}();

/// Above full scale the last segment runs on in a straight line, so overloads are pressed harder than the ratio says.
float tabulatedLog2(float level) {
    const float position = level * kSegmentsPerLevel;
    const int point = Fendrel::Dsp::clampedIndex(position, kLogSegments);
    return kLog2Table[point] + (kLog2Table[point + 1] - kLog2Table[point]) * (position - static_cast<float>(point));
}

} // namespace

Dyn3Compressor::GainCurve Dyn3Compressor::GainCurve::design(double threshold, double kneeWidth, double ratio) {
    const auto term = [](double value) { return static_cast<float>(value + kTermOffset); };
    const double slope = 1.0 / ratio - 1.0;
    const double bend = kneeWidth > 0.0 ? slope / (2.0 * kneeWidth) : 0.0;
    return {.kneeStart = term(threshold - kneeWidth / 2.0),
            .kneeSpan = term(kneeWidth),
            .kneeQuadratic = term(bend),
            .kneeLinear = term(2.0 * bend * kneeWidth),
            .kneeConstant = term(bend * kneeWidth * kneeWidth),
            .aboveLinear = term(slope),
            .aboveConstant = term(slope * kneeWidth / 2.0)};
}

void Dyn3Compressor::GainCurve::approach(const GainCurve& target, float share) {
    for (const auto term :
         {&GainCurve::kneeStart, &GainCurve::kneeSpan, &GainCurve::kneeQuadratic, &GainCurve::kneeLinear,
          &GainCurve::kneeConstant, &GainCurve::aboveLinear, &GainCurve::aboveConstant})
        this->*term += (target.*term - this->*term) * share;
}

inline float Dyn3Compressor::GainCurve::gainAt(float level) const {
    if (level < kneeStart)
        return 1.0f;
    const float excess = level - kneeStart - kneeSpan;
    return std::exp2(excess < 0.0f ? (kneeQuadratic * excess + kneeLinear) * excess + kneeConstant
                                   : aboveLinear * excess + aboveConstant);
}

Dyn3Compressor::Dyn3Compressor(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Dyn3Compressor::prepare() {
    reapplyParameters();
    curve = targetCurve;
    snapRamps(makeUp, mix);
    framesToSmoothing = 1;
    envelope = kStartEnvelope;
    gainMeter.reset();
    meters.prepare(sampleRate);
    tailLength = meters.windowFrames();
}

void Dyn3Compressor::applyParameter(int index, float value) {
    switch (index) {
    case kThreshold:
    case kRatio:
    case kKnee:
        targetCurve = GainCurve::design(kThresholdType.toPlain(getParameter(kThreshold)) / kDbPerOctave,
                                        getParameter(kKnee) * kWidestKneeDb / kDbPerOctave,
                                        1.0 / (1.0 - kRatioReach * getParameter(kRatio)));
        break;
    case kAttack:
        attackCoefficient = detectorCoefficient(kAttackType.toPlain(value));
        break;
    case kRelease:
        releaseCoefficient = detectorCoefficient(kReleaseType.toPlain(value));
        break;
    case kOutput:
        makeUp.target = decibelsToLevel(kOutputType.toPlain(value));
        break;
    case kMix:
        mix.target = value;
        break;
    }
}

/// Covers nine tenths of a step in the given time.
float Dyn3Compressor::detectorCoefficient(float seconds) const {
    constexpr float kLnTen = std::numbers::ln10_v<float>;
    return kLnTen / (kLnTen + seconds * sampleRate);
}

void Dyn3Compressor::smoothSettings() {
    framesToSmoothing = kSmoothingPeriodFrames;
    const float share = kSmoothingRateHz / sampleRate;
    curve.approach(targetCurve, share);
    makeUp.glide(share);
}

inline float Dyn3Compressor::nextGain(float peak) {
    const float rise = peak + kDetectorFloor - envelope;
    envelope += rise >= 0.0f ? rise * attackCoefficient : -envelope * releaseCoefficient;
    const float gain = curve.gainAt(tabulatedLog2(envelope));
    gainMeter.trackFarthest(gain);
    return gain;
}

void Dyn3Compressor::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        meters.resetHolds();
        envelope = 0.0f;
        makeUp.snap();
        curve.kneeStart = targetCurve.kneeStart;
        curve.kneeSpan = targetCurve.kneeSpan;
        return;
    }

    beginRamps(mix);
    for (int frame = 0; frame < block.frames; ++frame) {
        if (--framesToSmoothing == 0)
            smoothSettings();
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        meters.trackInput(left, right);
        const float wetGain = nextGain(std::max(std::abs(left), std::abs(right))) * makeUp.current;
        const float wetShare = mix.next();
        // Each side is the sum of its compressed and its untouched share.
        const float outLeft = wetShare * left * wetGain + (1.0f - wetShare) * left;
        const float outRight = wetShare * right * wetGain + (1.0f - wetShare) * right;
        block.outLeft[frame] = outLeft;
        block.outRight[frame] = outRight;
        meters.trackOutput(outLeft, outRight);
    }
}

kvData Dyn3Compressor::getData(int code) {
    const auto meter = code == kGainReductionQuery ? gainMeter.readReduction() : meters.read(code);
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
