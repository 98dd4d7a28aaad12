/*
 * Compresses both channels by one gain, computed from the louder one's peak. An envelope follows
 * that peak, a table turns it into log2, and a curve of three polynomials gives the gain, also in
 * log2, which `exp` converts back. Settings change `targetCurve` only; the `curve` in use glides
 * towards it every eight frames, as make-up does, while Mix has a ramp of its own for each frame.
 * `prepare` and the end of the tail skip such glides where nothing is sounding.
 */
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

/// 20 log10 2: the decibels in one step of log2.
constexpr double kDbPerOctave = 6.02059991327962390427;
/// log10 2; a knee of 1.5 x / log10 2 log2 steps is 30 x dB wide.
constexpr double kLog10Of2 = 0.30102999566398119521;
constexpr double kKneeWidthPerKnob = 1.5;
constexpr double kLowestThresholdDb = -60.0;
constexpr float kDetectorFloor = 1e-10f;
constexpr int kSmoothingPeriodFrames = 8;
constexpr float kSmoothingRateHz = 265.0f;
/// Ratio's position runs the ratio from 1:1 to 100:1.
constexpr float kRatioReach = 0.99f;
/// The detector starts from -20 dB.
constexpr float kStartEnvelope = 0.1f;
/// A term that glided to exactly 0 would pass through the denormal range, so each keeps this much.
constexpr double kTermOffset = 1e-14;

constexpr int kLogSegments = 4096;
/// The table holds -10 (about -60 dB) for silence. Levels scale to a hair under the segment count, so that full
/// scale falls within the last segment.
constexpr float kLog2OfSilence = -10.0f;
constexpr float kSegmentsPerLevel = 4095.999f;
// One point more than there are segments, so that the last segment also has an end to interpolate
// to: log2 of 1, which is 0.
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

// Works in log2 steps of level. The knee and upper pieces count from the knee's top, where they
// meet in value and slope. The knee piece is -bend times the squared distance from the knee's
// bottom. For a ratio of 4, a threshold of -4 and a width of 2, `bend` is 0.1875 and the knee runs
// from -5 to -3. At -3 it gives -0.1875 * 4 = -0.75, and the upper piece gives -0.75 times the 1
// step above the threshold, the same.
Dyn3Compressor::GainCurve Dyn3Compressor::GainCurve::design(double threshold, double kneeWidth, double ratio) {
    const auto term = [](double value) { return static_cast<float>(value + kTermOffset); };
    const double slope = 1.0 / ratio;
    // A knee of no width would divide by zero. The upper piece then starts right at the threshold,
    // where its reduction is 0.
    const double bend = kneeWidth == 0.0 ? 0.0 : (1.0 - slope) / (2.0 * kneeWidth);
    const double kneeLow = threshold - kneeWidth / 2.0;
    const double kneeHigh = threshold + kneeWidth / 2.0;
    return {.kneeLow = term(kneeLow),
            .kneeSpan = term(kneeHigh - kneeLow),
            .below = {term(0.0), term(0.0), term(0.0)},
            .knee = {term(-bend), term(2.0 * bend * (kneeLow - kneeHigh)),
                     term(-bend * (kneeHigh - kneeLow) * (kneeHigh - kneeLow))},
            .above = {term(0.0), term(slope - 1.0), term(threshold * (1.0 - slope) + kneeHigh * (slope - 1.0))}};
}

// The knee's position and the terms of all pieces move by the same share of their distance, so
// they arrive together.
void Dyn3Compressor::GainCurve::approach(const GainCurve& target, float share) {
    const auto move = [share](float& value, float goal) { value = value - (value - goal) * share; };
    move(kneeLow, target.kneeLow);
    move(kneeSpan, target.kneeSpan);
    for (std::size_t term = 0; term < below.size(); ++term) {
        move(below[term], target.below[term]);
        move(knee[term], target.knee[term]);
        move(above[term], target.above[term]);
    }
}

