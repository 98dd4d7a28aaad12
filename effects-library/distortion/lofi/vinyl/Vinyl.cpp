/*
 * Mixes the dry input with a distorted copy of its highs and with record noise that a gate
 * controls. For each frame processBlock() has followInput() open, hold or release the gate,
 * distorts the highs, then has nextNoise() advance the hiss, pops, crackle and clicks. gateLevel
 * ties these together: followInput() writes it, new pops and clicks start at it, and
 * processBlock() consults it before skipping a block.
 */
#include "effects-library/distortion/lofi/vinyl/Vinyl.h"

#include "effects-library/distortion/lofi/vinyl/Tracing.h"
#include "effects-library/framework/SharedTypes.h"

#include <utility>

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kFreqType(50.0f, 5000.0f, "Hz");
const kvParameterTypeExp kToneType(3500.0f, 14000.0f, "Hz");
const kvParameterTypeExp kTimeType(0.01f, 10.0f, "s");

// The rows keep the order of Vinyl::Parameter, whose values index them; the assertion below
// compares only the counts.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Drive", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Freq", .type = &kFreqType, .defaultValue = 0.5f},
    {.id = "Reso", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Saturation", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Wide", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "Noise", .name = "Noise Level", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Density", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Tone", .type = &kToneType, .defaultValue = 1.0f},
    {.id = "Pops", .type = &kvTypePercent, .defaultValue = 0.33f},
    {.id = "Hold", .type = &kTimeType, .defaultValue = 0.334f},
    {.id = "Release", .type = &kTimeType, .defaultValue = 0.667f},
};
static_assert(std::size(kParameters) == Vinyl::kParameterCount);

constexpr float kGateThreshold = 0.003f;
constexpr float kInaudibleGateLevel = 1e-4f;
constexpr float kHissRadiansPerSecond = 500.0f;
constexpr float kPopIntervalSeconds = 1.0f;
constexpr float kQuickReleasePerSecond = 7.3f;

/// Reso takes up to 70% of the drive filter's damping away, and 30% of its gain to make up for the peak.
constexpr float kResonanceDampingCut = 0.7f;
constexpr float kResonanceGainCut = 0.3f;
/// The gain into the tracing distortion at full Drive.
constexpr float kMostDriveGain = 16.0f;
/// Above half, the noise level rises ten times as steeply from the quarter that it reaches there.
constexpr float kLoudNoiseCurve = 10.0f;
constexpr float kHalfNoiseLevel = 0.25f;
/// The chance of a crackle in a frame, 1% to 8% with Density.
constexpr float kLeastCrackleChance = 0.01f;
constexpr float kCrackleChanceSpan = 0.07f;
/// A brighter Tone damps the clicks more and spreads their brightness wider.
constexpr float kLeastClickDamping = 0.35f;
constexpr float kClickDampingSpan = 0.35f;
constexpr float kLeastClickSpread = 0.16f;
constexpr float kClickSpreadSpan = 0.5f;

} // namespace

