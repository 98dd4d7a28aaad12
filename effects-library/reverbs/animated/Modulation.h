// The LFO of the animated reverb, which is read once a block, and the detector whose triggers restart it.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"

#include <array>

namespace Nimb::T7M::AnimatedReverbSections {

/// Where a block lies in time, as the effect took it from its host record at `init` and at a change of tempo.
struct Timing {
    float sampleRate = 44100.0f;
    float tempo = 120.0f;
    float beatsPerSample = 120.0f / (44100.0f * 60.0f);
    float samplesPerBeat = 44100.0f * 60.0f / 120.0f;
    float beatPosition = 0.0f;
};

/// The speed of a cycle that runs freely or with the tempo. Phases run in single precision, one frame at a time.
struct CycleRate {
    float cyclesPerFrame(const Timing& timing) const {
        return synced ? timing.tempo / (beats * 60.0f * timing.sampleRate) : hertz / timing.sampleRate;
    }

    bool synced = false;
    float hertz = 1.0f;
    float beats = 1.0f;
};

class Lfo {
public:
    enum class Mode { free, hostLocked, triggered, triggeredRamp };
    enum class Target { pitchDepth, modRate, modDepth, animationDepth, animationBalance, animationRate };

    struct Route {
        Target target = Target::pitchDepth;
        float depth = 0.0f;
        bool inverted = false;
    };

    bool isTriggered() const { return mode == Mode::triggered || mode == Mode::triggeredRamp; }
    void restart() { phase = 0.0f; }
    /// Takes the value for a block, and moves on to its end.
    void step(const Timing& timing, int frames);
    /// `base` plus what the routes to this target add, within 0..1.
    float modulate(Target target, float base) const;

    Mode mode = Mode::free;
    CycleRate rate;
    std::array<Route, 2> routes;

private:
    /// The phase of a cycle that began with the song, for the block's start.
    float lockedPhase(const Timing& timing) const;

    float phase = 0.0f;
    float bipolar = 0.0f;
    float unipolar = 0.0f;
};

/// Fires when a fast envelope of the highs runs ahead of a slow one.
class TransientDetector {
public:
    void prepare(float sampleRate);
    /// How far the fast envelope's ratio to the slow one must rise above 1 to fire, at the highest threshold.
    static constexpr float kTriggerRatioSpan = 4.0f;

    /// 0..1.
    void setThreshold(float threshold) { triggerRatio = kTriggerRatioSpan * threshold * threshold + 1.0f; }

    /// Answers whether the block holds a trigger.
    bool process(const float* left, const float* right, int frames);

    /// The strongest transient since the last read, 0..1.
    float readStrength();
    /// 1 for the five reads after a trigger.
    float readIndicator();

private:
    kvBiquad highpass;
    float holdRelease = 0.0f;
    float fastCoefficient = 0.0f;
    float slowCoefficient = 0.0f;
    float triggerRatio = 1.0f;
    float hold = 1.0f;
    float fast = 0.0f;
    float slow = 0.0f;
    float largestRatio = 0.0f;
    int litReads = 0;
};

} // namespace Nimb::T7M::AnimatedReverbSections