inline float Dyn3Compressor::GainCurve::gainAt(float level) const {
    float offset = level - kneeLow;
    const Piece* piece = &below;
    if (offset >= 0.0f) {
        // From here on the offset counts from the knee's top, as the terms from `design` require:
        // negative inside the knee, zero or more above it.
        offset -= kneeSpan;
        piece = offset < 0.0f ? &knee : &above;
    }
    const auto& [quadratic, linear, constant] = *piece;
    // The polynomial gives log2 of the gain, so -0.75 becomes about 0.595, or -4.5 dB.
    return std::exp(((quadratic * offset + linear) * offset + constant) * std::numbers::ln2_v<float>);
}

Dyn3Compressor::Dyn3Compressor(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Dyn3Compressor::prepare() {
    // `reapplyParameters` sets one parameter at a time, and three of them design the curve anew
    // from all three values. These two give the early designs defined values; the last design sees
    // the real ones.
    kneeWidth = 0.0f;
    ratio = 1.0f;
    reapplyParameters();
    // Must follow the last design, or the curve would glide in from its old shape.
    curve = targetCurve;
    snapRamps(makeUp, mix);
    // The first frame counts this down to 0 and so smooths at once, then every eighth frame does.
    framesToSmoothing = 1;
    envelope = kStartEnvelope;
    gainMeter.reset();
    meters.prepare(sampleRate);
    tailLength = meters.windowFrames();
}

void Dyn3Compressor::applyParameter(int index, float value) {
    switch (index) {
    case kThreshold:
        // A position of 0.8 is -12 dB, or about -1.99 steps.
        thresholdLog2 = static_cast<float>(kLowestThresholdDb * (1.0f - value) / kDbPerOctave);
        targetCurve = GainCurve::design(thresholdLog2, kneeWidth, ratio);
        break;
    case kRatio:
        // The default of 0.75 gives about 3.9:1. The reach of 0.99 keeps the divisor at 0.01 or
        // more.
        ratio = 1.0f / (1.0f - kRatioReach * value);
        targetCurve = GainCurve::design(thresholdLog2, kneeWidth, ratio);
        break;
    case kKnee:
        kneeWidth = static_cast<float>(kKneeWidthPerKnob * value / kLog10Of2);
        targetCurve = GainCurve::design(thresholdLog2, kneeWidth, ratio);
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
    // Since ln 10 is also in the divisor, a time of zero gives exactly 1 and no time gives more.
    // 10 ms at 48000 Hz gives about 0.0048, which leaves about a tenth of a step after 480 frames.
    return kLnTen / (kLnTen + seconds * sampleRate);
}

void Dyn3Compressor::smoothSettings() {
    framesToSmoothing = kSmoothingPeriodFrames;
    // The share shrinks as the rate grows, while the calls come more often, so the glide has a
    // time constant of about 30 ms (8 / 265 s) at any sample rate.
    const float share = kSmoothingRateHz / sampleRate;
    curve.approach(targetCurve, share);
    makeUp.current = makeUp.current - (makeUp.current - makeUp.target) * share;
}

inline float Dyn3Compressor::nextGain(float peak) {
    const float rise = peak + kDetectorFloor - envelope;
    // The release decays towards zero, not towards the current peak. Once the envelope drops below
    // the peak, the next frame's rise lifts it again. In silence the floor added to the peak holds
    // it near 1e-10, clear of denormals.
    envelope += rise >= 0.0f ? rise * attackCoefficient : -envelope * releaseCoefficient;
    const float gain = curve.gainAt(tabulatedLog2(envelope));
    // Taken before make-up and Mix, so the meter shows the compression alone.
    gainMeter.trackFarthest(gain);
    return gain;
}

void Dyn3Compressor::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        meters.resetHolds();
        envelope = 0.0f;
        // No sound is passing, so make-up and the knee's position can jump to their targets
        // unheard.
        makeUp.snap();
        curve.kneeLow = targetCurve.kneeLow;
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
        // Make-up is part of the compressed share only, so at a Mix of 0 the input passes
        // unchanged.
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
    // Without a reading for the code the answer is an empty `kvData`.
    return meter ? answer(*meter) : kvData{};
}

} // namespace Nimb::T7M
