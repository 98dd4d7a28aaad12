#include "effects-library/delays/dj/RepeatEngines.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "effects-library/blocks/TempoDivisions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Nimb::T7M::DJ {
namespace {

using Fendrel::Dsp::blend;

constexpr float kInaudibleLevel = 0.0005f;
constexpr float kLevelPerCycle = 0.6f;
constexpr float kLevelSmoothing = 0.05f;
/// An envelope that has fallen below this fades in again on a new hit or repeat; above it, it opens at once. A cut
/// envelope fades in again from anywhere short of nearly open.
constexpr float kFadesInBelow = 0.1f;
constexpr float kCutFadesInBelow = 0.9f;
/// Once the pattern has played out, the loop dies away and is cut as a hit of half a beat would be.
constexpr double kDyingHitBeats = 0.5;
/// Within 5 % of its final period the speed-up dies away, to a tenth each second.
constexpr float kNearFinalPeriod = 1.05f;
constexpr double kSpeedUpDecayPerSecond = 0.1;

float fadeStep(double seconds, float sampleRate) {
    return static_cast<float>(1.0 / (seconds * sampleRate));
}

/// A stretch of the line is never empty, or its end would be missed.
int wholeFrames(double frames) {
    return Fendrel::Dsp::truncateTo(frames, 1, std::numeric_limits<int>::max() / 2);
}

/// Fades an envelope in from below `threshold`, and otherwise opens it at once.
void reopen(UnitRamp& envelope, float threshold, float step) {
    envelope = envelope.position < threshold ? UnitRamp{envelope.position, step} : UnitRamp{};
}

float speedRatio(int semitones) {
    return Fendrel::Dsp::semitonesToRatio(static_cast<float>(semitones));
}

} // namespace

double Capture::beatFrames(double loopBeats) const {
    return halveUntilFits(framesPerBeat, longestLoopFrames / loopBeats);
}

void JumpingHead::startAt(int newPosition, float sampleRate) {
    position = oldPosition = newPosition;
    fade = {1.0f, fadeStep(kJumpSeconds, sampleRate)};
}

void JumpingHead::jumpTo(int newPosition) {
    oldPosition = position;
    position = newPosition;
    fade.position = 0.0f;
}

Stereo JumpingHead::next(const DJLine& line) {
    Stereo frame = line.at(position++);
    if (fade.position < 1.0f) {
        frame = blend(line.at(oldPosition++), frame, fade.position);
        fade.advance();
    }
    return frame;
}

Stereo VarispeedHead::read(const DJLine& line) const {
    const int length = line.length();
    const int wrapped = (position % length + length) % length;
    return line.at(static_cast<int>(static_cast<float>(wrapped) + offset));
}

void PatternEngine::start(const Capture& capture, const RepeatSettings& settings) {
    beatFrames = capture.beatFrames(settings.loopBeats);
    const int loopFrames = capture.loopFrames(settings.loopBeats);
    loopStart = capture.point - loopFrames;
    loopEnd = loopStart + wholeFrames(settings.triplets ? loopFrames / 2 : loopFrames);
    hitFadeFrames = wholeFrames(kLongFadeSeconds * capture.sampleRate);
    cutFadeStep = fadeStep(kJumpSeconds, capture.sampleRate);
    cutEnvelope = {};
    smoothedHitLevel = cycleLevel = smoothedCycleLevel = 1.0f;
    stage = Stage::pattern;
    nextHit = 0;
    head.startAt(loopStart, capture.sampleRate);
    playNextHit(settings);
}

