// An envelope of curved segments: delay, attack, two decays, sustain and release. The owner fills in its shape.
#pragma once

namespace Nimb::T7M {

struct T7EnvelopeGenerator {
    enum class Stage { delay, attack, decay1, decay2, sustain, release };
    enum class Mode { sustaining, looping, oneShot };

    /// Lengths count calls of `next`.
    int delaySamples = 0;
    int attackSamples = 0;
    int decay1Samples = 0;
    int decay2Samples = 0;
    int releaseSamples = 0;
    /// Where the first decay ends.
    float breakLevel = 0.0f;
    float sustainLevel = 0.0f;
    /// 1 is a straight segment. Below 1 it leaves fast and settles slowly.
    float attackCurve = 1.0f;
    float decay1Curve = 1.0f;
    float decay2Curve = 1.0f;
    float releaseCurve = 1.0f;
    Mode mode = Mode::sustaining;

    float value = 0.0f;
    float target = 0.0f;
    float increment = 0.0f;
    float curve = 1.0f;
    int samplesLeft = 0;
    Stage stage = Stage::release;
    bool gate = false;

    void noteOn();
    void noteOff();
    void restart();
    void startSegment(float level, int samples, float segmentCurve);
    /// Moves on from a segment that has run out.
    void nextStage();
    /// Takes one step and answers the level.
    float next();

private:
    void enter(Stage newStage);
};

} // namespace Nimb::T7M
