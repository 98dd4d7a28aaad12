// The envelope that is laid over an impulse while it is loaded.
#pragma once

#include "dsp/maths/VariableShaper.h"

namespace Fendrel::Dsp {

/// Attack, hold, decay and sustain follow one another from construction on; the owner starts the release.
class ADSR {
public:
    struct Shape {
        int attackFrames = 0;
        int holdFrames = 0;
        int decayFrames = 0;
        float sustainLevel = 1.0f;
        int releaseFrames = 0;
        float attackCurve = 0.0f;
        /// For the decay and the release.
        float fallCurve = 0.0f;
    };

    explicit ADSR(const Shape& envelopeShape) : shape(envelopeShape) { enter(Stage::Attack); }

    void release() { enter(Stage::Release); }

    float tick() {
        if (remaining == 0)
            return value;
        --remaining;
        const float phase = 1.0f - static_cast<float>(remaining) * step;
        const float result = value = variableShaper(phase, curve) * (end - start) + start;
        if (remaining == 0)
            advance();
        return result;
    }

private:
    enum class Stage { Attack, Hold, Decay, Release };

    void enter(Stage next) {
        stage = next;
        switch (stage) {
        case Stage::Attack:
            return moveTo(1.0f, shape.attackFrames, shape.attackCurve);
        case Stage::Hold:
            return moveTo(1.0f, shape.holdFrames, 0.0f);
        case Stage::Decay:
            return moveTo(shape.sustainLevel, shape.decayFrames, shape.fallCurve);
        case Stage::Release:
            return moveTo(0.0f, shape.releaseFrames, shape.fallCurve);
        }
    }

    void moveTo(float level, int frames, float curveAmount) {
        start = value;
        end = level;
        curve = curveAmount;
        remaining = frames;
        if (frames > 0)
            step = 1.0f / static_cast<float>(frames);
        else
            advance();
    }

    /// After the decay and after the release, the envelope rests where it has arrived.
    void advance() {
        value = end;
        if (stage == Stage::Attack)
            enter(Stage::Hold);
        else if (stage == Stage::Hold)
            enter(Stage::Decay);
    }

    Shape shape;
    Stage stage = Stage::Attack;
    float start = 0.0f;
    float end = 0.0f;
    float curve = 0.0f;
    float step = 0.0f;
    float value = 0.0f;
    int remaining = 0;
};

} // namespace Fendrel::Dsp
