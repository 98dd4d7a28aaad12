#include "effects-library/reverbs/compact/NonLinearReverb.h"

#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

const kvParameterTypeSquared kDryDelayType(0.0f, 1500.0f, "ms", "%.0f");
const kvParameterTypeSquared kTimeType(0.0f, 1000.0f, "ms", "%.0f");
const kvParameterTypeString kShapeType("Gated|Reverse");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "DryDelay", .name = "Dry Delay", .type = &kDryDelayType, .defaultValue = 0.0f},
    {.id = "PreDelay", .name = "Pre-Delay", .type = &kCompactPreDelayType, .defaultValue = 0.0f},
    {.id = "RevTime", .name = "Time", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "Diffusion", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 0.75f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Shape", .type = &kShapeType, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == NonLinearReverb::kParameterCount);

constexpr double kRingSeconds = 1.65;
/// The tables give lengths in frames at this rate.
constexpr float kReferenceRate = 48000.0f;
constexpr float kLongestMuteSeconds = 1.2f;

struct Allpass {
    float length;
    float coefficient;
};

constexpr Allpass kGatedAllpasses[] = {{659, 0.69f},  {971, 0.59f},  {1433, 0.49f},
                                       {2113, 0.39f}, {3119, 0.29f}, {4603, 0.19f}};

/// A trunk, then a branch for the middle of the image and one for its sides.
constexpr Allpass kReverseAllpasses[] = {
    {479, 0.69f}, {719, 0.59f}, {1069, 0.49f}, {1567, 0.39f}, {2309, 0.29f},                //
    {503, 0.64f}, {757, 0.54f}, {1123, 0.44f}, {1657, 0.34f}, {2447, 0.24f}, {3607, 0.14f}, //
    {659, 0.69f}, {967, 0.59f}, {1433, 0.49f}, {2113, 0.39f}, {3119, 0.29f}, {4603, 0.19f},
};
constexpr std::size_t kMiddleBranch = 5;
constexpr std::size_t kSideBranch = 11;
/// The reverse shape's right channel comes out this much louder than its left.
constexpr float kReverseRightGain = 1.155f;

/// A delay, then four combs whose lengths divide it.
struct Gate {
    int multiplier;
    std::array<int, 5> lengths;
};

constexpr Gate kGates[] = {
    {1, {1512, 378, 252, 216, 168}}, {1, {1680, 336, 280, 240, 210}}, {1, {2520, 504, 360, 315, 280}},
    {1, {3465, 693, 495, 385, 315}}, {2, {2520, 504, 360, 315, 280}}, {2, {3465, 693, 495, 385, 315}},
    {3, {2520, 504, 360, 315, 280}},
};
constexpr std::size_t kFirstGateSegment = std::size(kGatedAllpasses);

/// The gate holds for up to this long, at full Time; Time sets it by its square.
constexpr float kLongestGateSeconds = 0.716f;
/// The gated shape's diffusers run at a tenth of their listed lengths for each step of the gate's multiplier, and
/// never shorter than this share of them.
constexpr float kDiffuserLengthScale = 0.1f;
constexpr float kShortestDiffuserScale = 0.005f;
/// The reverse swell's lengths grow with the square of Time, to 2.5 times the listed ones; below this Time they stop
/// shrinking.
constexpr float kReverseLengthScale = 2.5f;
constexpr float kShortestReverseTime = 0.04f;
/// The gain of the mono sum into each shape.
constexpr float kGatedInputGain = 2.0f;
constexpr float kReverseInputGain = 8.0f;
/// Diffusion scales the allpasses' coefficients from this share of their listed values up to all of them.
constexpr float kLeastDiffusion = 0.4f;
constexpr float kDiffusionSpan = 0.6f;
/// The wet gain at full Mix with no width; a full width takes 0.04 off it.
constexpr float kFullWetGain = 0.1f;
constexpr float kWetGainPerWidth = 0.04f;
/// In the reverse shape Width sets the level of the sides, from none at no width up to this at full width: this less
/// twice this times the narrowing that the width gives the gated shape.
constexpr float kMostSideLevel = 0.33f;

Gate gateFor(float frames) {
    constexpr float kLongestListedGate = 7560.0f;
    constexpr int kFramesPerRow = 1100;
    if (frames <= kLongestListedGate)
        return kGates[static_cast<int>(frames) / kFramesPerRow];
    const Gate& unit = kGates[2];
    return {static_cast<int>(frames) / unit.lengths[0], unit.lengths};
}

} // namespace

NonLinearReverb::NonLinearReverb(kvDSP_Parent* parent, const T7HostInfo* host) : CompactReverb(parent, host) {
    declareParameters(kParameters);
}

