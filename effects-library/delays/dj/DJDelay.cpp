#include "effects-library/delays/dj/DJDelay.h"

#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Nimb::T7M {
namespace {

using DJ::Engine;
using DJ::Mode;
using Fendrel::Dsp::truncateTo;

const kvParameterTypeString kInitialParam2Type("1|2|3|4|5|6|7|8|9");
const kvParameterTypeFloat kFilterPositionType(-100.0f, 100.0f, "", "%.1f %%");
const kvParameterTypeFloat kResonanceType(0.7f, 3.0f, "", "%.1f %%");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Mode", .type = &DJ::kModeType, .defaultValue = 0.0f},
    {.id = "On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Param1", .type = &DJ::kEchoTimes, .defaultValue = 0.5f},
    {.id = "Param2", .type = &kInitialParam2Type, .defaultValue = 0.0f},
    {.id = "LPHP", .name = "LP/HP", .type = &kFilterPositionType, .defaultValue = 0.5f},
    {.id = "FilterResonance", .name = "Resonance", .type = &kResonanceType, .defaultValue = 0.0f},
    {.id = "Fader", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == DJDelay::kParameterCount);

constexpr float kLineSeconds = 4.0f;
/// The longest Helix time is this many times the shortest.
constexpr float kHelixTimeRange = 2000.0f;
constexpr float kTriggerFader = 0.01f;
constexpr float kDuckingFader = 0.05f;
constexpr float kRestingHighpassHz = 40.0f;
constexpr float kSpiralHighpassHz = 250.0f;

// The compressor in the echo's feedback path, which holds the repeats below full scale.
constexpr float kEchoAttackSeconds = 0.00001f;
/// About 158 ms; the release's law gives no round value the same position.
constexpr float kEchoReleasePosition = 0.4f;
/// About 3.3:1; the ratio's law gives no round value the same position.
constexpr float kEchoRatioPosition = 0.7f;

// The laws of Depth. Its lower half brings the effect in; the upper half makes it last or takes the dry signal away.

/// The echo's level and feedback at half depth; the level rises to it, the feedback holds it.
constexpr float kEchoAtHalfDepth = 0.7f;
constexpr float kEchoLevelRise = 1.4f;
/// Above half depth both go on from there to 1 at full depth.
constexpr float kEchoUpperBase = 0.4f;
constexpr float kEchoUpperSlope = 0.6f;

/// Echo Out's feedback at half depth and what the upper half adds, up to 0.85.
constexpr float kEchoOutFeedback = 0.7f;
constexpr float kEchoOutFeedbackRise = 0.3f;

/// The triggered echoes die away to this level (about -32 dB, and -26 dB with the high-pass) over their decay time,
/// which is a second plus a share of Param2.
constexpr float kTriggerEchoDecayLevel = 0.025f;
constexpr float kTriggerHighpassDecayLevel = 0.05f;
constexpr float kTriggerLeastDecaySeconds = 1.0f;
constexpr float kTriggerEchoDecayScale = 1.3f;
constexpr float kTriggerHighpassDecayPerStep = 1.8f;

/// The time sweep's feedback while it records unheard and while it sweeps; once it ends, each beat keeps at least
/// half of the repeats.
constexpr float kSweepStandbyFeedback = 0.5f;
constexpr float kSweepFeedback = 0.7f;
constexpr float kLeastFeedbackPerBeatAfterSweep = 0.5f;

/// Below this depth the spiral is silent. Up to its full depth the feedback rises to 1 and the wet level to 0.7;
/// beyond, only the extra feedback grows.
constexpr float kSpiralLeastDepth = 0.02f;
constexpr float kSpiralFullDepth = 0.8f;
constexpr float kSpiralFeedbackSlope = 1.0625f;
constexpr float kSpiralFeedbackBase = 0.15f;
constexpr float kSpiralWetSlope = 0.875f;
constexpr float kSpiralExtraFeedback = 0.05f;
constexpr float kSpiralExtraFeedbackSlope = 0.5f;

/// The repeats' final period, as a share of the loop: a quarter at half depth (4 times the speed), shrinking to a
/// sixteenth at full depth.
constexpr float kFinalPeriodAtHalfDepth = 0.25f;
constexpr float kFinalPeriodShrink = 0.375f;
constexpr int kFastestSpeedUp = 16;
/// Above this hair of depth the dry signal of Speed Up follows its repeats.
constexpr float kSpeedUpLeastDepth = 0.01f;
/// Scale Down loses about half a decibel at each step down its scale.
constexpr float kScaleDownLevelPerStep = 0.94f;
/// The loop of a triplet pattern: two thirds of a beat, held to five places. At some tempos it makes the loop a frame
/// longer than the exact fraction would, and the patterns are timed from its start.
constexpr double kTripletLoopBeats = 0.66667;
/// The triggered modes ignore Depth and play at half of it.
constexpr float kTriggerDepth = 0.5f;
/// The quality of the high-pass in the wet path, a little under Butterworth's.
constexpr float kHighpassQ = 0.7f;

float echoLevel(float depth) {
    return depth < 0.5f ? kEchoLevelRise * depth : kEchoUpperBase + kEchoUpperSlope * depth;
}

float echoFeedback(float depth) {
    return depth < 0.5f ? kEchoAtHalfDepth : kEchoUpperBase + kEchoUpperSlope * depth;
}

float repeatLevel(float depth) {
    return std::min(2.0f * depth, 1.0f);
}

float dryUnderRepeats(float depth) {
    return 1.0f - repeatLevel(depth);
}

float upperHalf(float depth) {
    return std::max(depth - 0.5f, 0.0f);
}

} // namespace

