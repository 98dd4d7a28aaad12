// What the choruses have in common: the range of their delays, and the shapes of LFOs that count two units to a cycle.
#pragma once

#include "effects-library/framework/ContinuousTypes.h"

namespace Nimb::T7M {

/// 0 to 24 ms.
extern const kvParameterTypeSquared kvTypeChorusTime;

inline float chorusTimeFrames(float value, float sampleRate) {
    return kvTypeChorusTime.toPlain(value) * 0.001f * sampleRate;
}

/// Takes whole cycles off a phase until it is at most `end`.
inline float wrapPhase(float phase, float end) {
    while (phase > end)
        phase -= 2.0f;
    return phase;
}

/// Rises from 0 to 1 and falls back while `phase` runs from 0 to 2.
inline float triangleAt(float phase) {
    return phase <= 1.0f ? phase : 2.0f - phase;
}

/// Rounds the corners of a triangle between 0 and 1, which makes it all but a sine.
inline float roundCorners(float triangle) {
    return (3.0f - 2.0f * triangle) * triangle * triangle;
}

} // namespace Nimb::T7M
