// Keeping an LFO in step with the song. These phases run from -1 to 1: two units make a cycle.
#pragma once

#include <cmath>

namespace Nimb::T7M {

/// Brings back a phase that is less than a cycle outside the range. A locked LFO may run backwards.
inline float wrapPhase(float phase) {
    return phase > 1.0f ? phase - 2.0f : phase <= -1.0f ? phase + 2.0f : phase;
}

/// Where an LFO belongs at a song position. `startOffset` is 1 more than its phase at position 0.
inline float phaseAtBeat(double beats, double unitsPerBeat, double startOffset = 1.0) {
    return static_cast<float>(std::fmod(std::abs(beats) * unitsPerBeat + startOffset, 2.0) - 1.0);
}

/// The distance from `phase` to `lockedPhase` the short way round. Exactly half a cycle away, it is the straight
/// distance.
inline float phaseLockDistance(float phase, float lockedPhase) {
    float difference = lockedPhase - phase;
    if (difference > 1.0f)
        difference -= 2.0f;
    else if (difference < -1.0f)
        difference += 2.0f;
    return difference;
}

/// The pull of a locked LFO, in units per second for each unit of distance.
constexpr float kPhaseLockPullPerSecond = 4.0f;

/// What to add to the increment of an LFO that steps every `stepSeconds`, to pull it the short way to `lockedPhase`.
inline float phaseLockCorrection(float phase, float lockedPhase, float stepSeconds) {
    return phaseLockDistance(phase, lockedPhase) * kPhaseLockPullPerSecond * stepSeconds;
}

/// `lockedPhase`, or the same place a cycle further, whichever lies within a cycle of `phase` on its side of 0. The
/// goal is moved before the difference is taken.
inline float phaseLockGoal(float phase, float lockedPhase) {
    if (phase < 0.0f && lockedPhase > phase + 1.0f)
        return lockedPhase - 2.0f;
    if (phase >= 0.0f && lockedPhase < phase - 1.0f)
        return lockedPhase + 2.0f;
    return lockedPhase;
}

/// As above for an LFO that steps every `stepFrames` frames, the step reckoned as frames times the sample period, and
/// the distance taken to the goal of `phaseLockGoal`.
inline float phaseLockCorrectionTimesPeriod(float phase, float lockedPhase, float stepFrames, float samplePeriod) {
    return (phaseLockGoal(phase, lockedPhase) - phase) * kPhaseLockPullPerSecond * stepFrames * samplePeriod;
}

/// `lockedPhase`, moved by a cycle when it lies more than one unit from `phase`.
inline float phaseLockNearest(float phase, float lockedPhase) {
    if (lockedPhase - phase > 1.0f)
        return lockedPhase - 2.0f;
    if (lockedPhase - phase < -1.0f)
        return lockedPhase + 2.0f;
    return lockedPhase;
}

/// As `phaseLockCorrection` for an LFO that steps every `stepFrames` frames, the step reckoned as frames over the
/// sample rate, and the distance taken to the goal of `phaseLockNearest`.
inline float phaseLockCorrectionOverRate(float phase, float lockedPhase, float stepFrames, float sampleRate) {
    return (phaseLockNearest(phase, lockedPhase) - phase) * kPhaseLockPullPerSecond * stepFrames / sampleRate;
}

} // namespace Nimb::T7M
