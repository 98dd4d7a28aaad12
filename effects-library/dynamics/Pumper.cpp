#include "effects-library/dynamics/Pumper.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <limits>

namespace Nimb::T7M {
namespace {

constexpr double kGridBeats[] = {4, 2, 4.0 / 3, 1, 2.0 / 3, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125, 1.0 / 12};

const kvParameterTypeBiSquared kShiftType(-100.0f, 100.0f, "ms", "%.1f");
const kvParameterTypeDivision kSpeedType("Bar|1/2|1/2T|1/4|1/4T|1/8|1/8T|1/16|1/16T|1/32|1/32T", kGridBeats);

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.8f},
    {.id = "AttackTime", .name = "Attack Time", .type = &kvTypePercent, .defaultValue = 0.05f},
    {.id = "HoldTime", .name = "Hold Time", .type = &kvTypePercent, .defaultValue = 0.1f},
    {.id = "ReleaseTime", .name = "Release Time", .type = &kvTypePercent, .defaultValue = 0.6f},
    {.id = "ReleaseShape", .name = "Release Shape", .type = &kvTypePercent, .defaultValue = 0.1f},
    {.id = "Shift", .name = "Trigger Offset", .type = &kShiftType, .defaultValue = 0.5f},
    {.id = "Speed", .type = &kSpeedType, .defaultValue = 0.3f},
};
static_assert(std::size(kParameters) == Pumper::kParameterCount);

/// The curve falls from 1 to this, and rises again, in equal ratios.
constexpr float kCurveBottom = 0.01f;
constexpr float kSegmentFrames = 20.0f;
/// A grid point that follows a trigger within this share of the grid is taken to be the same one.
constexpr double kRetriggerGuard = 0.1;
constexpr int kTransportFlags = 2 | 4;
/// A move of the song position by more than this restarts the grid; the last trigger then counts as long past.
constexpr double kLeastJump = 0.01;
constexpr int kLongPastFrames = 1000;
/// A position this close above the start of the song is on its first grid point.
constexpr double kOnStartBeats = 1e-6;

/// The stages' lengths in seconds: each spans its scale above a short floor, Hold and Release with the square of
/// their positions.
constexpr float kShortestAttackShare = 0.01f;
constexpr float kAttackSeconds = 0.1f;
constexpr float kShortestHoldShare = 0.001f;
constexpr float kHoldSeconds = 0.5f;
constexpr float kShortestReleaseSeconds = 0.01f;
/// The curves are powers of 0.9: the exponent that reaches the bottom, ln 0.01 / ln 0.9, and the step's logarithm.
constexpr float kStepsToBottom = static_cast<float>(-4.60517018598809136804 / -0.10536051565782630123);
constexpr float kLogOfStep = static_cast<float>(-0.10536051565782630123);
constexpr float kStep = 0.9f;
/// Release Shape raises the release curve's exponent from 1 to this.
constexpr float kMostReleaseExponent = 100.0f;

} // namespace

void Pumper::Envelope::adoptDepth() {
    floorGain = depthLevel;
    span = 1.0f - depthLevel;
    gain = 1.0f;
}

void Pumper::Envelope::trigger() {
    floorGain = depthLevel;
    span = std::max(gain - depthLevel, 0.0f);
    stage = kAttack;
    phase = 0.0f;
}

inline float Pumper::Envelope::nextReleaseCurve() {
    if (segmentPosition >= 1.0f) {
        const float remaining = std::max(1.0f - (phase + increments[kRelease] * kSegmentFrames), 0.0f);
        segmentStart = segmentEnd;
        segmentEnd = std::pow(kStep, std::pow(remaining, releaseExponent) * kStepsToBottom);
        segmentPosition = 0.0f;
    }
    const float value = Fendrel::Dsp::weighedBlend(segmentStart, segmentEnd, segmentPosition);
    segmentPosition += 1.0f / kSegmentFrames;
    return value;
}

