#include "effects-library/delays/taps/TapeDelay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/delays/taps/TapParameterTable.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeSquared kFreeTimeType(1.0f, 4000.0f, "ms", "%.0f");
const kvParameterTypeFloat kSpeedType(0.0f, 15.0f, "ips", "%.1f");
const kvParameterTypeExp kLowCutType(20.0f, 2000.0f, "Hz");
const kvParameterTypeExp kHighCutType(1000.0f, 16000.0f, "Hz");
const kvParameterTypeExp kFlutterRateType(10.0f, 1000.0f, "Hz");
const kvParameterTypeLfoRate kWowRateType(0.1f, 20.0f, "Hz");
const kvParameterTypeString kPresetType("Single|Swing|Panning|Chaos|Space Echo");

constexpr kvParameterDescriptor kMainRows[] = {
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Time", .name = "Delay", .type = &kFreeTimeType, .defaultValue = 0.25f, .dynamicType = true},
    {.id = "Speed", .name = "Tape Speed", .type = &kSpeedType, .defaultValue = 1.0f},
    {.id = "Input", .name = "Tape Input", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "Output", .name = "Tape Output", .type = &kvTypeLevelBoost, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Highpass", .name = "Low Cut", .type = &kLowCutType, .defaultValue = 0.5f},
    {.id = "Lowpass", .name = "High Cut", .type = &kHighCutType, .defaultValue = 0.75f},
    {.id = "FlutRate", .name = "Flutter Rate", .type = &kFlutterRateType, .defaultValue = 0.5f},
    {.id = "Flutter", .name = "Flutter Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "WowRate", .name = "Wow Rate", .type = &kWowRateType, .defaultValue = 0.5f},
    {.id = "Wow", .name = "Wow Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
constexpr kvParameterDescriptor kHeadRows[] = {
    {.id = "On#", .name = "Tap #", .type = &kvTypeOnOff},
    {.id = "Del#", .name = "Tap # Delay", .type = &kvTypePercent},
    {.id = "Mix#", .name = "Tap # Mix", .type = &kvTypeLevel},
    {.id = "Pan#", .name = "Tap # Pan", .type = &kvTypePan},
    {.id = "Fbk#", .name = "Tap # Feedback", .type = &kvTypeBiPercent},
};
constexpr kvParameterDescriptor kPresetRow[] = {{.id = "Preset", .type = &kPresetType, .defaultValue = 0.0f}};

/// The rows of the four heads. The first preset is also their default.
constexpr float kPresets[][20] = {
    {0, 0.25f, 1, 0.5f, 0.5f, 0, 0.5f, 1, 0.5f, 0.5f, 0, 0.75f, 1, 0.5f, 0.5f, 1, 1, 1, 0.5f, 1},
    {0, 0.25f, 1, 0.5f, 0.5f, 1, 0.67f, 1, 0.5f, 0.5f, 0, 0.75f, 1, 0.5f, 0.5f, 1, 1, 1, 0.5f, 1},
    {1, 0.25f, 1, 0, 0.5f, 1, 0.5f, 1, 0.3f, 0.5f, 1, 0.75f, 1, 0.7f, 0.5f, 1, 1, 1, 1, 1},
    {1, 0.37f, 1, 0.9f, 1, 1, 0.41f, 1, 0.3f, 1, 1, 0.79f, 1, 0.7f, 1, 1, 1, 1, 0.1f, 1},
    {1, 0.362f, 1, 0.5f, 0.6f, 1, 0.69f, 1, 0.5f, 0.6f, 1, 1, 1, 0.5f, 1, 0, 1, 1, 0.1f, 0.5f},
};

static_assert(std::size(kMainRows) == TapeDelay::kFirstHead);
static_assert(std::size(kHeadRows) == TapeDelay::kHeadParameters);
static_assert(TapeDelay::kPreset + std::size(kPresetRow) == TapeDelay::kParameterCount);
const TapParameterTable kParameters(kMainRows, kHeadRows, kPresets[0], kPresetRow);

constexpr float kHighestTapeRate = 65000.0f;
constexpr float kTapeSeconds = 4.0f;
/// The motor and the heads have mass: they move more slowly than the other ramps.
constexpr float kInertia = 0.3f;

/// Tape Input and Tape Output follow the square of their position: unity in the middle, four times (+12 dB) at the
/// top, as their level type shows.
constexpr float kLevelBoostAtTop = 4.0f;
/// The high cut at full tape speed, as a share of the Nyquist frequency at the top of its control, falling over ln 16
/// (four octaves, as the control's 1 to 16 kHz) to the bottom. A slower tape lowers it in proportion.
constexpr float kHighCutAtTop = 0.7f;
constexpr float kHighCutSpanLog = 2.77f;
/// Flutter swings wider as its rate falls: from this floor at the fastest to the floor plus the swing at the slowest.
constexpr float kFlutterLeastSwing = 0.3f;
constexpr float kFlutterSlowSwing = 0.7f;
/// Wow at full depth bends the tape's speed by up to this share.
constexpr float kMostWowDepth = 0.15f;
/// A head reads no nearer than a frame behind the record head, and no further than two frames short of the full
/// distance.
constexpr float kNearestHeadFrames = 1.0f;
constexpr float kHeadSpanMarginFrames = 3.0f;
/// The free time's squared law in seconds.
constexpr float kFreeShortestSeconds = 0.001f;
constexpr float kFreeSecondsSpan = 3.999f;
/// sqrt 0.5 at the ends of a head's pan and 1 in its middle: 1.1716 is 4 (1 - sqrt 0.5).
constexpr float kPanLawAtEdge = 0.7071f;
constexpr float kPanLawLift = 1.1716f;
/// The feedback at full, shared out over the heads' own feedback in proportion once their sum passes 1.
constexpr float kMostFeedback = 0.7f;
/// The most feedback a head keeps once the host asks the tail to die down.
constexpr float kTamedFeedback = 0.25f;

/// The input is shifted before the curve, which makes it lopsided; the polynomial's constant takes the bias out again.
constexpr float kSaturationBias = 0.3f;
/// Over the doubled, clipped input the curve runs from -0.70 up to 1.85; halving it puts the tape's peak just under 1.
constexpr float kSaturationLevel = 0.5f;

float saturate(float input) {
    // |k + 1| - |k - 1| is 2k held to -2..2.
    const float biased = input - kSaturationBias;
    const float driven = std::abs(biased + 1.0f) - std::abs(biased - 1.0f);
    const float square = driven * driven;
    return (driven * square * (0.002914f * square - 0.1025f) + 0.57809f + driven + kAntiDenormal) * kSaturationLevel;
}

} // namespace

void TapeDelay::Tape::resize(int length) {
    loop.resize(length);
    phase = 0.0f;
    history = {};
}

inline void TapeDelay::Tape::record(float sample, float travel) {
    history = {sample, history[0], history[1]};
    for (phase -= travel; phase < 0.0f; phase += 1.0f) {
        const float framesAgo = -phase / travel;
        const int newer = framesAgo < 1.0f ? 0 : 1;
        loop[0] = history[newer] + (history[newer + 1] - history[newer]) * (framesAgo - static_cast<float>(newer));
        loop.advance();
    }
}

inline float TapeDelay::Transport::nextSpeedFactor() {
    wowPhase += wowIncrement;
    if (wowPhase > 1.0f)
        wowPhase -= 2.0f;
    flutter += (1.0f + kvRandom::bipolar() * flutterAmplitude - flutter) * flutterCoefficient;
    return (wowPhase - wowPhase * wowPhase * wowPhase) * wowDepth + flutter;
}

inline float TapeDelay::Band::process(float input, float lowCutCoefficient) {
    const float output = highCut.tick(input).low - lowCutState;
    lowCutState += output * lowCutCoefficient;
    return output;
}

TapeDelay::TapeDelay(kvDSP_Parent* parent, const T7HostInfo* host, bool levelsInDecibels)
    : T7Effect(parent, host), levelsInDecibels(levelsInDecibels) {
    declareParameters(kParameters.rows(), kPreset);
    if (!levelsInDecibels)
        for (int head = 0; head < kHeads; ++head)
            setParameterType(kFirstHead + head * kHeadParameters + kHeadMix, kvTypePercent);
}

void TapeDelay::prepare() {
    tapeRate = static_cast<float>(halveUntilFits(sampleRate, kHighestTapeRate));
    tape.resize(static_cast<int>(kTapeSeconds * tapeRate));
    tailLength = tape.length();
    transport = {};
    leftBand = rightBand = recordBand = {};
    feedbackHighCut.reset();
    appliedHighCut = -1.0f;
    reapplyParameters();
    snapAllRamps();
}

void TapeDelay::snapAllRamps() {
    snapRamps(speed, inputGain, dryGain);
    for (Head& head : heads)
        snapRamps(head.distance, head.level, head.pan, head.feedback);
}

void TapeDelay::hostChanged(int flags, double /*value*/) {
    if ((flags & kvHostTempoChanged) != 0)
        updateDistances();
}

void TapeDelay::applyParameter(int index, float value) {
    switch (index) {
    case kSync:
        setParameterType(kTime, typeForSync(value >= 0.5f, kvTypeDelayDivision, kFreeTimeType));
        reapplyParameter(kTime);
        break;
    case kTime:
        updateDistances();
        break;
    case kSpeed:
        speed.target = value * tapeRate * inverseSampleRate;
        break;
    case kInput:
        inputGain.target = kLevelBoostAtTop * value * value;
        break;
    case kOutput:
    case kMix:
        updateLevels();
        break;
    case kFeedback:
        updateFeedback();
        break;
    case kLowCut:
        lowCutCoefficient = onePoleCoefficientTimesPeriod(kLowCutType.toPlain(value));
        break;
    case kHighCut:
        highCutAtFullSpeed = kHighCutAtTop * std::exp((value - 1.0f) * kHighCutSpanLog);
        break;
    case kFlutterRate:
    case kFlutterDepth: {
        const float slowness = 1.0f - getParameter(kFlutterRate);
        transport.flutterCoefficient = 2.0f * kFlutterRateType.toPlain(getParameter(kFlutterRate)) * inverseSampleRate;
        transport.flutterAmplitude =
            (slowness * slowness * kFlutterSlowSwing + kFlutterLeastSwing) * (getParameter(kFlutterDepth) * 0.5f);
        break;
    }
    case kWowRate:
        transport.wowIncrement = 2.0f * kWowRateType.toPlain(value) * inverseSampleRate;
        break;
    case kWowDepth:
        transport.wowDepth = kMostWowDepth * (value * value);
        break;
    case kPreset:
        break;
    default:
        applyHeadParameter((index - kFirstHead) % kHeadParameters);
        break;
    }
}

void TapeDelay::applyHeadParameter(int parameter) {
    if (parameter == kHeadDelay)
        updateDistances();
    else if (parameter == kHeadFeedback)
        updateFeedback();
    else
        updateLevels();
}

float TapeDelay::headValue(int head, HeadParameter parameter) const {
    return getParameter(kFirstHead + head * kHeadParameters + parameter);
}

void TapeDelay::updateDistances() {
    const float time = getParameter(kTime);
    // The free time in seconds, 0.001 to 4, is the displayed milliseconds over 1000.
    const float fullDistance =
        getParameter(kSync) >= 0.5f
            ? static_cast<float>(halveUntilFits(60.0 / host->tempo * kvTypeDelayDivision.beats(time) * tapeRate,
                                                std::nextafter(static_cast<double>(tape.length()), 0.0)))
            : (kFreeSecondsSpan * (time * time) + kFreeShortestSeconds) * tapeRate;
    const float span = fullDistance - kHeadSpanMarginFrames;
    for (int head = 0; head < kHeads; ++head)
        heads[head].distance.target = headValue(head, kHeadDelay) * span + kNearestHeadFrames;
}

void TapeDelay::updateLevels() {
    const float mix = getParameter(kMix);
    const float output = getParameter(kOutput);
    dryGain.target = mix < 0.5f ? 1.0f : 2.0f * (1.0f - mix);
    // The wet gain doubles at the middle, which is the default. Existing presets owe their level to that.
    const float wetGain = kLevelBoostAtTop * output * output * (mix < 0.5f ? mix * mix : 0.5f);
    for (int head = 0; head < kHeads; ++head) {
        const float level = headValue(head, kHeadOn) >= 0.5f ? headValue(head, kHeadMix) : 0.0f;
        const float pan = headValue(head, kHeadPan);
        const float panLaw = (pan - pan * pan) * kPanLawLift + kPanLawAtEdge;
        heads[head].level.target = panLaw * (levelsInDecibels ? level * level : level) * wetGain;
        heads[head].pan.target = pan;
    }
}

void TapeDelay::updateFeedback() {
    const auto shareOf = [this](int head) { return 2.0f * headValue(head, kHeadFeedback) - 1.0f; };
    float total = 0.0f;
    for (int head = 0; head < kHeads; ++head)
        total += std::abs(shareOf(head));
    const float gain = getParameter(kFeedback) * kMostFeedback * (total > 1.0f ? 1.0f / total : 1.0f);
    for (int head = 0; head < kHeads; ++head)
        heads[head].feedback.target = gain * shareOf(head);
}

void TapeDelay::beginBlock() {
    beginRamps(speed, inputGain, dryGain);
    speed.step *= kInertia;
    for (Head& head : heads) {
        beginRamps(head.distance, head.level, head.pan, head.feedback);
        head.distance.step *= kInertia;
    }

    const float highCut = highCutAtFullSpeed * speed.current;
    if (highCut == appliedHighCut)
        return;
    appliedHighCut = highCut;
    for (kvAllpassSplitter* filter : {&leftBand.highCut, &rightBand.highCut, &recordBand.highCut, &feedbackHighCut})
        filter->setFrequency(highCut);
}

inline TapeDelay::Playback TapeDelay::playHeads() {
    Playback sum;
    for (Head& head : heads) {
        if (head.level.next() <= 0.0f)
            continue;
        const float sample = tape.read(head.distance.current);
        const float placed = head.pan.current * sample * head.level.current;
        sum.right += placed;
        sum.left += sample * head.level.current - placed;
        sum.feedback += sample * head.feedback.current;
        advanceRamps(head.distance, head.pan, head.feedback);
    }
    return sum;
}

void TapeDelay::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        snapAllRamps();
        return;
    }

    beginBlock();
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const Playback playback = playHeads();
        block.outLeft[frame] = left * dryGain.current + leftBand.process(playback.left, lowCutCoefficient);
        block.outRight[frame] = right * dryGain.current + rightBand.process(playback.right, lowCutCoefficient);

        const float signal = feedbackHighCut.tick(playback.feedback).low + (left + right) * inputGain.current;
        tape.record(recordBand.process(saturate(signal), lowCutCoefficient),
                    transport.nextSpeedFactor() * speed.current);
        advanceRamps(inputGain, speed, dryGain);
    }

    watchOutput(block);
    // A stopped tape is silent, but still holds its echoes.
    if (speed.target == 0.0f)
        tailCounter = tailLength;
}

bool TapeDelay::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kTameTailCommand)
        return false;
    for (Head& head : heads)
        head.feedback.target = std::min(head.feedback.target, kTamedFeedback);
    return true;
}

kvData TapeDelay::getData(int code) {
    return code == kPreset ? kvData::of(kPresets[kPresetType.toStep(getParameter(kPreset))]) : kvData{};
}

} // namespace Nimb::T7M
