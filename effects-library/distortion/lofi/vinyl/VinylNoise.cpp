#include "effects-library/distortion/lofi/vinyl/VinylNoise.h"

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/framework/SharedTypes.h"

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

} // namespace

void VinylNoise::TransientDetector::prepare(float inverseSampleRate) {
    *this = {};
    steadyCoefficient = onePoleCoefficient(50.0f * inverseSampleRate);
    peak.fallCoefficient = coefficientForLogRate(3.4f, inverseSampleRate);
    thresholdScale = {.target = 1.0f, .current = 10.0f};
    relaxCoefficient = onePoleCoefficient(0.5f * inverseSampleRate);
}

inline void VinylNoise::TransientDetector::process(Stereo input) {
    // The channels weigh differently. Presets owe their response to that.
    const float level = 3.0f * std::abs(input.left()) + std::abs(input.right()) + kAntiDenormal;
    envelope.lowpass(peak.process(steadyLevel.highpass(level, steadyCoefficient)), peak.fallCoefficient);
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
    crackleHistory.resize(static_cast<int>(0.1 * sampleRate));
    crackleEchoAge = static_cast<int>(0.09 * sampleRate) - 1;
    depthDrift.start(0.2, sampleRate);
    rateDrift.start(0.35, sampleRate);
    depthGlide = static_cast<float>(1.0 - std::pow(0.9999, 48000.0 / sampleRate));
    fullClickFrames = static_cast<int>(sampleRate / 48000.0 * 6.0 * 0.33);
    clickHoldFrames = 0;
    pops.prepare(sampleRate);
    hum = {.phaseStep = kMainsHz * inverseSampleRate, .lowCutCoefficient = onePoleCoefficientAt(400.0f)};
    detector.prepare(inverseSampleRate);
    gate = 0.0f;
    prepareFilters();

    reapplyParameters();
    depth.snap();
    clicks.reset(depth.target);
}

void VinylNoise::prepareFilters() {
    rumbleLowpass.setLowpass(70.0f, 0.7f, 1.0f, sampleRate, true);
    rumbleLowCut = {};
    rumbleLowCutCoefficient = onePoleCoefficientAt(20.0f);
    crackleLowpass.setLowpass(500.0f, 0.7f, 1.0f, sampleRate, true);
    grainSmoother = clickSmoother = {};
    grainCoefficient = onePoleCoefficientAt(8000.0f);
    clickCoefficient = onePoleCoefficientAt(kClickCutoffHz);
    clickResonator.setPeak(kClickCutoffHz, 2.0f, 2.0f, 1.0f, sampleRate, true);
    presence.setPeak(2500.0f, decibelsToLevel(7.0f), 0.15f, 1.0f, sampleRate, true);
    tuneTone(0.5f, true);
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
        crackleGain = 0.05f * square;
        break;
    case kClicks:
        clickGain = 2.5f * square;
        break;
    case kPops:
        popGain = 0.3f * square;
        break;
    case kRumble:
        rumbleGain = 8.0f * square;
        break;
    case kHiss:
        hissGain = 0.015f * square;
        break;
    case kStereo:
        stereo = value;
        break;
    case kHum:
        humGain = 1.2f * square;
        break;
    case kEnvelopeFollow: {
        const float amount = 2.0f * value - 1.0f;
        followAmount = amount * (2.0f - std::abs(amount));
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
    detector.thresholdScale.current = code == kDesensitiseCommand ? 20.0f : 50.0f;
    return true;
}

void VinylNoise::tuneTone(float balance, bool loadNow) {
    const float tiltDb = 24.0f * (balance - 0.5f);
    const float gain = decibelsToLevel(-0.5f * std::abs(tiltDb));
    lowShelf.setLowShelf(kToneHz, decibelsToLevel(std::max(-tiltDb, 0.0f)), kToneQ, gain, sampleRate, loadNow);
    highShelf.setHighShelf(kToneHz, decibelsToLevel(std::max(tiltDb, 0.0f)), kToneQ, gain, sampleRate, loadNow);
}

void VinylNoise::driftDepthAndTone() {
    const float amount = drawAround(depthSetting, 0.3f * varyAmount);
    depth.target = blend(depth.target, amount * amount, 0.5f);
    tuneTone(drawAround(getParameter(kTone), 0.05f * varyAmount), false);
}

void VinylNoise::driftRate() {
    const float rate = drawAround(getParameter(kRate), 0.6f * varyAmount);
    hasEvents = rate > 0.005f;
    clicks.setDensity(rate, sampleRate);
    clickCutoffSpread = rate < 0.01f ? 0.0f : 0.22f;
    clickRateScale = 1.0f - 0.6f * rate;
    crackleProbability = 0.097f * rate + 0.003f;
    popIntervalSeconds = 0.8f - 0.5f * rate;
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
    return followAmount > 0.0f ? blend(1.0f, envelope, followAmount) : 1.0f + followAmount * envelope;
}

inline float VinylNoise::nextRumble() {
    const float source = (pops.routed() * kRoutedPopShare + kvRandom::bipolar()) * clicks.floorLevel();
    return rumbleLowCut.highpass(rumbleLowpass.process(source) * rumbleGain, rumbleLowCutCoefficient);
}

inline Stereo VinylNoise::nextCrackle(float chance) {
    const float source = (pops.routed() * kRoutedPopShare + kvRandom::bipolar()) * clicks.floorLevel();
    const float direct = crackleLowpass.process(source);
    crackleHistory.push(direct);
    if (!hasEvents || chance >= crackleProbability)
        return kAntiDenormal;
    const float gain = crackleGain * chance * kCrackleScale / crackleProbability;
    return (Stereo(direct, -direct) + crackleHistory[crackleEchoAge]) * gain;
}

inline Stereo VinylNoise::nextClick(float chance, float level) {
    if (!hasEvents)
        return 0.0f;
    if (clicks.isDue()) {
        clickCoefficient = onePoleCoefficientAt(blend(1.0f, chance, clickCutoffSpread) * kClickCutoffHz);
        clickResonator.setPeak(500.0f + 3000.0f * chance, 2.0f, 2.0f, 1.0f, sampleRate, true);
        const float size = clicks.start(chance, level) * blockClickGain;
        heldClick = ClickScheduler::drawPanning() * size;
        clickHoldFrames = static_cast<int>(size * size * static_cast<float>(fullClickFrames));
        return heldClick;
    }
    if (clickHoldFrames == 0)
        return 0.0f;
    --clickHoldFrames;
    return heldClick;
}

inline Stereo VinylNoise::nextNoise(float level) {
    float chance = kvRandom::unipolar();
    if (pops.isDue() && hasEvents)
        pops.start(chance, popGain * level, popIntervalSeconds, sampleRate);
    pops.decayOneFrame();

    const float rumble = nextRumble();
    const Stereo hiss = Stereo{kvRandom::bipolar(), kvRandom::bipolar()} * (level * clicks.floorLevel() * hissGain);
    const Stereo grain = grainSmoother.lowpass(nextCrackle(chance) + hiss, grainCoefficient);
    const Stereo click = filterFrame(clickResonator, nextClick(chance, level));
    const Stereo surface = filterFrame(presence, click * kvRandom::unipolar() + grain + pops.direct());
    const float mains = hum.next() * (clicks.floorLevel() * 0.6f + 0.4f) * level * humGain;
    const Stereo noise = clickSmoother.lowpass(surface, clickCoefficient) + (rumble + mains);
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
        setOutputFrame(block, frame, input + noise * (2.0f * followGain()));
    }
}

} // namespace Nimb::T7M
