/*
 * Multiplies every input frame by three gains: a fast tremolo, a slow tremolo and a dropout gain.
 * applyParameter turns settings into targets and amounts; processBlock starts the block ramps,
 * then takes one set of gains per frame. Depth governs all three, since the strength and severity
 * of the dropouts are worked out from its target. prepare has to run before the first block,
 * because it sets the smoothing and fade coefficients and restores the state that the parameters
 * feed.
 */
#include "effects-library/distortion/lofi/VolumeMods.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kFastRateType(4.0f, 30.0f, "Hz", "%.2f");
const kvParameterTypeFloat kSlowRateType(0.1f, 4.0f, "Hz", "%.2f");
const kvParameterTypeStyleMix kBalanceType("F", "S");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "VolDepth", .name = "Volume Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VolVary", .name = "Volume Vary", .type = &kvTypePercent, .defaultValue = 0.7f},
    {.id = "VolFastRate", .name = "Volume Fast Rate", .type = &kFastRateType, .defaultValue = 0.2307f},
    {.id = "VolSlowRate", .name = "Volume Slow Rate", .type = &kSlowRateType, .defaultValue = 0.2307f},
    {.id = "VolBalance", .name = "Volume Fast/Slow", .type = &kBalanceType, .defaultValue = 0.5f},
    {.id = "VolFastDrift", .name = "Volume Fast Drift", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VolSlowDrift", .name = "Volume Slow Drift", .type = &kvTypePercent, .defaultValue = 0.8f},
    {.id = "VolStereo", .name = "Volume Stereo", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VolDropOuts", .name = "Volume Dropouts", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "VolDepthOffset", .name = "Volume Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
};
// Only the count is checked here. The rows must also stand in the order of the enum, because
// applyParameter switches on the row's index.
static_assert(std::size(kParameters) == VolumeMods::kParameterCount);
// Leaves out the last row, the Depth Offset, which the owning chain drives from its intensity. A
// new primary parameter goes before that row and raises this number.
constexpr int kPrimaryParameters = 9;

constexpr float kSmoothingHz = 10.0f;
constexpr float kDropoutFadeHz = 20.0f;
constexpr float kMaxDriftOctaves = 1.6f;
constexpr float kFullLevelPhase = 0.75f;
/// Vary at full lets the random walk take up to this share off the swing.
constexpr float kMostVary = 0.8f;

/// A dropout lasts 5 ms plus up to 100 ms at full severity; the millionth of a second keeps it from being empty.
constexpr float kShortestDropoutSeconds = 0.005f;
constexpr float kDropoutRangeSeconds = 0.1f;
constexpr float kLeastDropoutSeconds = 1e-6f;
/// The gaps between them shrink from 0.55 s plus up to 1.5 s to 0.05 s plus up to 0.2 s at full severity.
constexpr float kShortestGapSeconds = 0.55f;
constexpr float kShortestGapCut = 0.5f;
constexpr float kGapRangeSeconds = 1.5f;
constexpr float kGapRangeCut = 1.3f;
/// Dropouts reach full severity at two fifths of the depth, and fade fully in by a twentieth of it.
constexpr float kDropoutSeverityScale = 2.5f;
constexpr float kDropoutFadeInScale = 20.0f;

// An even draw between the shortest length and that plus the range. The cast drops the fraction of
// a frame.
int drawFrames(float shortestSeconds, float rangeSeconds, float sampleRate) {
    return static_cast<int>((kvRandom::unipolar() * rangeSeconds + shortestSeconds) * sampleRate);
}

} // namespace

// Draws the next dropout and the gap after it together, from the severity at this moment; a later
// change waits for the next draw. At severity 0.5 the gap is 0.55 - 0.25 = 0.3 s plus up to 1.5 -
// 0.65 = 0.85 s.
void VolumeMods::Dropouts::schedule(float sampleRate) {
    const auto drawLength = [&] {
        return drawFrames(kShortestDropoutSeconds * severity + kLeastDropoutSeconds, kDropoutRangeSeconds * severity,
                          sampleRate);
    };
    leftFrames = drawLength();
    // Equal lengths keep both channels in step; a second draw would end them at different times.
    rightFrames = channelsDiffer ? drawLength() : leftFrames;
    gapFrames = drawFrames(kShortestGapSeconds - kShortestGapCut * severity, kGapRangeSeconds - kGapRangeCut * severity,
                           sampleRate);
}

inline Stereo VolumeMods::Dropouts::nextGain(float sampleRate) {
    // The gap counts down only once both channels are out of their dropout, because the && stops
    // before the decrement until then.
    if (leftFrames == 0 && rightFrames == 0 && --gapFrames <= 0)
        schedule(sampleRate);
    leftFrames = std::max(leftFrames - 1, 0);
    rightFrames = std::max(rightFrames - 1, 0);
    // The goal jumps between 0 and 1 and the low-pass rounds the edges, so a dropout of a few
    // milliseconds dips without reaching silence.
    return gain.lowpass({leftFrames > 0 ? 0.0f : 1.0f, rightFrames > 0 ? 0.0f : 1.0f}, fadeCoefficient);
}