Vinyl::Vinyl(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Vinyl::prepare() {
    driveFilter = clickFilter = {};
    hissFilter = {};
    hissCoefficient = kHissRadiansPerSecond / sampleRate;
    reapplyParameters();
    gateLevel = 0.0f;
    // Follows reapplyParameters(), which sets holdFrames. A hold that is already spent keeps the
    // gate at 0 until the input first passes the threshold.
    framesHeld = holdFrames;
    clicks.reset(openGateLevel);
    pops.prepare(sampleRate);
}

void Vinyl::applyParameter(int index, float value) {
    switch (index) {
    case kDrive:
    case kReso:
        // Reso enters both values, so a change of either parameter recomputes both. Full Drive at
        // Reso 0.5 gives a damping of 0.65 and a gain of 0.85 x 16 = 13.6.
        driveDamping = 1.0f - kResonanceDampingCut * getParameter(kReso);
        driveGain = (1.0f - kResonanceGainCut * getParameter(kReso)) * kMostDriveGain *
                    (getParameter(kDrive) * getParameter(kDrive));
        break;
    case kFreq:
        // The cap acts at low sample rates: 5000 Hz gives 0.71 at 44.1 kHz, but 1.42 at 22.05 kHz.
        driveCoefficient = std::min(Fendrel::Dsp::kTwoPi * kFreqType.toPlain(value) / sampleRate, 1.0f);
        break;
    case kSaturation:
        hardness = 1.0f - value * value;
        break;
    case kWide:
        // With the right side inverted, the distortion of equal channels cancels in a mono sum.
        drivePolarity = {1.0f, value < 0.5f ? 1.0f : -1.0f};
        break;
    case kNoise:
        // Both curves give 0.25 at 0.5, so the level does not jump there; the top is 10 x 0.25 +
        // 0.25 = 2.75.
        openGateLevel =
            value < 0.5f ? value * value : kLoudNoiseCurve * ((value - 0.5f) * (value - 0.5f)) + kHalfNoiseLevel;
        settingChanged = true;
        break;
    case kDensity:
        clicks.setDensity(value, sampleRate);
        crackleProbability = kCrackleChanceSpan * value + kLeastCrackleChance;
        break;
    case kTone: {
        const float frequency = kToneType.toPlain(value) / sampleRate;
        brightestClickCoefficient = (6.7f - 8.0f * frequency) * frequency;
        clickDamping = kClickDampingSpan * value + kLeastClickDamping;
        clickSpread = kClickSpreadSpan * value + kLeastClickSpread;
        settingChanged = true;
        break;
    }
    case kPops:
        popGain = value * value;
        break;
    case kHold:
        holdFrames = static_cast<int>(kTimeType.toPlain(value) * sampleRate);
        break;
    case kRelease:
        releaseFactor = noiseReleaseFactor(value, sampleRate);
        break;
    }
}

bool Vinyl::handleCommand(int code, const void*, int) {
    if (code != kTameTailCommand)
        return false;
    // Only the derived values change, so applying Hold or Release again brings the longer times
    // back. The quick release falls by about 63 dB per second.
    holdFrames = std::min(holdFrames, static_cast<int>(sampleRate));
    if (getParameter(kRelease) > 0.5f)
        releaseFactor = std::exp(-kQuickReleasePerSecond / sampleRate);
    return true;
}

inline void Vinyl::followInput(Stereo input) {
    // The sum of the channels is compared, so 0.002 in both opens the gate. A loud frame opens it
    // at once and restarts the hold; the level decays only after holdFrames quiet frames.
    if (std::abs(input.left() + input.right()) > kGateThreshold) {
        gateLevel = openGateLevel;
        framesHeld = 0;
        clicks.holdFloorUp(gateLevel);
    } else if (framesHeld < holdFrames) {
        ++framesHeld;
    } else {
        gateLevel *= releaseFactor;
    }
}

// Returns the hiss alone. Pops, crackle and clicks go into clickFilter, whose low output the
// caller reads afterwards.
inline Stereo Vinyl::nextNoise() {
    float chance = kvRandom::unipolar();
    if (pops.isDue())
        pops.start(chance, popGain, gateLevel, kPopIntervalSeconds, sampleRate);
    pops.decayOneFrame();
    const float hissInput = (pops.routed() + (chance - 0.5f)) * clicks.floorLevel() + kAntiDenormal;
    hissFilter.band += hissCoefficient * (hissInput - hissFilter.band - hissFilter.low);
    hissFilter.low += hissCoefficient * hissFilter.band;

    Stereo spike = kAntiDenormal;
    // At Density 0.5 the probability is 0.045, so a chance of 0.015 scales the hiss by -0.03 x
    // kCrackleScale: the lower the chance, the stronger the crackle.
    if (chance < crackleProbability) {
        const Stereo hiss(hissFilter.low + hissFilter.band, hissFilter.low - hissFilter.band);
        spike = hiss * ((chance - crackleProbability) * kCrackleScale);
    }
    if (clicks.isDue()) {
        clickCoefficient = blend(1.0f, chance, clickSpread) * brightestClickCoefficient;
        const float square = clicks.start(chance, gateLevel);
        // Assigned, not added: a click replaces a crackle that falls in the same frame.
        spike = ClickScheduler::drawPanning() * square * gateLevel;
    }
    const Stereo pushed = pops.direct() + spike;
    clickFilter.band += (pushed - clickFilter.band * clickDamping - clickFilter.low) * clickCoefficient;
    clickFilter.low += clickCoefficient * clickFilter.band;
    return hissFilter.low;
}

void Vinyl::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block, gateLevel >= kInaudibleGateLevel))
        return;

    // The exchange passes a change on once. It comes after the early return, so a skipped block
    // leaves the flag set for the next one.
    clicks.beginBlock(std::exchange(settingChanged, false), gateLevel);
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input = inputFrame(block, frame) + kAntiDenormal;
        followInput(input);
        // Reads both states as the previous frame left them, so it has to precede their updates.
        const Stereo highs = input - driveDamping * driveFilter.band - driveFilter.low;
        driveFilter.band += driveCoefficient * highs;
        driveFilter.low += driveCoefficient * driveFilter.band;
        const Stereo distortion = tracingDistortion(highs, hardness) * driveGain;
        // Kept out of the sum below, where the order of evaluation is unspecified: clickFilter.low
        // must be read after this call has updated it.
        const Stereo hiss = nextNoise();
        setOutputFrame(block, frame, input + distortion * drivePolarity + hiss + clickFilter.low);
    }
}

} // namespace Nimb::T7M