bool NonLinearReverb::handleCommand(int code, const void* /*data*/, int /*size*/) {
    return mixDefault.handleCommand(code, *this);
}

std::optional<kvParameterDescriptor> NonLinearReverb::getParameterInfo(int index) const {
    return mixDefault.appliedTo(CompactReverb::getParameterInfo(index));
}

void NonLinearReverb::prepare() {
    const auto oldestAge = static_cast<int>(kRingSeconds * sampleRate);
    for (Ring* line : {&leftInput, &rightInput, &ring})
        line->resize(oldestAge + 1);
    // Every layout is laid out from where the ring stands, and the first stands at its beginning.
    ring.restartAtStorageStart();
    tailLength = 2 * oldestAge + 1;
    firstLowpass = 0.0f;
    inputFilter.reset();

    reapplyParameters();
    snapOutput();
    layOut();
    primingFrames = 0;
    dryDelayFrames = delayFramesOf(kDryDelayType, kDryDelay);
}

void NonLinearReverb::applyParameter(int index, float value) {
    switch (index) {
    case kDryDelay:
        dry.requestChange();
        break;
    case kPreDelay:
        if (preDelayJumps.jumpsTo(value))
            wet.requestChange();
        break;
    case kTime:
        if (timeJumps.jumpsTo(value))
            wet.requestChange(value * kLongestMuteSeconds * sampleRate);
        break;
    case kLowCut:
        inputFilter.setLowCutOverRate(kvTypeFreqLow.toPlain(value), sampleRate);
        break;
    case kHighCut:
        inputFilter.highCutCoefficient = highCutCoefficientOverRate(value);
        break;
    case kWidth:
        setWidth(value);
        reapplyParameter(kMix);
        break;
    case kShape:
        if (shapeJumps.jumpsTo(value))
            wet.requestChange();
        break;
    case kMix:
        setMix(value, kFullWetGain - kWetGainPerWidth * getParameter(kWidth));
        break;
    }
}

int NonLinearReverb::delayFramesOf(const kvParameterType& type, int index) const {
    return static_cast<int>(type.toPlain(getParameter(index)) * 0.001f * sampleRate);
}

void NonLinearReverb::layOut() {
    // The rate times the time in milliseconds, then a thousandth of that: in another order a frame can be lost.
    preDelayFrames = static_cast<int>(sampleRate * kCompactPreDelayType.toPlain(getParameter(kPreDelay)) * 0.001f);
    reverse = getParameter(kShape) >= 0.5f;
    if (reverse) {
        layOutReverse(getParameter(kTime));
    } else {
        // The gate's layout starts again at the beginning of the ring; the swell's carries on from where it stands.
        ring.restartAtStorageStart();
        layOutGated(getParameter(kTime));
    }
}

void NonLinearReverb::setSegmentLength(std::size_t segment, int frames) {
    bounds[segment + 1] = std::min(bounds[segment] + frames, ring.length() - 1);
}

NonLinearReverb::GatedLayout NonLinearReverb::gatedLayout(float time, int stretch) const {
    const Gate chosen = gateFor(time * time * kLongestGateSeconds * (sampleRate / static_cast<float>(stretch)));
    const float scale =
        std::max(static_cast<float>(chosen.multiplier) * kDiffuserLengthScale * sampleRate / kReferenceRate,
                 kShortestDiffuserScale);
    GatedLayout layout;
    std::size_t segment = 0;
    for (const Allpass& allpass : kGatedAllpasses)
        layout.lengths[segment++] = static_cast<int>(scale * allpass.length);
    for (const int length : chosen.lengths)
        layout.lengths[segment++] = stretch * length * chosen.multiplier;
    for (const int length : layout.lengths)
        layout.total += length;
    return layout;
}

void NonLinearReverb::layOutGated(float time) {
    // Above the reference rate the gate is laid out at half the rate, with its lengths doubled. Only the longest
    // gates at the highest rates would then overrun the ring (above 96 kHz, from a Time of about 917 ms on): those
    // halve the rate again, as far as the reference rate.
    int stretch = sampleRate > kReferenceRate ? 2 : 1;
    GatedLayout layout = gatedLayout(time, stretch);
    while (layout.total > ring.length() - 1 && sampleRate > kReferenceRate * static_cast<float>(stretch)) {
        stretch *= 2;
        layout = gatedLayout(time, stretch);
    }
    std::size_t segment = 0;
    for (const int length : layout.lengths)
        setSegmentLength(segment++, length);
    primingFrames = bounds[segment - 1] + 2;
}