// Heads for a goal between 1 - amount and 1. With an amount of 0.8 and a draw of 0.5 the goal is
// 0.6; from 1.0 over 4 frames each step is -0.1.
inline float VolumeMods::RandomWalk::next(float amount, float sampleRate) {
    if (--countdown <= 0) {
        const float goal = 1.0f - kvRandom::unipolar() * amount;
        countdown = drawVaryFrames(sampleRate);
        // Needs the fresh countdown, and starts from the value actually reached, so rounding
        // errors do not add up from one line to the next.
        step = (goal - value) / static_cast<float>(countdown);
    }
    return value += step;
}

VolumeMods::VolumeMods(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void VolumeMods::prepare() {
    smoothingCoefficient = onePoleCoefficientOverRate(kSmoothingHz);
    flutter.phase = wow.phase = kFullLevelPhase;
    flutter.countdown = wow.countdown = 1;
    variation = {};
    // This puts severity and channelsDiffer back to their defaults, so reapplyParameters has to
    // follow to restore them. settle comes last, because it snaps to the targets set there.
    dropouts = {.fadeCoefficient = onePoleCoefficientOverRate(kDropoutFadeHz)};
    reapplyParameters();
    settle();
}

void VolumeMods::settle() {
    flutter.setRate(flutter.baseRateHz);
    wow.setRate(wow.baseRateHz);
    snapRamps(flutter.rateHz, wow.rateHz, depth, stereoOffset, balance);
}

void VolumeMods::applyParameter(int index, float value) {
    switch (index) {
    case kDepth: {
        const float amount = value * getParameter(kDepthOffset);
        // With a depth of 0.5 and an offset of 0.5 the target is 0.25 to the power 1.5, or 0.125.
        depth.target = std::pow(amount, 1.5f);
        // The dropouts read depth.target, so they are worked out again after it changes. A new
        // offset gets here too, by way of kDepth.
        reapplyParameter(kDropouts);
        break;
    }
    case kVary:
        varyAmount = kMostVary * value;
        break;
    case kFastRate:
        flutter.setRate(kFastRateType.toPlain(value));
        break;
    case kSlowRate:
        wow.setRate(kSlowRateType.toPlain(value));
        break;
    case kBalance:
        balance.target = value;
        break;
    case kFastDrift:
        flutterDriftOctaves = kMaxDriftOctaves * value;
        break;
    case kSlowDrift:
        wowDriftOctaves = kMaxDriftOctaves * value;
        break;
    case kStereo:
        // At most half a cycle, which sets the two channels' swings opposite each other.
        stereoOffset.target = 0.5f * value;
        dropouts.channelsDiffer = value > 0.5f;
        break;
    case kDropouts:
        // The scales apply to the curved depth: full severity needs a target of 0.4, which is a
        // depth times offset of about 0.54. At a target of 0.2 and a value of 0.8, severity is 0.8
        // * 0.5 = 0.4.
        dropouts.severity = value * std::min(kDropoutSeverityScale * depth.target, 1.0f);
        dropoutAmount.target = std::min(kDropoutFadeInScale * depth.target, 1.0f);
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    }
}

// Moves the rates, the walk and both oscillators on by one frame, so it must be called exactly
// once per frame.
inline std::pair<Stereo, Stereo> VolumeMods::nextTremoloGains() {
    flutter.wander(flutterDriftOctaves, sampleRate);
    wow.wander(wowDriftOctaves, sampleRate);
    glideHome(flutter.rateHz, smoothingCoefficient);
    glideHome(wow.rateHz, smoothingCoefficient);
    const float offset = glideHome(stereoOffset, smoothingCoefficient);
    const float mixOfSpeeds = glideHome(balance, smoothingCoefficient);

    const float swing = depth.next();
    const float variedBy = variation.next(varyAmount, sampleRate);
    // The depth enters twice: in the share of each speed and again in its swing.
    const float fastShare = mixOfSpeeds < 0.5f ? swing : (2.0f - 2.0f * mixOfSpeeds) * swing;
    // Both speeds are full at a balance of 0.5, and each side of it turns down one of them. At
    // 0.75 with a swing of 0.5 the fast share is 0.5 * 0.5 = 0.25 and the slow share stays 0.5.
    const float slowShare = mixOfSpeeds < 0.5f ? 2.0f * mixOfSpeeds * swing : swing;
    const Stereo unity = 1.0f;
    return {blend(unity, flutter.next(offset, sampleRate), fastShare * variedBy * swing),
            blend(unity, wow.next(offset, sampleRate), slowShare * variedBy * swing)};
}

void VolumeMods::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // Nothing is written to the output on this path. The ramps jump to their targets, so that
        // the next sound does not start in the middle of an old glide.
        dropoutAmount.snap();
        settle();
        return;
    }

    // These two are stepped with next() in the loop and need their ramps set up first. Balance and
    // stereo offset glide by themselves, frame by frame.
    beginRamps(dropoutAmount, depth);
    for (int frame = 0; frame < block.frames; ++frame) {
        const auto [fastGain, slowGain] = nextTremoloGains();
        // At an amount of 0 this is 1 whatever the dropouts do; at 0.6 a full dropout still leaves
        // a gain of 0.4.
        const Stereo dropoutGain = blend(Stereo(1.0f), dropouts.nextGain(sampleRate), dropoutAmount.next());
        setOutputFrame(block, frame, inputFrame(block, frame) * (dropoutGain * fastGain * slowGain));
    }
}

} // namespace Nimb::T7M
