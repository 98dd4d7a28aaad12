#include "effects-library/modulation/sweeps/VintageTremolo.h"

#include "effects-library/modulation/sweeps/SweepParts.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kRateType(0.25f, 13.0f, "Hz", "%.2f");
const kvParameterTypeString kShapeType("Sine|Square");
const kvParameterTypeString kModeType("Trem|Pan");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.75f},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Rate", .type = &kRateType, .defaultValue = 0.78f, .dynamicType = true},
    {.id = "Shape", .type = &kShapeType, .defaultValue = 1.0f},
    {.id = "SyncPhase", .name = "Sync Phase", .type = &kvTypePhase, .defaultValue = 0.5f},
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == VintageTremolo::kParameterCount);

/// The peak of x - x^3, which stands in for the sine, and the factor that makes its swing 1.
constexpr float kCubicPeak = 0.3849f;
constexpr float kCubicScale = 1.3f;
constexpr float kSineSmoothing = 0.003f;

/// The square's edges, as rates per second of the gain's one-pole glide, and its duty: fixed when both sides move
/// together.
constexpr float kAttackPerSecond = 60.3f;
constexpr float kReleasePerSecond = 16.4f;
constexpr float kDuty = 0.58f;
/// When panning they steepen with the rate's position v: attack e^(1.6 v + 3.6), release e^(2 v + 2.8), and a duty
/// of 0.15 v^2 + 0.57.
constexpr float kPanAttackSpanLog = 1.6f;
constexpr float kPanAttackLeastLog = 3.6f;
constexpr float kPanReleaseSpanLog = 2.0f;
constexpr float kPanReleaseLeastLog = 2.8f;
constexpr float kPanDutyCurve = 0.15f;
constexpr float kPanLeastDuty = 0.57f;

} // namespace

VintageTremolo::VintageTremolo(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void VintageTremolo::prepare() {
    reapplyParameters();
    sineDepth.snap();
    gainLeft = gainRight = 1.0f;
    phase = 1.0f;
}

void VintageTremolo::applyParameter(int index, float value) {
    switch (index) {
    case kDepth:
        sineDepth.target = kCubicScale * value;
        squareFloor = std::max(1.0f - value * value, kAntiDenormal);
        break;
    case kSync:
        sync = kvTypeOnOff.toStep(value) != 0;
        reapplyParameter(kRate);
        setParameterType(kRate, typeForSync(sync, kvTypeLfoDivision, kRateType));
        break;
    case kRate:
        updateRate();
        updateEdges();
        break;
    case kShape:
        square = kShapeType.toStep(value) != 0;
        break;
    case kSyncPhase:
        // A shift of up to a cycle: the middle of the knob is a whole cycle.
        syncPhase = value < 0.5f ? 0.5f - value : 1.5f - value;
        break;
    case kMode:
        rightOffset = kModeType.toStep(value) != 0 ? 0.5f : 0.0f;
        reapplyParameter(kRate);
        break;
    }
}

void VintageTremolo::hostChanged(int /*flags*/, double /*value*/) {
    updateRate();
}

void VintageTremolo::updateRate() {
    const float rate = getParameter(kRate);
    cyclesPerBeat = kvTypeLfoDivision.cyclesPerBeat(rate);
    phaseIncrement =
        sync ? static_cast<float>(cyclesPerBeat * beatsPerSample()) : kRateType.toPlain(rate) * inverseSampleRate;
}

/// When panning, the edges get steeper with the rate, so that the sound still reaches each side.
void VintageTremolo::updateEdges() {
    const auto coefficient = [this](float perSecond) { return -std::expm1(-perSecond / sampleRate); };
    const float rate = getParameter(kRate);
    if (rightOffset == 0.0f)
        edges = {coefficient(kAttackPerSecond), coefficient(kReleasePerSecond), kDuty};
    else
        edges = {coefficient(std::exp(kPanAttackSpanLog * rate + kPanAttackLeastLog)),
                 coefficient(std::exp(kPanReleaseSpanLog * rate + kPanReleaseLeastLog)),
                 kPanDutyCurve * rate * rate + kPanLeastDuty};
}

void VintageTremolo::renderSquare(const StereoBlock& block) {
    const auto follow = [this](float& gain, float at) {
        gain +=
            at < edges.duty ? (1.0f - gain) * edges.attackCoefficient : (squareFloor - gain) * edges.releaseCoefficient;
        return gain * gain;
    };
    for (int frame = 0; frame < block.frames; ++frame) {
        phase = wrapCycle(phase + phaseIncrement);
        block.outLeft[frame] = block.inLeft[frame] * follow(gainLeft, phase);
        block.outRight[frame] = block.inRight[frame] * follow(gainRight, wrapCycle(phase + rightOffset));
    }
}

void VintageTremolo::renderSine(const StereoBlock& block) {
    const auto follow = [this](float& gain, float at) {
        const float ramp = 2.0f * at - 1.0f;
        const float dip = (ramp - ramp * ramp * ramp + kCubicPeak) * sineDepth.current;
        return gain += (1.0f - dip - gain) * kSineSmoothing;
    };
    beginRamps(sineDepth);
    for (int frame = 0; frame < block.frames; ++frame) {
        phase = wrapCycle(phase + phaseIncrement);
        block.outLeft[frame] = block.inLeft[frame] * follow(gainLeft, phase);
        // The right channel follows each step of the depth a frame ahead of the left.
        sineDepth.next();
        block.outRight[frame] = block.inRight[frame] * follow(gainRight, wrapCycle(phase + rightOffset));
    }
}

void VintageTremolo::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        if (!sync)
            phase = std::fmod(phase + static_cast<float>(block.frames) * phaseIncrement, 1.0f);
        gainLeft = gainRight = 1.0f;
        return;
    }

    if (sync) {
        // The position is taken in single precision. The whole cycles go downwards, so that before the start of the
        // song the phase is still within its cycle.
        const double cycles = static_cast<double>(static_cast<float>(beatPosition())) * cyclesPerBeat + syncPhase;
        phase = static_cast<float>(cycles - std::floor(cycles));
    }
    if (square)
        renderSquare(block);
    else
        renderSine(block);
    watchOutput(block);
}

} // namespace Nimb::T7M
