#include "effects-library/distortion/drives/FuzzWah.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;
using Fendrel::Dsp::Stereo;

const kvParameterTypeString kOrderType("Fuzz>Wah|Wah>Fuzz");
const kvParameterTypeFloat kDriveType(0.0f, 40.0f, "dB", "%.0f");
const kvParameterTypeExp kToneType(1000.0f, 10000.0f, "Hz");
const kvParameterTypeExp kFrequencyType(50.0f, 4000.0f, "Hz");
const kvParameterTypeString kFilterModeType("Lowpass|Bandpass|Highpass");
const kvParameterTypeString kModModeType("LFO|Env");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Order", .type = &kOrderType},
    {.id = "Fuzz", .type = &kvTypeOnOff},
    {.id = "FuzzMix", .name = "Fuzz Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Drive", .type = &kDriveType, .defaultValue = 0.5f},
    {.id = "Tone", .type = &kToneType, .defaultValue = 0.5f},
    {.id = "Output", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "Wah", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "WahMix", .name = "Wah Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Pedal", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "MinFreq", .name = "Min Freq", .type = &kFrequencyType, .defaultValue = 0.49f},
    {.id = "MaxFreq", .name = "Max Freq", .type = &kFrequencyType, .defaultValue = 0.85f},
    {.id = "MinReso", .name = "Min Reso", .type = &kvTypePercent, .defaultValue = 0.55f},
    {.id = "MaxReso", .name = "Max Reso", .type = &kvTypePercent, .defaultValue = 0.33f},
    {.id = "FilterMode", .name = "Filter Mode", .type = &kFilterModeType, .defaultValue = 0.5f},
    {.id = "ModMode", .name = "Mod Mode", .type = &kModModeType},
    {.id = "ModRate", .name = "Rate", .type = &kvTypeLfoDivision, .defaultValue = 0.75f, .dynamicType = true},
    {.id = "ModDepth", .name = "Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == FuzzWah::kParameterCount);

constexpr int kTickFrames = 32;
constexpr float kGlidesPerSecond = 40.0f;

/// The band-pass voicing's gain table spans the frequency range in ten equal steps.
constexpr float kBandGainSteps = 10.0f;
/// Damping falls with the cube of what the resonance leaves, from 1 down to this floor, which keeps the filter stable.
constexpr float kLeastDamping = 0.05f;
constexpr float kDampingSpan = 0.95f;

/// Below this peak the level takes an extra fall in the tick. The peak, ten times over, leads the level.
constexpr float kSilentPeak = 0.001f;
constexpr float kEnvelopePeakGain = 10.0f;
/// Each tick starts the treble peak over from a little above zero.
constexpr float kRestingPeak = 1e-6f;

/// Drive runs as e^(4.6 v^2) - 1.5 (4.6 is close to ln 100), from -0.5 to about 98.
constexpr float kDriveLogSpan = 4.6f;
constexpr float kDriveOffset = 1.5f;
/// The clipper's bias: an eighth below zero up to a Drive position of 0.71, then rising to 0 at full.
constexpr float kBiasScale = 0.25f;
/// Depth reaches 1.5 pedal widths each way, on the square of its distance from the centre.
constexpr float kModDepthScale = 6.0f;
/// Bends the coefficient below 2 pi f as the frequency rises, towards the lower one that high frequencies need.
constexpr float kCoefficientWarp = 3.0f;

/// The envelope's release: log rates 2.5 to 5.5 over the square of Rate.
constexpr float kSlowestReleaseLogRate = 2.5f;
constexpr float kReleaseLogRateSpan = 3.0f;
/// In envelope mode the sweep's smoothing runs 2 to 32 frames' worth, faster with Rate.
constexpr float kLeastEnvelopeSmoothing = 2.0f;
constexpr float kEnvelopeSmoothingSpan = 30.0f;
/// Where the sweep stands on the beat, in the LFO's phase of 0 to 2: three tenths of a cycle in, rising.
constexpr double kLfoPhaseOnBeat = 0.6;

/// The rates of the wah's low cut: low in the low-pass voicing, higher in the others.
constexpr float kLowpassLowCutRate = 100.0f;
constexpr float kLowCutRate = 2000.0f;
/// The band-pass voicing carries its body at about -15 dB under the band itself.
constexpr float kBandpassBodyGain = 0.178f;

/// The rate of the fuzz's level follower and its DC trap.
constexpr float kFuzzSlowRate = 315.0f;
/// The treble that Drive adds before the clipper, above this rate.
constexpr float kFuzzEmphasisRate = 1250.0f;
/// 64/27: the cubic x - k x^3 turns flat at 0.375, the clipper's ceiling, where it gives 0.25.
constexpr float kFuzzCubic = 2.37037f;
/// The treble above this rate is what the envelope follows.
constexpr float kDetectorRate = 14000.0f;

/// The gain of the band-pass voicing at a normalised frequency.
float bandGainAt(float frequency) {
    constexpr float kGains[] = {0.34f, 0.3f, 0.29f, 0.25f, 0.25f, 0.34f, 0.53f, 0.94f, 1.14f, 1.32f, 1.32f, 1.32f};
    const float position = kBandGainSteps * clampUnit(frequency);
    const auto below = static_cast<int>(position);
    return blend(kGains[below], kGains[below + 1], position - static_cast<float>(below));
}

float dampingFor(float resonance) {
    const float rest = 1.0f - resonance;
    return kDampingSpan * (rest * rest * rest) + kLeastDamping;
}

} // namespace