Stereo PatternEngine::next(const DJLine& line, const RepeatSettings& settings) {
    if (stage == Stage::stopped)
        return {};
    smoothedCycleLevel += (cycleLevel - smoothedCycleLevel) * kLevelSmoothing;
    smoothedHitLevel += (hitLevel - smoothedHitLevel) * kLevelSmoothing;
    const float gain = hitEnvelope.position * cutEnvelope.position * smoothedHitLevel * smoothedCycleLevel;
    const Stereo frame = head.next(line) * gain;

    if (head.getPosition() == fadeOutPoint)
        hitEnvelope.step = -1.0f / static_cast<float>(hitFadeFrames);
    if (head.getPosition() == cutPoint)
        cutEnvelope.step = -cutFadeStep;
    if (head.getPosition() == nextJump) {
        head.jumpTo(loopStart);
        if (stage == Stage::pattern)
            playNextHit(settings);
        else
            repeatQuieter();
    }
    return frame;
}

void PatternEngine::playNextHit(const RepeatSettings& settings) {
    fadeOutPoint.reset();
    // The pattern may have become shorter than what has been played of it.
    if (nextHit >= settings.hits.size()) {
        stage = Stage::dyingAway;
        nextJump = loopEnd;
        hitEnvelope = {};
        hitLevel = 1.0f;
        cycleLevel *= kLevelPerCycle;
        scheduleCut(kDyingHitBeats, settings);
        return;
    }
    const Hit hit = settings.hits[nextHit++];
    hitLevel = hit.level;
    nextJump = loopStart + wholeFrames(hit.beats * beatFrames);
    if (nextHit < settings.hits.size() && settings.hits[nextHit].level < 1.0f)
        fadeOutPoint = nextJump - hitFadeFrames;
    reopen(hitEnvelope, kFadesInBelow, 1.0f / static_cast<float>(hitFadeFrames));
    scheduleCut(hit.beats, settings);
}

void PatternEngine::repeatQuieter() {
    cycleLevel *= kLevelPerCycle;
    reopen(cutEnvelope, kFadesInBelow, cutFadeStep);
    if (cycleLevel < kInaudibleLevel)
        stage = Stage::stopped;
}

void PatternEngine::scheduleCut(double hitBeats, const RepeatSettings& settings) {
    reopen(cutEnvelope, kCutFadesInBelow, cutFadeStep);
    cutPoint.reset();
    if (settings.cutFraction < 1.0f)
        cutPoint = loopStart + wholeFrames(settings.cutFraction * hitBeats * settings.framesPerBeat);
}

void PitchStepEngine::start(const Capture& newCapture, const RepeatSettings& settings) {
    capture = newCapture;
    playing = true;
    scaleStep = 0;
    beginRepeat(settings);
    head = oldHead = {.position = loopStart, .speedOffset = speedRatio(settings.scale.front()) - 1.0f};
    level = oldLevel = 1.0f;
    fade = {1.0f, fadeStep(kLongFadeSeconds, capture.sampleRate)};
    // Every later step starts early by its crossfade, so that it is at full level on the beat.
    framesToNextStep = wholeFrames(stepFrames) - wholeFrames(kLongFadeSeconds * capture.sampleRate);
}

Stereo PitchStepEngine::next(const DJLine& line, const RepeatSettings& settings) {
    if (!playing)
        return {};
    const Stereo frame = blend(oldHead.read(line) * oldLevel, head.read(line) * level, fade.advance());
    if (--framesToNextStep <= 0)
        playNextStep(settings);
    head.advance(line.length());
    oldHead.advance(line.length());
    return frame;
}

void PitchStepEngine::playNextStep(const RepeatSettings& settings) {
    ++step;
    followNewTime(settings);
    // A step count that a new time has already passed, or a step that would read beyond the audio captured for this
    // repeat, begins the next repeat instead.
    if (step >= stepCount || (retimed && stepRunsPastLoop())) {
        scaleStep = (scaleStep + 1) % settings.scale.size();
        head.speedOffset = head.speed() * speedRatio(settings.scale[scaleStep]) - 1.0f;
        beginRepeat(settings);
    }
    oldHead = head;
    oldLevel = level;
    level *= settings.levelPerStep;
    playing = level >= kInaudibleLevel;
    fade.position = 0.0f;

    const auto leadIn = static_cast<int>(head.speed() * kLongFadeSeconds * capture.sampleRate);
    head.position = loopStart + static_cast<int>(step * stepFrames) - leadIn - 1;
    head.offset = 0.0f;
    framesToNextStep = wholeFrames(stepFrames);
}

