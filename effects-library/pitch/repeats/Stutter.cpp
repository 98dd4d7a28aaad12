#include "effects-library/pitch/repeats/Stutter.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr double kIntervalBeats[] = {1.0 / 16, 1.0 / 12, 3.0 / 32, 1.0 / 8, 1.0 / 6, 3.0 / 16, 1.0 / 4,
                                     1.0 / 3,  3.0 / 8,  1.0 / 2,  2.0 / 3, 3.0 / 4, 1.0};
constexpr int kStepCounts[] = {2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64};

const kvParameterTypeDivision kSyncedIntervalType("1/64|1/32T|1/64D|1/32|1/16T|1/32D|1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4",
                                                  kIntervalBeats);
const kvParameterTypeSquared kFreeIntervalType(10.0f, 1000.0f, "ms", "%.0f");
const kvParameterTypeString kStepsType("2|3|4|5|6|7|8|10|12|14|16|20|24|28|32|40|48|56|64");
const kvParameterTypeExp kDecayType(0.05f, 100.0f, "s");
const kvParameterTypeFloat kFreezeVolumeType(-12.0f, 6.0f, "dB", "%.1f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "IntervalLength",
     .name = "Interval",
     .type = &kSyncedIntervalType,
     .defaultValue = 0.5f,
     .dynamicType = true},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "NumSteps", .name = "Steps", .type = &kStepsType, .defaultValue = 0.18f},
    {.id = "Width", .name = "Pan Mod", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Length", .name = "Step Length", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Sweep", .name = "Pitch Mod", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Freeze", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Decay", .name = "Freeze Decay", .type = &kDecayType, .defaultValue = 0.65f},
    {.id = "FreezeVol", .name = "Freeze Vol", .type = &kFreezeVolumeType, .defaultValue = 0.6f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == Stutter::kParameterCount);

constexpr double kRecordingSeconds = 1.1;
constexpr float kLongestFadeSeconds = 0.004f;
constexpr float kRumbleHz = 100.0f;
constexpr float kLargestSweepSemitones = 5.0f;
/// Shorter intervals run freely.
constexpr double kShortestGridBeats = 0.25;
/// Until the first interval has worked out its own timing, it counts as this many frames, in steps of a quarter.
constexpr float kFirstIntervalFrames = 1000.0f;
constexpr float kFirstStepFrames = 250.0f;
/// A voice that would overtake the recording within this many frames stops at once rather than fade.
constexpr float kShortestFadeOutFrames = 5.0f;
/// Below this gain (-60 dB) a fading voice has ended.
constexpr float kEndedFadeGain = 0.001f;
/// Below this gain (-120 dB) a frozen voice's decay goes to silence.
constexpr float kSilentDecayGain = 1e-6f;
/// The crossfade into a step takes at most this share of the step, and the gate's release this share.
constexpr float kMostFadeShareOfStep = 0.8f;
constexpr float kMostReleaseShareOfStep = 0.4f;
/// At the shortest Step Length the gate starts to close this share of a step before its end, so that a step never
/// closes at its very start.
constexpr float kLongestReleasePoint = 0.99f;
/// Freeze Decay is the time a frozen voice takes to fall to this level (-40 dB).
constexpr float kDecayEndLevel = 0.01f;
/// Pan Mod takes the one side down by its amount and lifts the other by half of it; the sides swap at each step.
constexpr float kPanLiftShare = 0.5f;
/// A step falls due once less than this share of a frame is left of its countdown.
constexpr float kStepDueWithin = 0.1f;

} // namespace

void Stutter::Voice::begin(float lifetimeFrames) {
    gate = fadeGain = 1.0f;
    fadeStep = 0.0f;
    ended = false;
    pan = pan.swapped();
    if (shift <= -1.0f) {
        gate = 0.0f;
        shift = -1.0f;
    }

    const float approach = frozen ? shift + 1.0f : shift;
    if (age >= lifetimeFrames * approach)
        return;
    const float framesLeft = age / (shift + 1.0f) - 1.0f;
    if (framesLeft > kShortestFadeOutFrames)
        fadeStep = -1.0f / framesLeft;
    else
        ended = true;
}

