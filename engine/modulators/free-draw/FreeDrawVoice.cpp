/*
 * Moves a playhead over the drawn curve and puts out the value found there. Changes of time, tempo
 * and sample rate only mark the speed as stale, and sourceHook() works it out before it moves. A
 * tick then carries out a requested jump, or advances, or, when stopped as a slave, takes its
 * position from "Phase". At either end, reachEnd() wraps, turns round or stops, depending on the
 * loop mode.
 */
#include "engine/modulators/free-draw/FreeDrawVoice.h"

#include "dsp/maths/Clamp.h"

#include <cmath>
#include <utility>

namespace Mvn {
namespace {

// The jump modes in the settings are stored as these numbers, so the order must stay: 4 means the
// last step.
enum JumpMode { kStay, kToZero, kToOne, kToFirstStep, kToLastStep, kIntoFirstStep, kIntoSecondStep };

constexpr int kNumLoopModes = 4;
constexpr double kNumSteps = DrawnCurve::kNumSteps;
/// However fast the rate, a pass through the curve takes at least two ticks.
constexpr float kMostPassesPerTick = 0.5f;

} // namespace

void MvnFreedrawCurve::FreeDrawVoice::start() {
    // Cleared before the base class starts, so that whatever its start() sets is not overwritten.
    // The position is left alone.
    stopped = false;
    slave = false;
    ModulatorVoice::start();
    updateSpeed();
    output = jumped(options.startJumpMode, 0.0f);
}

void MvnFreedrawCurve::FreeDrawVoice::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    ModulatorVoice::noteOn(channel, note, velocity);
    triggerAsSettingsSay();
}

void MvnFreedrawCurve::FreeDrawVoice::reservedVoiceHook20() {
    speedIsStale = true;
    triggerAsSettingsSay();
}

void MvnFreedrawCurve::FreeDrawVoice::setBypassed(bool bypassed) {
    // Here the result of the jump mode is a fraction of the curve, not an output: kToOne puts the
    // playhead at the end, and kStay leaves it where it is.
    if (bypassed)
        position = jumped(options.bypassJumpMode, getOutputValue(kPlayheadOutput)) * kNumSteps;
    ModulatorVoice::setBypassed(bypassed);
}

void MvnFreedrawCurve::FreeDrawVoice::handleParameterChange(int index, float value) {
    switch (index) {
    case kTime:
    case kSpeedMultiplier:
        speedIsStale = true;
        break;
    case kRetrigger:
        handleRetrigger(isOn(value));
        break;
    case kLoop:
        setLoopMode(static_cast<LoopMode>(Fendrel::Dsp::choiceIndex(value, kNumLoopModes)));
        break;
    case kSlaveMode:
        setSlave(isOn(value));
        break;
    }
}

void MvnFreedrawCurve::FreeDrawVoice::sourceHook() {
    if (speedIsStale)
        updateSpeed();

    // The plain load keeps the costlier exchange out of ticks without a request. A jump takes the
    // place of the tick's normal move.
    if (jumpIsRequested.load(std::memory_order_relaxed) && jumpIsRequested.exchange(false))
        moveTo(requestedFraction);
    else if (!stopped)
        advance();
    else if (slave)
        followPhase();
}

float MvnFreedrawCurve::FreeDrawVoice::getOutputValue(int index) const {
    if (index == kPlayheadOutput)
        return static_cast<float>(position / kNumSteps);
    return index == kCurveOutput ? output.get() : 0.0f;
}

void MvnFreedrawCurve::FreeDrawVoice::requestJump(float fraction) {
    moveTo(fraction);
    // The fraction is stored before the flag, so a tick that sees the flag also finds the
    // fraction.
    requestedFraction = fraction;
    jumpIsRequested = true;
}

void MvnFreedrawCurve::FreeDrawVoice::play() {
    stopped = false;
    // The jump value lasts until the curve is read again; kStay keeps the present output until
    // then.
    output = jumped(options.startJumpMode, output);
    position = 0.0;
}

void MvnFreedrawCurve::FreeDrawVoice::stop() {
    stopped = true;
    output = jumped(options.releaseJumpMode, output);
}

void MvnFreedrawCurve::FreeDrawVoice::triggerAsSettingsSay() {
    if (options.triggerAtStartup)
        play();
    else
        stop();
}

void MvnFreedrawCurve::FreeDrawVoice::handleRetrigger(bool on) {
    // A curve that plays through is stopped only in order to start over.
    const bool stops = loopMode == LoopMode::Playthrough ? on : !on;
    if (stops)
        stop();
    if (on)
        play();
}

