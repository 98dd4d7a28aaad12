#include "effects-library/pitch/spectral/Spectral.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/SharedTypes.h"
#include "effects-library/pitch/NoteMessage.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kFrequencyType(20.0f, 20000.0f, "Hz");
const kvParameterTypeFloat kLevelType(-100.0f, 0.0f, "dB", "%.1f");
const kvParameterTypeExp kTimeType(0.01f, 10.0f, "s");
const kvParameterTypeFloat kGainType(-24.0f, 24.0f, "dB", "%.1f");
constexpr double kCycleBeats[] = {4, 2, 4.0 / 3, 1, 2.0 / 3, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125, 1.0 / 12};
const kvParameterTypeDivision kCycleType("Bar|1/2|1/2T|1/4|1/4T|1/8|1/8T|1/16|1/16T|1/32|1/32T", kCycleBeats);

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "MinFreq", .name = "Min Freq", .type = &kFrequencyType, .defaultValue = 0.0f},
    {.id = "MaxFreq", .name = "Max Freq", .type = &kFrequencyType, .defaultValue = 1.0f},
    {.id = "MinLev", .name = "Min Level", .type = &kLevelType, .defaultValue = 0.0f},
    {.id = "MaxLev", .name = "Max Level", .type = &kLevelType, .defaultValue = 1.0f},
    {.id = "Attack", .type = &kTimeType, .defaultValue = 0.0f},
    {.id = "Release", .type = &kTimeType, .defaultValue = 0.0f},
    {.id = "Dissolve", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Rate", .type = &kTimeType, .defaultValue = 0.0f, .dynamicType = true},
    {.id = "Stereo", .name = "Stereo Delink", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "StereoLP", .name = "Stereo Delink LP", .type = &kFrequencyType, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Gain", .type = &kGainType, .defaultValue = 0.5f},
    {.id = "Harm", .name = "Harmonize", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "HarmOn", .name = "HarmonizeOn", .type = &kvTypeOnOff, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == Spectral::kParameterCount);

constexpr int kHopFrames = SpectralOverlapFFT::kFrameSize / SpectralOverlapFFT::kOverlap;
constexpr float kWetLevel = 0.5f;
/// A control below this is off.
constexpr float kLowestSetting = 0.01f;
/// About ln 1e10: the levels' 100 dB, as a ratio of powers.
constexpr float kLevelSpanLog = 23.0f;
/// The wet gain runs from 1/16 (about -24 dB) at the bottom to 16 (about +24 dB) at the top, on two parabolas that
/// meet near unity in the middle.
constexpr float kLeastWetGain = 0.0625f;
constexpr float kCutCurve = 3.9375f;
constexpr float kBoostCurve = 60.0f;
/// The harmonizer's threshold falls from 1e4 with the cube of what the control leaves; over its lowest tenth a further
/// threshold, up to 1e6 with the square of ten times the distance below that tenth, opens the filter all the way.
constexpr float kHarmonizeThresholdScale = 1e4f;
constexpr float kHarmonizeOpeningThreshold = 1e6f;
constexpr float kHarmonizeOpeningSpan = 10.0f;
constexpr float kHarmonizeOpensBelow = 0.1f;
/// About ln 100: Attack and Release take the share of its way that a bin's gain moves per hop from 1 to a hundredth.
constexpr float kSmoothingSpanLog = 4.6f;
/// About ln 1000: at full Dissolve a bin drops out at 999 of 1000 redraws.
constexpr float kDissolveSpanLog = 6.9f;
/// A free Rate takes the dissolve's redraws per hop from 1 down to e^-6.76, about 1/860.
constexpr float kRateSpanLog = 6.76f;

float powerThreshold(float value) {
    return value < kLowestSetting ? 0.0f : std::exp((value - 1.0f) * kLevelSpanLog);
}

float wetGainFor(float value) {
    const float boost = value - 0.5f;
    return boost >= 0.0f ? kBoostCurve * (boost * boost) + 1.0f : kCutCurve * (value * value) + kLeastWetGain;
}

} // namespace

float Spectral::harmonizeThresholdFor(float value) {
    const float rest = 1.0f - value;
    float threshold = kHarmonizeThresholdScale * (rest * rest * rest);
    if (value < kHarmonizeOpensBelow) {
        const float opening = kHarmonizeOpeningSpan * (kHarmonizeOpensBelow - value);
        threshold += kHarmonizeOpeningThreshold * (opening * opening);
    }
    return threshold;
}

float Spectral::rootOfNote(int note) {
    // An octave above the note: note 9 gives 27.5 Hz and note 69 880 Hz. In double, rounded once.
    constexpr double kRootOfNote9 = 27.5;
    constexpr double kSemitone = 1.0594630943592953;
    constexpr int kNoteOfRoot = 9;
    return static_cast<float>(kRootOfNote9 * std::pow(kSemitone, note - kNoteOfRoot));
}

inline float Spectral::Channel::process(float input, float dryGain, float wetGain) {
    dry.push(input);
    return dry[kFrameSize - 1] * dryGain + wet.process(input) * wetGain;
}

Spectral::Spectral(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
    kvNoise noise;
    for (std::size_t index = 0; index < kFrameSize; ++index) {
        left.randomPhases[index] = noise.bipolar() * kPi;
        right.randomPhases[index] = noise.bipolar() * kPi;
    }
    left.wet.phaseTable = left.randomPhases;
    right.wet.phaseTable = right.randomPhases;
}

void Spectral::prepare() {
    for (Channel* channel : {&left, &right}) {
        channel->wet.reset();
        channel->dry.resize(kFrameSize);
    }
    settings.root = placeOf(rootHz);
    reapplyParameters();
    snapRamps(mix, gain);
}

int Spectral::placeOfSetting(float value) const {
    return static_cast<int>(std::lround(placeOf(kFrequencyType.toPlain(value))));
}

void Spectral::applyParameter(int index, float value) {
    switch (index) {
    case kMinFreq:
        settings.bandLow = placeOfSetting(value);
        break;
    case kMaxFreq:
        settings.bandHigh = placeOfSetting(value);
        break;
    case kMinLevel:
        settings.minLevel = powerThreshold(value);
        break;
    case kMaxLevel:
        settings.maxLevel = powerThreshold(value);
        break;
    case kAttack:
        settings.attack = std::exp(-kSmoothingSpanLog * value);
        break;
    case kRelease:
        settings.release = std::exp(-kSmoothingSpanLog * value);
        break;
    case kDissolve:
        settings.dissolve = value < kLowestSetting ? 0.0f : 1.0f - std::exp(-kDissolveSpanLog * value);
        break;
    case kSync:
        if (sync != (value >= 0.5f)) {
            sync = !sync;
            setParameterType(kRate, typeForSync(sync, kCycleType, kTimeType));
            reapplyParameter(kRate);
        }
        break;
    case kRate:
        beatsPerCycle = static_cast<float>(kCycleType.beats(value));
        settings.dissolveRate =
            sync ? static_cast<float>(beatsPerSample()) * kHopFrames / beatsPerCycle : std::exp(-kRateSpanLog * value);
        break;
    case kStereo:
        left.wet.phaseAmount = right.wet.phaseAmount = value;
        break;
    case kStereoLowest:
        left.wet.phaseLowest = right.wet.phaseLowest = placeOfSetting(value);
        break;
    case kMix:
        mix.target = value * value;
        break;
    case kGain:
        gain.target = wetGainFor(value);
        break;
    case kHarmonize:
        settings.harmonizeThreshold = harmonizeThresholdFor(value);
        break;
    case kHarmonizeOn:
        settings.harmonizeOn = value > 0.5f;
        break;
    }
}

void Spectral::hostChanged(int /*flags*/, double /*value*/) {
    reapplyParameter(kRate);
}

bool Spectral::handleMidiMessage(const std::uint8_t* bytes) {
    const NoteMessage message(bytes);
    if (message.kind != NoteMessage::Kind::noteOn)
        return T7Effect::handleMidiMessage(bytes);
    rootHz = rootOfNote(message.note);
    settings.root = placeOf(rootHz);
    return true;
}

kvData Spectral::getData(int code) {
    return code == kLatencyQuery ? kvData::of(kFrameSize) : kvData{};
}

void Spectral::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;

    // The right channel's dissolve runs on at the same rate from its own start.
    if (sync)
        left.wet.ratePhase = cyclePhaseAt(beatPosition(), beatsPerCycle);
    beginRamps(mix, gain);
    for (int frame = 0; frame < block.frames; ++frame) {
        advanceRamps(mix, gain);
        const float dryGain = 1.0f - mix.current;
        const float wetGain = kWetLevel * gain.current * mix.current;
        const float inRight = block.inRight[frame];
        block.outLeft[frame] = left.process(block.inLeft[frame], dryGain, wetGain);
        block.outRight[frame] = right.process(inRight, dryGain, wetGain);
    }
}

} // namespace Nimb::T7M
