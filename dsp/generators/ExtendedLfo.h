// A low-frequency oscillator that adds two random shapes and a warp of its phase to the classic shapes.
#pragma once

#include "dsp/generators/SimpleLfo.h"

namespace Fendrel::Dsp {

class ExtendedLfo : public NaiveSawOscillator {
public:
    /// The random shapes' values at the start and at the end of the present cycle.
    float currentRandom = 0.234f;
    float nextRandom = 0.123f;

    LfoShape getShape() const { return shape; }

    /// A cycle of random steps holds two values, so it runs at half the rate.
    void setShape(LfoShape newShape) {
        shape = newShape;
        rateScale = shape == LfoShape::RandomSteps ? 0.5f : 1.0f;
    }

    /// Above 0 the waveform lingers at its start and hurries at its end; below 0 the other way round.
    void setWarp(float amount) {
        constexpr float kLeastSquaredSpan = 0.0001f;
        const float span = std::exp2(amount) - 1.0f;
        const bool isStraight = span * span < kLeastSquaredSpan;
        warp = isStraight ? 0.0 : amount;
        warpNorm = isStraight ? 1.0f : 1.0f / span;
    }

    /// From 0 to 1.
    float valueAt(float position) const {
        if (warp != 0.0)
            position = 2.0f * static_cast<float>((std::exp2(warp * (position + 1.0) * 0.5) - 1.0) * warpNorm) - 1.0f;

        switch (shape) {
        case LfoShape::RandomSteps:
            return position < 0.0f ? currentRandom : nextRandom;
        case LfoShape::RandomGlide:
            return (currentRandom - nextRandom) * (1.0f - position) * 0.5f + nextRandom;
        default:
            return classicLfoValue(shape, position);
        }
    }

    /// Takes the random values of a new cycle. `draw` gives one from 0 to 1.
    void renewRandomValues(auto draw) {
        currentRandom = shape == LfoShape::RandomSteps ? draw() : nextRandom;
        nextRandom = draw();
    }

    /// Answers the value at the present phase, then advances.
    float next(auto draw) {
        const float value = valueAt(phase);
        if (advance())
            renewRandomValues(draw);
        return value;
    }

private:
    LfoShape shape = LfoShape::RampUp;
    double warp = 0.0;
    double warpNorm = 1.0;
};

} // namespace Fendrel::Dsp