void FuzzWah::Section::set(float switchValue, float mixValue) {
    on = kvTypeOnOff.toStep(switchValue) != 0;
    mix.target = on ? mixValue : 0.0f;
}

float FuzzWah::Envelope::tick(float release, float smoothWeight) {
    if (peak < kSilentPeak)
        level *= release;
    level = kEnvelopePeakGain * peak > level ? kEnvelopePeakGain * peak : level * release;
    smoothLevel = smoothLevel > level ? level : blend(level, smoothLevel, release);
    return level - smoothLevel * smoothWeight;
}

FuzzWah::FuzzWah(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void FuzzWah::prepare() {
    reapplyParameters();
    snapState();
    fuzzState = FuzzState();
    wahState = {};
    envelope = {};
    tickCountdown = 0;
    lfoPhase = 0.0f;
}

void FuzzWah::snapState() {
    fuzzState.envelope = {};
    envelope.peak = envelope.level = envelope.smoothLevel = 0.0f;
    snapRamps(mix, drive, bias, toneCoefficient, fuzzLevel, fuzz.mix, wah.mix);
    restOnPedal();
}

void FuzzWah::restOnPedal() {
    coefficient.low = roughCoefficient.low = minCoefficient * std::exp(pedal * logCoefficientRange);
    damping.low = blend(minDamping, maxDamping, pedal);
}

void FuzzWah::applyParameter(int index, float value) {
    const float squared = value * value;
    switch (index) {
    case kMix:
        mix.target = value;
        break;
    case kOrder:
        fuzzFirst = kOrderType.toStep(value) == 0;
        break;
    case kFuzz:
    case kFuzzMix:
        fuzz.set(getParameter(kFuzz), getParameter(kFuzzMix));
        break;
    case kDrive:
        drive.target = std::exp(kDriveLogSpan * squared) - kDriveOffset;
        bias.target = kBiasScale * std::max(squared, 0.5f) - kBiasScale;
        break;
    case kTone:
        toneCoefficient.target =
            std::min(onePoleCoefficientOverRate(kToneType.toPlain(value)), kLargestUnityGainOnePole);
        break;
    case kOutput:
        fuzzLevel.target = squared;
        break;
    case kWah:
    case kWahMix:
        wah.set(getParameter(kWah), getParameter(kWahMix));
        break;
    case kPedal:
        pedal = value;
        break;
    case kMinFreq:
    case kMaxFreq:
        applyFrequencyRange();
        break;
    case kMinReso:
        minDamping = dampingFor(value);
        break;
    case kMaxReso:
        maxDamping = dampingFor(value);
        break;
    case kFilterMode:
        voicing = static_cast<Voicing>(kFilterModeType.toStep(value));
        break;
    case kModMode:
        envelopeMode = kModModeType.toStep(value) != 0;
        setParameterType(kModRate,
                         envelopeMode ? static_cast<const kvParameterType&>(kvTypePercent) : kvTypeLfoDivision);
        [[fallthrough]];
    case kModRate:
        applyRate();
        break;
    case kModDepth:
        modDepth = std::abs(value - 0.5f) * (value - 0.5f) * kModDepthScale;
        break;
    }
}

void FuzzWah::applyFrequencyRange() {
    const auto coefficientOf = [this](Parameter parameter) {
        const float frequency = kFrequencyType.toPlain(getParameter(parameter)) / sampleRate;
        return 6.283f * frequency * (1.0f - kCoefficientWarp * (frequency * frequency));
    };
    minCoefficient = coefficientOf(kMinFreq);
    logCoefficientRange = std::log(coefficientOf(kMaxFreq) / minCoefficient);
}

void FuzzWah::applyRate() {
    const float rate = getParameter(kModRate);
    envelopeWeight = 1.0f - rate;
    envelopeRelease = std::exp(-std::exp(kReleaseLogRateSpan * (rate * rate) + kSlowestReleaseLogRate) / sampleRate);
    const float tickGlide = kGlidesPerSecond / sampleRate;
    modSmoothing = (envelopeMode ? kEnvelopeSmoothingSpan * rate + kLeastEnvelopeSmoothing : kTickFrames) * tickGlide;
    cyclesPerBeat = kvTypeLfoDivision.cyclesPerBeat(rate);
    cycleBeats = 1.0 / cyclesPerBeat;
    lfoIncrement = static_cast<float>(beatsPerSample() * (2 * kTickFrames) * cyclesPerBeat);
}

void FuzzWah::hostChanged(int /*flags*/, double /*value*/) {
    applyRate();
}

bool FuzzWah::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kSendSettingCommand)
        return false;
    setParameter(kModMode, 1.0f);
    return true;
}