DJDelay::DJDelay(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host), compressor(this, host) {
    declareParameters(kParameters);
}

void DJDelay::prepare() {
    compressor.init(host);
    compressor.setParameter(Compressor::kThreshold, Compressor::positionOf(Compressor::kThreshold, 0.0f));
    compressor.setParameter(Compressor::kAttack, Compressor::positionOf(Compressor::kAttack, kEchoAttackSeconds));
    compressor.setParameter(Compressor::kRelease, kEchoReleasePosition);
    compressor.setParameter(Compressor::kRatio, kEchoRatioPosition);
    sweepFilter.setSampleRate(sampleRate);
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    wetLeft.resize(host->maxBlockSize);
    wetRight.resize(host->maxBlockSize);

    state = {};
    engines = {};
    sweep = {};
    highpassSweep = {};
    recordCountdown = kNoCountdown;
    wetGain.target = 0.0f;
    dryGain.target = 1.0f;
    mode = requestedMode = static_cast<Mode>(DJ::kModeType.toStep(getParameter(kMode)));
    updateTiming();
    reapplyParameters();

    snapRamps(inputGain, recordGain, feedbackGain, wetGain, dryGain);
    tap.prepare(sampleRate, echoFrames);
    helixTap.prepare(sampleRate, echoFrames);
    // The resting cutoff is where the sweep of TR-HPEcho begins; Spiral has a cutoff of its own.
    setHighpass(mode == Mode::spiral ? kSpiralHighpassHz : kRestingHighpassHz, true);
    spiral.reset(sampleRate);
}

void DJDelay::hostChanged(int /*flags*/, double /*value*/) {
    updateTiming();
}

void DJDelay::applyParameter(int index, float value) {
    switch (index) {
    case kMode:
        requestMode(static_cast<Mode>(DJ::kModeType.toStep(value)));
        break;
    case kOn:
        applyOn(value > 0.5f);
        break;
    case kDepth:
        applyDepth();
        break;
    case kParam1:
        applyParam1(value);
        break;
    case kParam2:
        applyParam2(value);
        break;
    case kFilterPosition:
        sweepFilter.setPosition(value);
        break;
    case kFilterResonance:
        sweepFilter.setResonance(value);
        break;
    case kFader:
        applyFader(value);
        break;
    }
}

void DJDelay::requestMode(Mode newMode) {
    const bool changed = std::exchange(requestedMode, newMode) != newMode;
    showControlsOf(newMode);
    updateInputGain();
    if (changed)
        setParameter(kOn, 0.0f);
    for (const int index : {kParam1, kParam2, kFilterPosition, kDepth})
        reapplyParameter(index);
}

void DJDelay::showControlsOf(Mode shownMode) {
    const DJ::ModeTraits& shown = DJ::traitsOf(shownMode);
    const auto unlessTriggerMode = [shownMode](const kvParameterType& type) -> const kvParameterType& {
        return DJ::isTriggerMode(shownMode) ? DJ::kUnusedType : type;
    };
    setParameterType(kDepth, unlessTriggerMode(kvTypePercent));
    setParameterType(kParam1, shown.times != nullptr ? *shown.times : DJ::kPatternType);
    setParameterType(kParam2, *shown.param2Type);
    setParameterType(kFilterPosition, unlessTriggerMode(kFilterPositionType));
}

