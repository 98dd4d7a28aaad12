// One copy of the vocal doubler: a pitch shifter whose detuning and lateness wander at random.
#pragma once

#include "effects-library/pitch/AveragingRing.h"
#include "effects-library/pitch/shifters/PeriodDetector.h"
#include "effects-library/pitch/shifters/SplicedTap.h"

namespace Nimb::T7M {

/// A pair of gains that reaches its target within a millisecond.
struct GlidingPan {
    /// The share of the way that it covers in a frame.
    static constexpr float kGlideShare = 0.1f;

    Stereo next() { return current += (target - current) * kGlideShare; }

    Stereo target = 1.0f;
    Stereo current = 1.0f;
};

/// What all the voices share: the input's history and how far they may stray from it.
struct DoublerSource {
    void prepare(float newSampleRate);
    void push(float sample) {
        detector.process(sample);
        history.push(sample);
    }

    AveragingRing<float> history;
    PeriodDetector detector;
    float sampleRate = 0.0f;
    /// Both in frames.
    float oldestAge = 0.0f;
    float grainLength = 0.0f;
    /// In seconds.
    float timingVariation = 0.0f;
    /// Pitch ratios less 1.
    float upShift = 0.0f;
    float downShift = 0.0f;
    /// 0 to 1: how much of the way to a new random pitch each renewal goes.
    float walkSpeed = 0.0f;
};

class DoublerVoice {
public:
    /// Starts at full level, detuned upwards or downwards.
    void reset(const DoublerSource& source, bool detuneUp);
    /// Starts from silence at the next block.
    void restart();
    /// Fades in or out from where the level stands.
    void setSounding(bool shouldSound) { sounding = shouldSound; }
    bool hasFadedOut() const { return !sounding && level == 0.0f; }

    void beginBlock(const DoublerSource& source, int frames);
    Stereo next(const DoublerSource& source);

    GlidingPan pan;

private:
    float fullShift(const DoublerSource& source) const { return up ? source.upShift : source.downShift; }
    void rewind(const DoublerSource& source);
    float periodsLater(float period) const;
    void steerUpward(const DoublerSource& source);
    void steerDownward(const DoublerSource& source);

    bool up = false;
    float shiftTarget = 0.0f;
    float shift = 0.0f;
    /// The voice keeps at least this many frames behind the input.
    float minDelay = 0.0f;
    SplicedTap tap;

    bool sounding = true;
    bool restartPending = false;
    float level = 1.0f;
    float levelStep = 0.0f;
    int framesToNewPitch = 0;
    int framesToNewDelay = 0;
};

} // namespace Nimb::T7M
