#include "effects-library/distortion/lofi/vinyl/VinylNoise.h"

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <utility>

namespace Nimb::T7M {
namespace {

bool isEndlessRelease(float value) {
    return value > 0.99f;
}

const kvParameterTypeExpWithEndText kReleaseType(0.01f, 10.0f, "s", nullptr,
                                                 {.text = "Inf", .contains = isEndlessRelease, .keepsUnit = true});

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "NoiseDepth", .name = "Vinyl Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "NoiseVary", .name = "Vinyl Vary", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "NoiseCrackleVol", .name = "Vinyl Crackles", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseClickVol", .name = "Vinyl Clicks", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseCrackleRate", .name = "Vinyl Rates", .type = &kvTypePercent, .defaultValue = 0.7f},
    {.id = "NoisePopsVol", .name = "Vinyl Pops", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseRumbleVol", .name = "Vinyl Rumble", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseWhiteNoise", .name = "Vinyl Noise", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseTone", .name = "Vinyl Tone", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "NoiseStereo", .name = "Vinyl Stereo", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "NoiseHumVol", .name = "Vinyl Hum", .type = &kvTypeLevel, .defaultValue = 0.5f},
    {.id = "NoiseEnvFollow", .name = "Vinyl Env", .type = &kvTypeBiPercent, .defaultValue = 0.7f},
    {.id = "NoiseRelease", .name = "Vinyl Release", .type = &kReleaseType, .defaultValue = 0.8f},
    {.id = "NoiseDepthOffset", .name = "Vinyl Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == VinylNoise::kParameterCount);
constexpr int kPrimaryParameters = 13;

constexpr float kTriggerThreshold = 0.008f;
constexpr float kRetriggerThreshold = 0.004f;
constexpr float kClickCutoffHz = 2500.0f;
constexpr float kMainsHz = 60.0f;
constexpr float kToneHz = 1500.0f;
constexpr float kToneQ = 0.2f;
/// How much of a routed pop reaches the rumble and the crackle.
constexpr float kRoutedPopShare = 0.25f;

/// The crackle's echo, a frame short of 90 ms behind it, within a 100 ms history.
constexpr double kCrackleHistorySeconds = 0.1;
constexpr double kCrackleEchoSeconds = 0.09;
/// How often the depth and tone, and the event rates, draw a new wander. In single precision: at 44.1 kHz the rate's
/// period is 15435 frames, where a product in double falls a frame short.
constexpr float kDepthDriftSeconds = 0.2f;
constexpr float kRateDriftSeconds = 0.35f;
/// The depth glides by keeping 0.9999 of the distance per frame at 48 kHz (about 0.2 s), the same time at any rate.
constexpr double kDepthGlideRetainedPerFrame = 0.9999;
constexpr double kReferenceRate = 48000.0;
/// A full-size click holds for 6 x 0.33 (about 2) frames at 48 kHz, as long at any rate; a smaller one for the square
/// of its size of that.
constexpr double kClickHoldReferenceFrames = 6.0;
constexpr double kClickHoldShare = 0.33;
constexpr float kHumLowCutHz = 400.0f;

/// The transient detector: the steady level's corner, the peak's fall (e^3.4 per second, about 33 ms), the
/// threshold's start (ten times the trigger level, relaxing to it at a corner of 0.5 Hz) and the channels' weights.
constexpr float kSteadyLevelHz = 50.0f;
constexpr float kPeakFallLogRate = 3.4f;
constexpr float kStartingThresholdScale = 10.0f;
constexpr float kThresholdRelaxHz = 0.5f;
constexpr float kLeftWeight = 3.0f;
/// The thresholds that the desensitise commands set, relaxing from there as at the start.
constexpr float kDesensitisedScale = 20.0f;
constexpr float kMoreDesensitisedScale = 50.0f;

/// The rumble's band, the crackle's top and the grain's smoothing.
constexpr float kRumbleTopHz = 70.0f;
constexpr float kRumbleLowCutHz = 20.0f;
constexpr float kCrackleTopHz = 500.0f;
constexpr float kLowpassQ = 0.7f;
constexpr float kGrainSmoothingHz = 8000.0f;
/// Each click rings at a resonance that its chance sets, between these; the resonance's gain and Q.
constexpr float kClickRingLowestHz = 500.0f;
constexpr float kClickRingSpanHz = 3000.0f;
constexpr float kClickRingQ = 2.0f;
constexpr float kClickRingGain = 2.0f;
/// A presence peak over the whole surface noise.
constexpr float kPresenceHz = 2500.0f;
constexpr float kPresenceDb = 7.0f;
constexpr float kPresenceQ = 0.15f;
/// The Tone position that leaves the shelves flat; per unit of Tone away from it, the decades of the amplitude of the
/// shelf on that side, which lifts by the square of its amplitude, and of the fall of both shelves' level, which holds
/// the loudness.
constexpr float kFlatTone = 0.5f;
constexpr float kToneTiltDecades = 1.2f;
constexpr float kToneLevelDecades = -0.6f;

/// Each source's level at full volume, on the square of its position.
constexpr float kCrackleLevel = 0.05f;
constexpr float kClickLevel = 2.5f;
constexpr float kPopLevel = 0.3f;
constexpr float kRumbleLevel = 8.0f;
constexpr float kHissLevel = 0.015f;
constexpr float kHumLevel = 1.2f;
/// The hum follows the surface's floor for this share and holds the rest.
constexpr float kHumFloorShare = 0.6f;
constexpr float kHumSteadyShare = 0.4f;
/// The noise is added at twice its level, times the envelope's gain.
constexpr float kNoiseLevel = 2.0f;

/// How far Vary lets the depth, the tone and the rates wander.
constexpr float kDepthVary = 0.3f;
constexpr float kToneVary = 0.05f;
constexpr float kRateVary = 0.6f;
/// Below this rate no events happen; below the second the clicks all share one cutoff.
constexpr float kLeastEventRate = 0.005f;
constexpr float kLeastSpreadRate = 0.01f;
constexpr float kClickCutoffSpread = 0.22f;
/// The faster the events, the smaller the clicks, the likelier a crackle and the closer the pops.
constexpr float kClickShrinkPerRate = 0.6f;
constexpr float kCracklePerRate = 0.097f;
constexpr float kLeastCrackle = 0.003f;
constexpr float kLongestPopSeconds = 0.8f;
constexpr float kPopSecondsPerRate = 0.5f;

} // namespace

void VinylNoise::TransientDetector::prepare(float sampleRate) {
    *this = {};
    steadyCoefficient = onePoleCoefficient(kSteadyLevelHz / sampleRate);
    peakFallCoefficient = coefficientForLogRate(kPeakFallLogRate, sampleRate);
    thresholdScale = {.target = 1.0f, .current = kStartingThresholdScale};
    relaxCoefficient = onePoleCoefficient(kThresholdRelaxHz / sampleRate);
}

inline void VinylNoise::TransientDetector::process(Stereo input) {
    // The channels weigh differently. Presets owe their response to that.
    const float level = kLeftWeight * std::abs(input.left()) + std::abs(input.right()) + kAntiDenormal;
    // The peak takes a rise as it is and falls towards the level.
    float rise = steadyLevel.highpass(level, steadyCoefficient);
    if (!(rise > peak))
        rise = peak + (rise - peak) * peakFallCoefficient;
    peak = rise;
    envelope.lowpass(peak, peakFallCoefficient);
    const float threshold = isTriggered ? kRetriggerThreshold : kTriggerThreshold;
    isTriggered = envelope.low > threshold * thresholdScale.glide(relaxCoefficient);
}

inline float VinylNoise::Hum::next() {
    const float triangle = phase > 0.5f ? 3.0f - 4.0f * phase : 4.0f * phase - 1.0f;
    phase += phaseStep;
    if (phase > 1.0f)
        phase -= 1.0f;
    return lowCut.highpass(triangle, lowCutCoefficient);
}

VinylNoise::VinylNoise(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void VinylNoise::prepare() {
    crackleHistory.resize(static_cast<int>(kCrackleHistorySeconds * sampleRate));
    crackleEchoAge = static_cast<int>(kCrackleEchoSeconds * sampleRate) - 1;
    depthDrift.startFrames(static_cast<int>(kDepthDriftSeconds * sampleRate));
    rateDrift.startFrames(static_cast<int>(kRateDriftSeconds * sampleRate));
    depthGlide = static_cast<float>(
        1.0 - std::pow(std::pow(kDepthGlideRetainedPerFrame, kReferenceRate), 1.0 / static_cast<double>(sampleRate)));
    fullClickFrames = static_cast<int>(sampleRate / kReferenceRate * kClickHoldReferenceFrames * kClickHoldShare);
    clickHoldFrames = 0;
    pops.prepare(sampleRate);
    hum = {.phaseStep = kMainsHz / sampleRate, .lowCutCoefficient = onePoleCoefficientOverRate(kHumLowCutHz)};
    detector.prepare(sampleRate);
    gate = 0.0f;
    prepareFilters();

    reapplyParameters();
    depth.snap();
    clicks.reset(depth.target);
}

void VinylNoise::prepareFilters() {
    rumbleLowpass.setLowpass(kRumbleTopHz, kLowpassQ, 1.0f, sampleRate, true);
    rumbleLowCut = {};
    rumbleLowCutCoefficient = onePoleCoefficientOverRate(kRumbleLowCutHz);
    crackleLowpass.setLowpass(kCrackleTopHz, kLowpassQ, 1.0f, sampleRate, true);
    grainSmoother = clickSmoother = {};
    grainCoefficient = std::min(onePoleCoefficientOverRate(kGrainSmoothingHz), kLargestUnityGainOnePole);
    clickCoefficient = std::min(onePoleCoefficientOverRate(kClickCutoffHz), kLargestUnityGainOnePole);
    clickResonator.setPeak(kClickCutoffHz, kClickRingGain, kClickRingQ, 1.0f, sampleRate, true);
    presence.setPeak(kPresenceHz, decibelsToLevel(kPresenceDb), kPresenceQ, 1.0f, sampleRate, true);
    tuneTone(kFlatTone, true);
}

void VinylNoise::applyParameter(int index, float value) {
    const float square = value * value;
    switch (index) {
    case kDepth:
        depthSetting = value * getParameter(kDepthOffset);
        depth.target = depthSetting * depthSetting;
        depthChanged = true;
        break;
    case kVary:
        varyAmount = value;
        break;
    case kCrackles:
        crackleGain = kCrackleLevel * square;
        break;
    case kClicks:
        clickGain = kClickLevel * square;
        break;
    case kPops:
        popGain = kPopLevel * square;
        break;
    case kRumble:
        rumbleGain = kRumbleLevel * square;
        break;
    case kHiss:
        hissGain = kHissLevel * square;
        break;
    case kStereo:
        stereo = value;
        break;
    case kHum:
        humGain = kHumLevel * square;
        break;
    case kEnvelopeFollow: {
        // 1 - (1 - a)^2 following, (1 + a)^2 - 1 ducking: each side eases into its end.
        const float amount = 2.0f * value - 1.0f;
        followAmount =
            amount > 0.0f ? 1.0f - (1.0f - amount) * (1.0f - amount) : (amount + 1.0f) * (amount + 1.0f) - 1.0f;
        break;
    }
    case kRelease:
        releaseFactor = isEndlessRelease(value) ? 1.0f : noiseReleaseFactor(value, sampleRate);
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    }
}

bool VinylNoise::handleCommand(int code, const void*, int) {
    if (code != kDesensitiseCommand && code != kDesensitiseMoreCommand)
        return false;
    detector.thresholdScale.current = code == kDesensitiseCommand ? kDesensitisedScale : kMoreDesensitisedScale;
    return true;
}

void VinylNoise::tuneTone(float balance, bool loadNow) {
    // Powers of ten of the offset from flat: at its end of the range a shelf's amplitude is 10^0.6, so that it lifts
    // its own side by 1.2 decades (24 dB), and both are lowered by 0.3 decades (6 dB).
    const float offset = balance - kFlatTone;
    const float highAmplitude = balance > kFlatTone ? std::pow(10.0f, kToneTiltDecades * offset) : 1.0f;
    const float lowAmplitude = balance < kFlatTone ? std::pow(10.0f, kToneTiltDecades * (kFlatTone - balance)) : 1.0f;
    const float gain = std::pow(10.0f, kToneLevelDecades * std::abs(offset));
    lowShelf.setLowShelf(kToneHz, lowAmplitude, kToneQ, gain, sampleRate, loadNow);
    highShelf.setHighShelf(kToneHz, highAmplitude, kToneQ, gain, sampleRate, loadNow);
}

void VinylNoise::driftDepthAndTone() {
    const float amount = drawAround(depthSetting, kDepthVary * varyAmount);
    depth.target = blend(depth.target, amount * amount, 0.5f);
    tuneTone(drawAround(getParameter(kTone), kToneVary * varyAmount), false);
}

void VinylNoise::driftRate() {
    const float rate = drawAround(getParameter(kRate), kRateVary * varyAmount);
    hasEvents = rate > kLeastEventRate;
    clicks.setDensity(rate, sampleRate);
    clickCutoffSpread = rate < kLeastSpreadRate ? 0.0f : kClickCutoffSpread;
    clickRateScale = 1.0f - kClickShrinkPerRate * rate;
    crackleProbability = kCracklePerRate * rate + kLeastCrackle;
    popIntervalSeconds = kLongestPopSeconds - kPopSecondsPerRate * rate;
}

inline float VinylNoise::nextLevel() {
    depth.glide(depthGlide);
    if (detector.isTriggered) {
        gate = 1.0f;
        clicks.holdFloorUp(depth.current);
    } else {
        gate *= releaseFactor;
    }
    return depth.current * gate;
}

inline float VinylNoise::followGain() const {
    const float envelope = std::min(detector.envelope.low, 1.0f);
    return followAmount > 0.0f ? followAmount * envelope + (1.0f - followAmount) : 1.0f + followAmount * envelope;
}

inline float VinylNoise::nextRumble(float noise) {
    const float source = (pops.routed() * kRoutedPopShare + noise) * clicks.floorLevel();
    return rumbleLowCut.highpass(rumbleLowpass.process(source) * rumbleGain, rumbleLowCutCoefficient);
}

inline Stereo VinylNoise::nextCrackle(float chance, float noise) {
    const float source = (pops.routed() * kRoutedPopShare + noise) * clicks.floorLevel();
    const float direct = crackleLowpass.process(source);
    crackleHistory.push(direct);
    if (!hasEvents || chance >= crackleProbability)
        return kAntiDenormal;
    // The echo in both channels, the direct crackle in opposite polarity: the right side is the left less twice the
    // direct part.
    const float scale = chance * kCrackleScale / crackleProbability;
    const float left = crackleGain * direct * scale + crackleGain * crackleHistory[crackleEchoAge] * scale;
    return {left, left - 2.0f * crackleGain * direct * scale};
}

inline Stereo VinylNoise::nextClick(float chance, float level) {
    if (!hasEvents)
        return 0.0f;
    if (clicks.isDue()) {
        clickCoefficient = std::min(onePoleCoefficientOverRate(blend(1.0f, chance, clickCutoffSpread) * kClickCutoffHz),
                                    kLargestUnityGainOnePole);
        clickResonator.setPeak(kClickRingLowestHz + kClickRingSpanHz * chance, kClickRingGain, kClickRingQ, 1.0f,
                               sampleRate, true);
        const float size = clicks.start(chance, level) * level * blockClickGain;
        heldClick = ClickScheduler::drawPanning() * size;
        clickHoldFrames = static_cast<int>(size * size * static_cast<float>(fullClickFrames));
        return heldClick;
    }
    if (clickHoldFrames == 0)
        return 0.0f;
    --clickHoldFrames;
    return heldClick;
}

[[gnu::always_inline]] inline Stereo VinylNoise::nextNoise(float level) {
    // The frame's draws come in a fixed order, which a pop's fresh chance follows.
    float chance = kvRandom::unipolar();
    const float rumbleNoise = kvRandom::bipolar();
    const float crackleNoise = kvRandom::bipolar();
    if (pops.isDue() && hasEvents)
        pops.start(chance, popGain, level, popIntervalSeconds, sampleRate);
    pops.decayOneFrame();

    const float rumble = nextRumble(rumbleNoise);
    const Stereo hiss = Stereo{kvRandom::bipolar(), kvRandom::bipolar()} * level * clicks.floorLevel() * hissGain;
    const Stereo grain = grainSmoother.lowpass(nextCrackle(chance, crackleNoise) + hiss, grainCoefficient);
    const Stereo click = filterFrame(clickResonator, nextClick(chance, level));
    const Stereo surface = filterFrame(presence, click * kvRandom::unipolar() + grain + pops.direct());
    const float mains = (clicks.floorLevel() * kHumFloorShare + kHumSteadyShare) * level * humGain * hum.next();
    const Stereo noise = clickSmoother.lowpass(surface, clickCoefficient) + rumble + mains;
    return filterFrame(highShelf, filterFrame(lowShelf, noise));
}

void VinylNoise::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;

    clicks.beginBlock(hasEvents && std::exchange(depthChanged, false), depth.current);
    blockClickGain = clickGain * clickRateScale;
    for (int frame = 0; frame < block.frames; ++frame) {
        if (depthDrift.fires())
            driftDepthAndTone();
        if (rateDrift.fires())
            driftRate();

        const Stereo input = inputFrame(block, frame) + kAntiDenormal;
        detector.process(input);
        const Stereo noise = withWidth(nextNoise(nextLevel()), stereo);
        setOutputFrame(block, frame, input + noise * (kNoiseLevel * followGain()));
    }
}

} // namespace Nimb::T7M
