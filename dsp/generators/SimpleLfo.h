// A low-frequency oscillator with the five classic shapes. Its owner steps it, once a frame or once a control tick.
#pragma once

#include "dsp/maths/Clamp.h"

#include <cmath>

namespace Fendrel::Dsp {

/// A phase that runs from -1 up to 1.
struct NaiveSawOscillator {
    static constexpr float kCycleStart = -1.0f;
    static constexpr float kCycleLength = 2.0f;

    float increment = 0.0f;
    float phase = 0.0f;
    float rateScale = 1.0f;

    /// The frequency in hertz times the seconds of a step. It is limited to half a cycle.
    void setCyclesPerStep(float cycles) { increment = kCycleLength * clampTo(cycles, 0.0f, 0.5f); }

    /// True when a new cycle has begun.
    bool advance() {
        phase += rateScale * increment;
        const bool wraps = phase >= kCycleStart + kCycleLength;
        if (wraps)
            phase -= kCycleLength;
        return wraps;
    }
};

/// Settings store these numbers. Only an `ExtendedLfo` has the random shapes.
enum class LfoShape { None = -1, RampDown, RampUp, Triangle, Sine, Square, RandomSteps, RandomGlide };

/// From 0 to 1; always 0 for a shape that is not one of the five.
inline float classicLfoValue(LfoShape shape, float phase) {
    switch (shape) {
    case LfoShape::RampDown:
        return 1.0f - (phase + 1.0f) * 0.5f;
    case LfoShape::RampUp:
        return (phase + 1.0f) * 0.5f;
    case LfoShape::Triangle:
        return std::abs(phase);
    case LfoShape::Sine: // Two parabolas.
        return 2.0f * phase * (1.0f - std::abs(phase)) + 0.5f;
    case LfoShape::Square:
        return phase >= 0.0f ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

struct SimpleLfo : NaiveSawOscillator {
    LfoShape shape = LfoShape::RampUp;

    float valueAt(float position) const { return classicLfoValue(shape, position); }

    /// Answers the value at the present phase, then advances.
    float next() {
        const float value = valueAt(phase);
        advance();
        return value;
    }
};

} // namespace Fendrel::Dsp