void DJDelay::switchMode() {
    mode = requestedMode;
    engines = {};
    line.clear();
    applyDepth();
    updateTiming();
    updateFilters();
    // A restored state sends its On right behind its Mode.
    if (getParameter(kOn) > 0.5f)
        applyOn(true);
}

void DJDelay::applyOn(bool on) {
    if (!on) {
        state.armed = state.triggered = false;
        disengage();
    } else if (mode != requestedMode) {
        return;
    } else if (DJ::isTriggerMode(mode)) {
        state.armed = true;
        highpassSweep.restart();
    } else {
        startOrWait();
    }
}

void DJDelay::applyFader(float value) {
    updateInputGain();
    if (state.armed && value < kTriggerFader) {
        state.armed = false;
        state.triggered = true;
        highpassSweep.restart();
        startOrWait();
    } else if (state.triggered && value >= kTriggerFader) {
        state.armed = true;
        state.triggered = false;
        disengage();
    }
    applyDepth();
}

void DJDelay::applyParam1(float value) {
    if (mode != Mode::helix) {
        updateTiming();
        return;
    }
    // Param2 runs from 2 ms to 4 s, by a factor of 2000; the division's half, in ms, is how far it is along.
    const auto beats = static_cast<float>(DJ::kEchoTimes.beats(value));
    const auto framesPerBeat = static_cast<float>(samplesPerBeat());
    setParameter(kParam2, std::log(beats * 1000.0f * framesPerBeat / sampleRate * 0.5f) / std::log(kHelixTimeRange));
    helixTimeWasSet = false;
}

void DJDelay::applyParam2(float value) {
    if (mode == Mode::helix) {
        helixTimeWasSet = true;
        updateTiming();
    }
    updateRepeatSettings();
    highpassSweep.setLength(DJ::kLengthType.toStep(value), sampleRate);
    updateFilters();
}

void DJDelay::startOrWait() {
    if (traits().start == DJ::Start::atOnce) {
        start();
    } else {
        state.waiting = true;
        gridStart = {};
    }
}

void DJDelay::start() {
    state.waiting = false;
    state.engaged = true;
    sweep = {};
    sweepEnded = false;
    engines.roll = {};
    loopBeatsAtStart = repeats.loopBeats;
    applyDepth();
    // A sweep fades out at the time it reached, and each start sweeps again from the shortest time.
    if (traits().engine == Engine::timeSweep)
        updateTiming();

    if (traits().engine == Engine::pattern) {
        engines.pattern.start(capture(), repeats);
    } else if (traits().engine == Engine::pitchStep) {
        engines.pitchStep.start(capture(), repeats);
    } else if (traits().engine == Engine::speedUp) {
        engines.speedUp.start(capture(), repeats);
        recordCountdown = speedUpRunOnFrames();
    }
}

void DJDelay::disengage() {
    state.engaged = state.waiting = false;
    applyDepth();
}

void DJDelay::startRoll() {
    recordGain = {};
    dryGain.target = dryUnderRepeats(depth());
    wetGain.target = repeatLevel(depth()) * inputGain.target;
    engines.roll.start(capture(), loopBeatsAtStart, repeats);
}

DJ::Capture DJDelay::capture() const {
    return {.point = line.writePosition(),
            .framesPerBeat = samplesPerBeat(),
            .longestLoopFrames = static_cast<double>(line.length() - loopMarginFrames()),
            .sampleRate = sampleRate};
}

int DJDelay::loopMarginFrames() const {
    // A loop leaves free what is read or written beyond its ends, or it would overwrite its own start: the recording
    // that runs on beyond the capture, or the lead-in of a pitch step. At normal speed that begins this many frames
    // before its place in the loop; a slower step begins fewer frames early, and even its first read, which truncates
    // a frame back, reaches no further.
    switch (traits().engine) {
    case Engine::speedUp:
        return speedUpRunOnFrames();
    case Engine::pitchStep:
        return static_cast<int>(DJ::kLongFadeSeconds * sampleRate);
    default:
        return runOnFrames();
    }
}

int DJDelay::runOnFrames() const {
    return static_cast<int>(DJ::kJumpSeconds * sampleRate) + 1;
}

int DJDelay::speedUpRunOnFrames() const {
    // At up to 16 times the speed, a crossfade reads that much further beyond the loop.
    return static_cast<int>(kFastestSpeedUp * DJ::kJumpSeconds * sampleRate);
}