void NonLinearReverb::layOutReverse(float time) {
    time = std::max(time, kShortestReverseTime);
    const float scale = time * kReverseLengthScale * time * sampleRate / kReferenceRate;
    std::size_t segment = 0;
    for (const Allpass& allpass : kReverseAllpasses)
        setSegmentLength(segment++, static_cast<int>(scale * allpass.length));
}

inline float NonLinearReverb::filterInput(float input) {
    firstLowpass += (input + kAntiDenormal - firstLowpass) * inputFilter.highCutCoefficient;
    return inputFilter.process(firstLowpass) + kAntiDenormal;
}

inline float NonLinearReverb::allpasses(std::size_t first, std::size_t end, float input) {
    for (std::size_t segment = first; segment < end; ++segment)
        input = ring.allpass(bounds[segment], bounds[segment + 1], coefficients[segment], input);
    return input;
}

/// Each comb repeats what enters it until the same sample, inverted, comes out of the delay and cancels it.
inline NonLinearReverb::Stereo NonLinearReverb::gate(float input) {
    const float diffused = allpasses(0, kFirstGateSegment, input);
    const std::span<const int, 6> edges(&bounds[kFirstGateSegment], 6);
    if (primingFrames > 0) {
        --primingFrames;
        ring[edges[0]] = 0.0f;
        return narrow(0.0f);
    }

    const float entering = diffused - ring[edges[1]];
    ring[edges[0]] = diffused;
    std::array<float, 4> combs{};
    for (std::size_t comb = 0; comb < combs.size(); ++comb) {
        combs[comb] = ring[edges[comb + 2]];
        ring[edges[comb + 1]] = combs[comb] + entering;
    }
    const float common = combs[0] + entering - combs[1];
    const float left = common + combs[3];
    const float right = common + combs[2];
    const float spread = (left - right) * narrowing.next();
    return {left - spread, spread + right};
}

inline NonLinearReverb::Stereo NonLinearReverb::swell(float input) {
    const float earlyTrunk = allpasses(0, kMiddleBranch - 1, input);
    const float trunk = allpasses(kMiddleBranch - 1, kMiddleBranch, earlyTrunk);
    const float middle = allpasses(kMiddleBranch, kSideBranch, trunk);

    // Neither is this segment a true allpass, nor are the two channels equally loud. Both are part of the sound.
    const float direct = coefficients[kSideBranch] * trunk;
    const float branched = ring[bounds[kSideBranch + 1]] - direct;
    ring[bounds[kSideBranch]] = direct + earlyTrunk;
    const float side = allpasses(kSideBranch + 1, coefficients.size(), branched) * narrowing.next();
    return {middle - side, middle + side};
}

template <bool isReverse>
void NonLinearReverb::render(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        leftInput.push(block.inLeft[frame]);
        rightInput.push(block.inRight[frame]);
        ring.advance();
        const float delayed = leftInput[preDelayFrames] + rightInput[preDelayFrames];
        const Stereo shaped =
            isReverse ? swell(filterInput(kReverseInputGain * delayed)) : gate(filterInput(kGatedInputGain * delayed));
        const Stereo drySample(leftInput[dryDelayFrames], rightInput[dryDelayFrames]);
        if constexpr (isReverse) {
            // The right wet path alone is made louder, after its wet gain.
            const float dryGain = dry.next();
            const float wetGain = wet.next();
            block.outLeft[frame] = drySample.left() * dryGain + shaped.left() * wetGain;
            block.outRight[frame] = shaped.right() * wetGain * kReverseRightGain + drySample.right() * dryGain;
        } else {
            writeMix(block, frame, drySample, shaped);
        }
    }
}

void NonLinearReverb::processBlock(const StereoBlock& block) {
    if (canSkip(block))
        return;
    if (dry.takeChange())
        dryDelayFrames = delayFramesOf(kDryDelayType, kDryDelay);
    if (wet.takeChange())
        layOut();

    const float diffusion = kDiffusionSpan * getParameter(kDiffusion) + kLeastDiffusion;
    const auto table = reverse ? std::span<const Allpass>(kReverseAllpasses) : kGatedAllpasses;
    for (std::size_t segment = 0; segment < table.size(); ++segment)
        coefficients[segment] = table[segment].coefficient * diffusion;

    // In the reverse shape this ramp is the level of the sides, so it runs the other way.
    setWidth(getParameter(kWidth));
    if (reverse)
        narrowing.target = kMostSideLevel - 2.0f * kMostSideLevel * narrowing.target;
    beginOutputRamps(block.frames);

    if (reverse)
        render<true>(block);
    else
        render<false>(block);
    watchOutput(block);
}

} // namespace Nimb::T7M
