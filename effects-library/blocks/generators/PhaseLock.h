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

/// What to add to the increment of an LFO that steps every `stepSeconds`, to pull it the short way to `lockedPhase`.
/// Exactly half a cycle away, it pulls straight towards `lockedPhase`.
inline float phaseLockCorrection(float phase, float lockedPhase, float stepSeconds) {
    constexpr float kPullPerSecond = 4.0f;
    float difference = lockedPhase - phase;
    if (difference > 1.0f)
        difference -= 2.0f;
    else if (difference < -1.0f)
        difference += 2.0f;
    return difference * kPullPerSecond * stepSeconds;
}

} // namespace Nimb::T7M