float DJDelay::depth() const {
    return DJ::isTriggerMode(mode) ? kTriggerDepth : getParameter(kDepth);
}

void DJDelay::applyDepth() {
    const float previousDry = std::exchange(dryGain.target, 1.0f);
    const float previousWet = std::exchange(wetGain.target, echoLevel(depth()));
    recordGain.target = state.engaged ? 1.0f : 0.0f;
    feedbackGain.target = echoFeedback(depth());
    helixFading = dryFollowsRepeats = false;

    switch (mode) {
    case Mode::echo:
        break;
    case Mode::duckingEcho:
        if (getParameter(kFader) > kDuckingFader)
            feedbackGain.target = wetGain.target = 0.0f;
        break;
    case Mode::echoOut:
        setEchoOutGains();
        break;
    case Mode::trEcho:
    case Mode::trHighpassEcho:
        setTriggerEchoGains();
        break;
    case Mode::timeSweep:
    case Mode::trTimeSweep:
        setTimeSweepGains();
        break;
    case Mode::spiral:
        setSpiralGains();
        break;
    case Mode::helix:
        setHelixGains(previousDry, previousWet);
        break;
    default:
        setRepeatGains();
        break;
    }
}

/// Records unheard, so that there is something to repeat when the effect starts.
void DJDelay::setStandbyGains() {
    recordGain.target = 1.0f;
    wetGain.target = 0.0f;
}

void DJDelay::setEchoOutGains() {
    if (!state.engaged) {
        setStandbyGains();
        feedbackGain.target = 0.0f;
        return;
    }
    feedbackGain.target = kEchoOutFeedback + kEchoOutFeedbackRise * upperHalf(depth());
    recordGain.target = dryGain.target = depth() > 0.5f ? 0.0f : 1.0f;
}

void DJDelay::setTriggerEchoGains() {
    if (!state.engaged) {
        setStandbyGains();
        feedbackGain.target = 0.0f;
        return;
    }
    const float length = getParameter(kParam2);
    const bool plain = mode == Mode::trEcho;
    // In single precision, as the rest of the gains.
    const float decaySeconds =
        (plain ? DJ::kDecayType.toPlain(length) * kTriggerEchoDecayScale
               : static_cast<float>(DJ::kLengthType.toStep(length)) * kTriggerHighpassDecayPerStep) +
        kTriggerLeastDecaySeconds;
    const float echoSeconds = static_cast<float>(repeats.loopBeats) * 60.0f / static_cast<float>(host->tempo);
    feedbackGain.target =
        std::pow(plain ? kTriggerEchoDecayLevel : kTriggerHighpassDecayLevel, echoSeconds / decaySeconds);
    recordGain.target = dryGain.target = 0.0f;
}

void DJDelay::setTimeSweepGains() {
    const auto finalBeats = static_cast<float>(DJ::kSweepTimes.beats(getParameter(kParam1)));
    feedbackAfterSweep = std::pow(std::max(depth(), kLeastFeedbackPerBeatAfterSweep), finalBeats);
    sweepSpeed = DJ::lengthAt(getParameter(kParam2)).sweepSpeed;
    if (!state.engaged) {
        setStandbyGains();
        feedbackGain.target = kSweepStandbyFeedback;
        sweepEnded = false;
        return;
    }
    dryGain.target = dryUnderRepeats(depth());
    wetGain.target = repeatLevel(depth()) * inputGain.target;
    feedbackGain.target = sweepEnded ? feedbackAfterSweep : kSweepFeedback;
    recordGain.target = sweepEnded ? 0.0f : 1.0f;
}

void DJDelay::setSpiralGains() {
    if (depth() < kSpiralLeastDepth) {
        feedbackGain.target = wetGain.target = spiral.extraFeedbackTarget = 0.0f;
        return;
    }
    const float rise = std::min(depth(), kSpiralFullDepth);
    feedbackGain.target = kSpiralFeedbackSlope * rise + kSpiralFeedbackBase;
    wetGain.target = kSpiralWetSlope * rise;
    spiral.extraFeedbackTarget = kSpiralExtraFeedback + kSpiralExtraFeedbackSlope * (depth() - rise);
}

void DJDelay::setHelixGains(float previousDry, float previousWet) {
    if (state.engaged) {
        recordGain.target = dryGain.target = 1.0f - 2.0f * upperHalf(depth());
        wetGain.target *= inputGain.target;
        return;
    }
    dryGain.target = previousDry;
    wetGain.target = previousWet * inputGain.target;
    helixFading = dryGain.target < 1.0f || wetGain.target > 0.0f;
    recordGain.target = helixFading ? 0.0f : 1.0f;
}