void MvnFreedrawCurve::FreeDrawVoice::setLoopMode(LoopMode mode) {
    if (std::exchange(loopMode, mode) != mode && loops())
        stopped = false;
    // Drops the backward direction that PingPong may have left, which the other modes would never
    // turn round.
    stepsPerTick = std::abs(stepsPerTick);
}

void MvnFreedrawCurve::FreeDrawVoice::setSlave(bool on) {
    if (std::exchange(slave, on) == on)
        return;
    // A slave has to be stopped for sourceHook() to follow "Phase". When released, a looping curve
    // runs on, while one that does not loop stays as it was.
    if (slave || loops())
        stopped = slave;
    speedIsStale = true;
}

void MvnFreedrawCurve::FreeDrawVoice::updateSpeed() {
    speedIsStale = false;
    const float passFrames = timeMultiplier(getVoiceParameter(kSpeedMultiplier)) *
                             getModule().periodSeconds(getVoiceParameter(kTime)) * getSampleRate();
    const auto tickFrames = static_cast<float>(getModule().getControlRate());
    // A pass of 48000 frames at 64 frames per tick gives 64 / 48000 * 512, about 0.68 steps per
    // tick. The lower limit on the pass caps this at 256 steps.
    stepsPerTick = slave ? 0.0 : tickFrames / std::max(passFrames, tickFrames / kMostPassesPerTick) * kNumSteps;
}

void MvnFreedrawCurve::FreeDrawVoice::advance() {
    const double next = position + stepsPerTick;
    position = next;
    // "Phase" shifts only the reading, not the playhead: 0.25 reads 128 steps ahead, and valueAt()
    // wraps the sum.
    output = curve.valueAt(getVoiceParameter(kPhase) * kNumSteps + next);
    // As a float, a position a hair short of the end has reached it.
    const auto reached = static_cast<float>(next);
    if (reached <= 0.0f || reached >= static_cast<float>(kNumSteps))
        reachEnd();
}

void MvnFreedrawCurve::FreeDrawVoice::reachEnd() {
    if (loopMode == LoopMode::Forward) {
        // Keeps the overshoot, so 512.4 goes on from 0.4 and the loop does not drift.
        position = DrawnCurve::wrap(position);
    } else if (loopMode == LoopMode::PingPong) {
        stepsPerTick = -stepsPerTick;
        // Going back from 511 rather than 512 keeps a very slow curve from counting as at the end
        // again on the next tick.
        position = std::clamp<double>(position, 0.0, DrawnCurve::kLastStep);
    } else {
        stopped = true;
        // Read directly, because valueAt() at the end would already give the first step.
        output = curve.getStep(DrawnCurve::kLastStep);
        position = 0.0;
    }
}

void MvnFreedrawCurve::FreeDrawVoice::followPhase() {
    const MvnFreedrawCurve& freedraw = getModule();
    const float beats = freedraw.isTempoSynced() ? freedraw.tempoSyncedDivision(getVoiceParameter(kTime)) : 1.0f;
    // With "Phase" at 0.5, a multiplier of 1 and a division of 4, the fraction is 0.125, which is
    // step 64. Without tempo sync, "Time" has no influence.
    moveTo(getVoiceParameter(kPhase) * timeMultiplier(getVoiceParameter(kSpeedMultiplier)) / beats);
}

void MvnFreedrawCurve::FreeDrawVoice::moveTo(float fraction) {
    const double next = DrawnCurve::wrap(fraction * kNumSteps);
    position = next;
    output = curve.valueAt(next);
}

float MvnFreedrawCurve::FreeDrawVoice::jumped(std::int64_t mode, float value) const {
    switch (mode) {
    case kToZero:
        return 0.0f;
    case kToOne:
        return 1.0f;
    case kToFirstStep:
        return curve.getStep(0);
    case kToLastStep:
        return curve.getStep(DrawnCurve::kLastStep);
    case kIntoFirstStep:
        // "Phase" counts here as a part of one step, not of the curve: 0.25 lies a quarter of the
        // way from step 0 to step 1.
        return curve.valueAt(getModule().getLimitedParameter(kPhase));
    case kIntoSecondStep:
        return curve.valueAt(getModule().getLimitedParameter(kPhase) + 1.0f);
    // kStay and numbers outside the list both end here.
    default:
        return value;
    }
}

} // namespace Mvn
