// A short delay whose moving read head gives vibrato, sweeps or a shift of pitch. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/RampedValue.h"

namespace Nimb::T7M {

class DelayModulator {
public:
    /// Each is named after the course of the pitch, which is the slope of the delay's.
    enum class Mode { off, sine, square, sampleAndHold, saw, pitch };

    /// Returns to rest. The settings stay.
    void prepare(float newSampleRate);
    int lineLength() const { return line.length(); }

    void setRate(float rateHz) { increment = rateHz / sampleRate; }
    /// From 0 to 1, with no modulation in the middle.
    void setDepth(float value);
    void snap() { depthFrames.snap(); }

    void beginBlock(float rampFactor);
    /// In any mode but off.
    float process(float input);
    /// While off: keeps the line filled, so that a mode starts without a gap.
    void listen(float input) { line.push(input); }

    Mode mode = Mode::off;

private:
    /// From 0 to 1.
    float nextLfoValue();
    float shiftPitch(float lfoValue);
    /// 0..1, in steps of 1/32767.
    static float nextHoldValue();

    Ring line;
    float sampleRate = 44100.0f;
    RampedValue depthFrames;
    float phase = 0.0f;
    float increment = 0.0f;
    float holdOld = 0.0f;
    float holdNew = 0.0f;

    /// Two heads, half a window apart, take turns.
    float halfWindowFrames = 0.0f;
    float pitchAge = 0.0f;
    float pitchStep = 0.0f;
    float pitchSweep = 0.0f;
};

} // namespace Nimb::T7M