inline float Pumper::Envelope::nextCurve() {
    switch (stage) {
    case kAttack:
        return std::min(curve, std::exp(kLogOfStep * kStepsToBottom * phase));
    case kHold:
        return kCurveBottom;
    case kRelease:
        return nextReleaseCurve();
    default:
        return 1.0f;
    }
}

void Pumper::Envelope::enterNextStage() {
    span = 1.0f - (stage == kAttack ? gain : floorGain);
    stage = stage == kAttack ? kHold : stage == kHold ? kRelease : kIdle;
    phase = 0.0f;
    segmentEnd = kCurveBottom;
    segmentPosition = 1.0f;
}

inline float Pumper::Envelope::next() {
    curve = nextCurve();
    gain = curve * span + floorGain;
    if (phase < 1.0f)
        phase += increments[stage];
    else
        enterNextStage();
    return gain;
}

Pumper::Pumper(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Pumper::prepare() {
    reapplyParameters();
    envelope.adoptDepth();
}

void Pumper::applyParameter(int index, float value) {
    switch (index) {
    case kDepth:
        envelope.depthLevel = (1.0f - value) * (1.0f - value);
        break;
    case kAttackTime:
        envelope.setDuration(Envelope::kAttack, (value + kShortestAttackShare) * kAttackSeconds * sampleRate);
        break;
    case kHoldTime:
        envelope.setDuration(Envelope::kHold, (value * value + kShortestHoldShare) * kHoldSeconds * sampleRate);
        break;
    case kReleaseTime:
        envelope.setDuration(Envelope::kRelease, (value * value + kShortestReleaseSeconds) * sampleRate);
        break;
    case kReleaseShape:
        envelope.releaseExponent = std::pow(kMostReleaseExponent, value);
        break;
    case kShift:
        offsetSeconds = kShiftType.toPlain(value) * 0.001f;
        break;
    case kSpeed:
        gridBeats = kSpeedType.beats(value);
        break;
    }
    if (index <= kReleaseShape)
        ++changeCount;
}

void Pumper::hostChanged(int flags, double jump) {
    if ((flags & kTransportFlags) != 0 || std::abs(jump) > kLeastJump) {
        framesSinceTrigger = kLongPastFrames;
        framesToNext = framesToGridPoint(0);
    }
}

/// The offset moves the grid itself, so that each of its points fires once.
int Pumper::framesToGridPoint(int frame) const {
    double beats = beatPosition() + (frame - static_cast<double>(offsetSeconds) * sampleRate) * beatsPerSample();
    if (beats < 0.0)
        beats -= std::floor(beats / host->beatsPerBar) * host->beatsPerBar;
    const double beatsToGo = beats < kOnStartBeats ? 0.0 : gridBeats - std::fmod(beats, gridBeats);
    return Fendrel::Dsp::truncateTo(beatsToGo * samplesPerBeat(), 1, std::numeric_limits<int>::max());
}

void Pumper::passGridPoint(int frame) {
    framesToNext = framesToGridPoint(frame);
    if (static_cast<double>(framesSinceTrigger) * beatsPerSample() > kRetriggerGuard * gridBeats) {
        envelope.trigger();
        framesSinceTrigger = 0;
        cycleSeconds = 0.0f;
    }
}

void Pumper::processBlock(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        if (framesToNext == 0)
            passGridPoint(frame);
        --framesToNext;
        ++framesSinceTrigger;
        const float gain = envelope.next();
        block.outLeft[frame] = block.inLeft[frame] * gain;
        block.outRight[frame] = block.inRight[frame] * gain;
    }
    cycleSeconds += static_cast<float>(block.frames) / sampleRate;
}

kvData Pumper::getData(int code) {
    switch (code) {
    case kChangeCountQuery:
        return kvData::of(changeCount);
    case kCyclePositionQuery:
    case kCycleSecondsQuery:
        return kvData::of(cycleSeconds);
    default:
        return {};
    }
}

} // namespace Nimb::T7M