// The LFO runs a little ahead of the beat, by about as much as the smoothing holds the filter back.
void FuzzWah::lockLfoToBeat() {
    constexpr double kLeadPhase = 0.05;
    // Before the song's start the position is taken up by whole cycles, one at a time. Each takes about a nanosecond,
    // so that from some four thousand cycles on the count alone would outlast a block of one frame at 192 kHz, and far
    // enough before the start it would never end: only there is the position first brought within a cycle.
    constexpr double kMostCyclesCounted = 4096.0;
    double beats = beatPosition();
    if (beats < -kMostCyclesCounted * cycleBeats)
        beats = std::fmod(beats, cycleBeats);
    while (beats < 0.0)
        beats += cycleBeats;
    lfoPhase = static_cast<float>((2.0 * std::fmod(beats, cycleBeats) + kLeadPhase) * cyclesPerBeat + kLfoPhaseOnBeat);
}

float FuzzWah::tickLfo() {
    lfoPhase += lfoIncrement;
    if (lfoPhase > 2.0f)
        lfoPhase = std::fmod(lfoPhase, 2.0f);
    const float triangle = lfoPhase > 1.0f ? 2.0f - lfoPhase : lfoPhase;
    return (6.0f - 4.0f * triangle) * (triangle * triangle) - 1.0f;
}

void FuzzWah::movePedal() {
    const float sweep = envelopeMode ? envelope.tick(envelopeRelease, envelopeWeight) : tickLfo();
    envelope.peak = kRestingPeak;
    const float position = clampUnit(pedal + sweep * modDepth);
    damping.lowpass(blend(minDamping, maxDamping, position), modSmoothing);
    roughCoefficient.lowpass(minCoefficient * std::exp(position * logCoefficientRange), modSmoothing);
    coefficient.lowpass(roughCoefficient.low, modSmoothing);

    if (voicing == Voicing::bandpass) {
        bandGain.target = bandGainAt(blend(getParameter(kMinFreq), getParameter(kMaxFreq), position));
        inputWeight = 2.0f * coefficient.low * coefficient.low;
    } else {
        bandGain.target = kAntiDenormal;
        inputWeight = voicing == Voicing::highpass ? 0.5f : 0.0f;
    }
    bandGain.step = (bandGain.target - bandGain.current) * (kGlidesPerSecond / sampleRate);
}