void PitchStepEngine::followNewTime(const RepeatSettings& settings) {
    // A new time takes over from the next step, within the loop that this repeat captured.
    const double frames = stepFramesOf(settings);
    if (settings.stepsPerRepeat == stepCount && frames == stepFrames)
        return;
    stepCount = settings.stepsPerRepeat;
    stepFrames = frames;
    retimed = true;
}

bool PitchStepEngine::stepRunsPastLoop() const {
    // At its speed, the step reads this far from the loop's start before the next one takes over.
    const double readEnd = step * stepFrames + head.speed() * stepFrames;
    return readEnd > capture.point - loopStart;
}

void PitchStepEngine::beginRepeat(const RepeatSettings& settings) {
    step = 0;
    stepCount = settings.stepsPerRepeat;
    stepFrames = stepFramesOf(settings);
    retimed = false;
    loopStart = capture.point - capture.loopFrames(settings.loopBeats);
}

double PitchStepEngine::stepFramesOf(const RepeatSettings& settings) const {
    return settings.loopBeats / settings.stepsPerRepeat * capture.beatFrames(settings.loopBeats);
}

void SpeedUpEngine::start(const Capture& newCapture, const RepeatSettings& settings) {
    capture = newCapture;
    period = level = decay = 1.0f;
    beginRepeat(settings);
    oldHead = head;
}

Stereo SpeedUpEngine::next(const DJLine& line, const RepeatSettings& settings) {
    level *= decay;
    if (level < kInaudibleLevel) {
        level = 0.0f;
        return {};
    }
    const Stereo frame = blend(oldHead.read(line), head.read(line), fade.position) * level;
    if (--framesToNextRepeat <= 0) {
        oldHead = head;
        beginRepeat(settings);
        --head.position;
        if (period < settings.finalPeriod * kNearFinalPeriod)
            decay = static_cast<float>(std::pow(kSpeedUpDecayPerSecond, 1.0 / capture.sampleRate));
    }
    head.advance(line.length());
    oldHead.advance(line.length());
    fade.advance();
    return frame;
}

void SpeedUpEngine::beginRepeat(const RepeatSettings& settings) {
    period += (settings.finalPeriod - period) * settings.approach;
    head = {.position = capture.point - capture.loopFrames(settings.loopBeats), .speedOffset = 1.0f / period - 1.0f};
    fade = {0.0f, fadeStep(kJumpSeconds, capture.sampleRate)};
    // The loop over the speed, in single precision: the period itself would round some repeats a frame short.
    const float loopFrames =
        static_cast<float>(settings.loopBeats) * static_cast<float>(capture.beatFrames(settings.loopBeats));
    framesToNextRepeat = wholeFrames(loopFrames / head.speed()) - 1;
}

void RollEngine::start(const Capture& newCapture, double initialBeats, const RepeatSettings& settings) {
    capture = newCapture;
    firstLoopBeats = initialBeats;
    playing = true;
    head.startAt(planRepeat(settings), capture.sampleRate);
}

Stereo RollEngine::next(const DJLine& line, const RepeatSettings& settings) {
    if (!playing)
        return {};
    const Stereo frame = head.next(line);
    if (head.getPosition() == nextJump)
        head.jumpTo(planRepeat(settings));
    return frame;
}

int RollEngine::planRepeat(const RepeatSettings& settings) {
    const int loopStart = capture.point - capture.loopFrames(std::max(settings.loopBeats, firstLoopBeats));
    nextJump = loopStart + wholeFrames(capture.loopFrames(settings.loopBeats));
    return loopStart;
}

} // namespace Nimb::T7M::DJ