inline void Stutter::Voice::fade() {
    if (ended)
        return;
    fadeGain += fadeStep;
    ended = fadeGain <= kEndedFadeGain;
}

inline float Stutter::Voice::window() const {
    // A wide window boosts the treble. A frozen sweep keeps rising until its voice would overtake the recording, which
    // bounds the window.
    return averagingWindow(shift);
}

Stutter::Stutter(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Stutter::prepare() {
    tailLength = static_cast<int>(kRecordingSeconds * sampleRate);
    recording.allocateSilent(tailLength);
    freezeRecording.allocateSilent(tailLength);

    // The first interval fades in before it has worked out its own timing.
    timing = {.interval = kFirstIntervalFrames, .step = kFirstStepFrames, .fade = kLongestFadeSeconds * sampleRate};
    intervalCountdown = stepCountdown = 0.0f;
    stepCounter = 0;
    current = old = {};
    crossfade = 1.0f;
    crossfadeStep = 0.0f;
    rumbleCoefficient = onePoleCoefficientOverRate(kRumbleHz);
    rumble1 = rumble2 = 0.0f;

    reapplyParameters();
    mix.snap();
}

void Stutter::hostChanged(int /*flags*/, double /*value*/) {
    timingDirty = true;
}

void Stutter::applyParameter(int index, float value) {
    switch (index) {
    case kInterval:
        intervalBeats = kSyncedIntervalType.beats(value);
        timingDirty = true;
        break;
    case kSync:
        synced = value > 0.5f;
        reapplyParameter(kInterval);
        setParameterType(kInterval, typeForSync(synced, kSyncedIntervalType, kFreeIntervalType));
        break;
    case kSteps:
        steps = kStepCounts[kStepsType.toStep(value)];
        timingDirty = true;
        break;
    case kWidth:
    case kLength:
    case kDecay:
        timingDirty = true;
        break;
    case kSweep: {
        // Up to five semitones a step either way, by the square of the distance from the centre.
        const float amount = value >= 0.5f ? 2.0f * (value - 0.5f) : 2.0f * (0.5f - value);
        const float semitones = (value >= 0.5f ? kLargestSweepSemitones : -kLargestSweepSemitones) * (amount * amount);
        sweep = std::pow(2.0f, semitones / 12.0f) - 1.0f;
        break;
    }
    case kFreezeVolume:
        freezeVolume = std::pow(10.0f, kFreezeVolumeType.toPlain(value) / 20.0f);
        break;
    case kMix:
        mix.set(value);
        break;
    }
}

bool Stutter::followsGrid() const {
    return synced && intervalBeats > kShortestGridBeats;
}

/// The length of an interval that starts at this frame of the block. One that follows the grid ends on it.
float Stutter::intervalFramesAt(int frame) const {
    const auto beats = static_cast<float>(intervalBeats);
    const auto framesPerBeat = static_cast<float>(samplesPerBeat());
    const float wanted =
        synced ? beats * framesPerBeat : kFreeIntervalType.toPlain(getParameter(kInterval)) * 0.001f * sampleRate;
    float frames = halveToFit(wanted);
    if (!followsGrid())
        return frames;

    // Up to half an interval late, it ends at the next boundary; later than that, at the one after. A halved interval
    // keeps to the grid of its own length, so that it cannot come out negative.
    const float gridBeats = beats * (frames / wanted);
    const double position = beatPosition() + beatsPerSample() * frame;
    const auto lateness = static_cast<float>(std::fmod(position, static_cast<double>(gridBeats)) / gridBeats);
    if (lateness > 0.5f)
        frames += (1.0f - lateness) * gridBeats * framesPerBeat;
    else
        frames -= lateness * gridBeats * framesPerBeat;
    return halveToFit(frames);
}

float Stutter::halveToFit(float frames) const {
    // Halving is exact in either precision.
    return static_cast<float>(halveUntilFits(frames, sampleRate));
}

void Stutter::updateTiming(int frame) {
    timing.interval = intervalFramesAt(frame);
    timing.step = timing.interval / static_cast<float>(steps);
    timing.fade = std::min(kMostFadeShareOfStep * timing.step, kLongestFadeSeconds * sampleRate);
    timing.releasePoint = timing.step * (kLongestReleasePoint - kLongestReleasePoint * getParameter(kLength));
    timing.releaseStep = 1.0f / std::min(kMostReleaseShareOfStep * timing.step, timing.fade);
    timing.decayPerStep =
        std::pow(kDecayEndLevel, timing.step / (sampleRate * kDecayType.toPlain(getParameter(kDecay))));

    const float width = getParameter(kWidth);
    current.pan = {1.0f - width, 1.0f + kPanLiftShare * width};
}

inline void Stutter::record(Stereo input) {
    recording.push(input);
    if (!current.frozen && !(old.frozen && crossfadeStep != 0.0f))
        freezeRecording.push(input);
}

void Stutter::handOver() {
    old = current;
    crossfade = 0.0f;
    crossfadeStep = 1.0f / timing.fade;
}

void Stutter::startInterval(int frame) {
    if (followsGrid())
        updateTiming(frame);
    handOver();
    current.frozen = getParameter(kFreeze) > 0.5f;
    if (timingDirty && !current.frozen) {
        updateTiming(0);
        timingDirty = false;
    }
    intervalCountdown += timing.interval;
    stepCountdown = timing.step;
    stepCounter = 0;

    if (current.frozen) {
        current.freezeGain = freezeVolume;
        current.age = timing.interval;
    } else {
        current.decayGain = current.freezeGain = 1.0f;
        current.shift = current.age = 0.0f;
    }
    current.begin(timing.step + timing.fade);
}

void Stutter::startStep() {
    handOver();
    stepCountdown += timing.step;
    ++stepCounter;

    current.shift += sweep;
    if (current.frozen) {
        current.decayGain *= timing.decayPerStep;
        if (current.decayGain < kSilentDecayGain)
            current.decayGain = 0.0f;
    }
    current.age = current.frozen ? timing.interval : static_cast<float>(stepCounter) * timing.step;
    current.begin(timing.step + timing.fade);
}

inline void Stutter::advanceFades() {
    if (stepCountdown < timing.releasePoint)
        current.gate = std::max(current.gate - timing.releaseStep, 0.0f);
    current.fade();
    old.fade();
    crossfade += crossfadeStep;
    if (crossfade > 1.0f) {
        crossfade = 1.0f;
        crossfadeStep = 0.0f;
        old.ended = true;
    }
}

inline Stereo Stutter::read(const Voice& voice, float window) const {
    return (voice.frozen ? freezeRecording : recording).readAveraged(voice.age, window);
}

inline Stereo Stutter::playVoices(float currentWindow, float oldWindow) {
    if (current.hasOverrun() || old.hasOverrun())
        current.ended = old.ended = true;
    // The step that comes in scales its gains up to its crossfade share before its freeze gain; the one going out
    // scales what it reads by each of its gains in turn.
    Stereo output = 0.0f;
    if (!current.ended)
        output = current.fadeGain * current.decayGain * current.gate * crossfade * current.freezeGain * current.pan *
                 read(current, currentWindow);
    if (!old.ended)
        output += read(old, oldWindow) * old.freezeGain * old.decayGain * old.fadeGain * old.gate * (1.0f - crossfade) *
                  old.pan;
    return output;
}

/// Takes out the thump of slowed and gated steps.
inline Stereo Stutter::removeRumble(Stereo input) {
    rumble1 += (input - rumble1) * rumbleCoefficient;
    rumble2 += (rumble1 - rumble2) * rumbleCoefficient;
    return input - rumble2;
}

void Stutter::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        mix.snap();
        return;
    }
    beginRamps(mix.dry, mix.wet);

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        record(input);
        current.age -= current.shift;
        old.age -= old.shift;
        const float currentWindow = current.window();
        const float oldWindow = old.window();

        if (intervalCountdown < 0.5f)
            startInterval(frame);
        else if (stepCountdown < kStepDueWithin)
            startStep();
        advanceFades();

        const Stereo output = mix.process(input, removeRumble(playVoices(currentWindow, oldWindow)));
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();

        intervalCountdown -= 1.0f;
        stepCountdown -= 1.0f;
        // A frozen recording does not move on, so its voice must.
        if (current.frozen)
            current.age -= 1.0f;
        if (old.frozen)
            old.age -= 1.0f;
    }
}

} // namespace Nimb::T7M