inline Stereo FuzzWah::processWah(Stereo input) {
    if (--tickCountdown < 0) {
        tickCountdown = kTickFrames;
        movePedal();
    }

    WahState& state = wahState;
    ChamberlinFilter<Stereo>& filter = state.filter;
    const Stereo high = state.previousInput + input - filter.low - damping.low * filter.band;
    filter.band += coefficient.low * high;
    filter.low += coefficient.low * filter.band + kAntiDenormal;
    const float lowCutRate = voicing == Voicing::lowpass ? kLowpassLowCutRate : kLowCutRate;
    const Stereo low = state.lowCut.highpass(state.filter.low, lowCutRate / sampleRate);
    const Stereo body =
        (voicing == Voicing::highpass ? high : low) * (voicing == Voicing::bandpass ? kBandpassBodyGain : 0.5f);
    const Stereo wet = bandGain.next() * state.filter.band + inputWeight * (state.previousInput - input) + body;
    state.previousInput = input;

    const Stereo output = blend(input, wet, wah.mix.current);
    wah.mix.next();
    return output;
}

inline Stereo FuzzWah::processFuzz(Stereo input) {
    FuzzState& state = fuzzState;
    const float slowCoefficient = kFuzzSlowRate / sampleRate;
    advanceRamps(bias, drive);

    const float sum = input.left() + input.right();
    float driven = sum + state.emphasis.highpass(sum, kFuzzEmphasisRate / sampleRate) * drive.current;
    if (const float level = state.envelope.lowpass(std::abs(driven), slowCoefficient); level > 1.0f)
        driven /= level;
    const float clipped = state.clipper.process(driven + bias.current) - bias.current;
    ChamberlinFilter<float>& tone = state.tone;
    tone.band += (clipped - tone.band - tone.low) * toneCoefficient.current;
    tone.low += tone.band * toneCoefficient.current;
    const float wet = state.dcTrap.highpass(tone.low - kFuzzCubic * (tone.low * tone.low * tone.low), slowCoefficient);

    const Stereo output = blend(input, Stereo(wet * fuzzLevel.current), fuzz.mix.current);
    advanceRamps(toneCoefficient, fuzzLevel, fuzz.mix);
    return output;
}

void FuzzWah::settleFuzz(bool wasActive) {
    if (!wasActive) {
        snapRamps(drive, fuzz.mix);
        fuzzState = FuzzState();
        return;
    }
    for (OnePoleState<float>* filter : {&fuzzState.envelope, &fuzzState.emphasis, &fuzzState.dcTrap})
        filter->flushResidue();
    if (std::abs(fuzzState.tone.band) + std::abs(fuzzState.tone.low) < kAntiDenormal)
        fuzzState.tone = {};
}

void FuzzWah::clearWah() {
    wahState = {};
    envelope = {};
    wah.mix.snap();
    bandGain.step = 0.0f;
    restOnPedal();
}

void FuzzWah::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        snapState();
        return;
    }

    lockLfoToBeat();
    beginRamps(mix, drive, bias, toneCoefficient, fuzzLevel, fuzz.mix, wah.mix);
    const bool fuzzActive = fuzz.isActive();
    const bool wahActive = wah.isActive();
    const float detectorCoefficient = kDetectorRate / sampleRate;
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo dry(block.inLeft[frame], block.inRight[frame]);
        ChamberlinFilter<float>& detector = envelope.highpass;
        const float treble = dry.left() + dry.right() - detector.band - detector.low + kAntiDenormal;
        envelope.peak = std::max(envelope.peak, treble);
        detector.band += treble * detectorCoefficient;
        detector.low += detector.band * detectorCoefficient;

        Stereo wet = dry;
        if (fuzzActive && fuzzFirst)
            wet = processFuzz(wet);
        if (wahActive)
            wet = processWah(wet);
        if (fuzzActive && !fuzzFirst)
            wet = processFuzz(wet);

        const Stereo output = blend(dry, wet, mix.current);
        mix.next();
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }

    settleFuzz(fuzzActive);
    if (!wahActive)
        clearWah();
}

} // namespace Nimb::T7M