void DJDelay::setRepeatGains() {
    repeats.cutFraction = 1.0f - upperHalf(depth());
    repeats.finalPeriod = kFinalPeriodAtHalfDepth - kFinalPeriodShrink * upperHalf(depth());
    if (!state.engaged) {
        setStandbyGains();
        recordCountdown = kNoCountdown;
        return;
    }

    const Engine engine = traits().engine;
    if (engine == Engine::pitchStep || engine == Engine::speedUp)
        recordGain.target = 0.0f;
    else if (recordCountdown == kNoCountdown)
        recordCountdown = runOnFrames();

    if (engine != Engine::roll) {
        dryGain.target = dryUnderRepeats(depth());
        wetGain.target = repeatLevel(depth());
        dryFollowsRepeats = engine == Engine::speedUp && depth() > kSpeedUpLeastDepth;
    } else if (engines.roll.isPlaying()) {
        recordGain.target = 0.0f;
        dryGain.target = 1.0f - depth();
        wetGain.target = depth() * inputGain.target;
    }
}

void DJDelay::updateInputGain() {
    const float fader = getParameter(kFader);
    inputGain.target = DJ::isTriggerMode(requestedMode) ? 1.0f : fader * fader;
}

void DJDelay::updateTiming() {
    updateRepeatSettings();
    const float choice = getParameter(kParam1);
    // TR-HPEcho takes its grid from the list of Time Sweep, although it shows another one.
    gridBeats = mode == Mode::trHighpassEcho ? DJ::kSweepTimes.beats(choice) : repeats.loopBeats;

    double echoBeats = repeats.loopBeats;
    if (traits().engine == Engine::timeSweep) {
        sweepCeilingBeats = repeats.loopBeats;
        echoBeats = std::min(sweep.beats(), sweepCeilingBeats);
        if (echoBeats == sweepCeilingBeats) {
            sweepEnded = true;
            feedbackGain.target = feedbackAfterSweep;
            recordGain.target = 0.0f;
        }
    }
    const double frames = mode == Mode::helix ? DJ::kHelixTimeType.toPlain(getParameter(kParam2)) * sampleRate / 1000.0f
                                              : halveUntilFits(echoBeats * samplesPerBeat(), line.length());
    echoFrames = truncateTo(frames, 1, line.length());

    if (mode == Mode::trEcho || mode == Mode::trHighpassEcho)
        applyDepth();
}

void DJDelay::updateRepeatSettings() {
    const float first = getParameter(kParam1);
    const float second = getParameter(kParam2);
    const int pattern = DJ::kPatternType.toStep(first);
    repeats.hits = DJ::patternHits(pattern, DJ::kBarsType.toStep(second));
    repeats.triplets = DJ::isTripletPattern(pattern);
    const double patternBeats = repeats.triplets ? kTripletLoopBeats : 0.5;
    repeats.loopBeats = traits().times != nullptr ? traits().times->beats(first) : patternBeats;
    repeats.framesPerBeat = samplesPerBeat();
    repeats.stepsPerRepeat = DJ::stepsPerRepeat(first);
    repeats.approach = DJ::lengthAt(second).approach;

    if (mode == Mode::scaleDown) {
        repeats.scale = DJ::fallingScale(second);
        repeats.levelPerStep = kScaleDownLevelPerStep;
    } else if (mode == Mode::scaleRide) {
        repeats.scale = DJ::ridingScale(second);
        repeats.levelPerStep = 1.0f;
    } else {
        repeats.scale = DJ::chromaticScale();
        repeats.levelPerStep = DJ::lengthAt(second).levelPerStep;
    }
}

void DJDelay::updateFilters() {
    if (mode == Mode::spiral) {
        setHighpass(kSpiralHighpassHz, false);
        spiral.setResonance(DJ::kResoType.toStep(getParameter(kParam2)), sampleRate);
    } else if (mode == Mode::trHighpassEcho) {
        if (const auto cutoffHz = highpassSweep.takeNewCutoff())
            setHighpass(*cutoffHz, false);
    }
}

void DJDelay::setHighpass(float frequencyHz, bool atOnce) {
    highpass.setHighpass(frequencyHz, kHighpassQ, 1.0f, sampleRate, atOnce);
}

} // namespace Nimb::T7M
