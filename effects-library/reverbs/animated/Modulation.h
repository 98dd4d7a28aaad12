// The LFO of the animated reverb, which is read once a block, and the detector whose triggers restart it.
#pragma once

#include "effects-library/blocks/filters/Biquad.h"

#include <array>

namespace Nimb::T7M::AnimatedReverbSections {

/// Where a block lies in time.
struct Timing {
    double sampleRate = 44100.0;
    double samplesPerBeat = 22050.0;
    double beatPosition = 0.0;
};

/// The speed of a cycle that runs freely or with the tempo.
struct CycleRate {
    double cyclesPerFrame(const Timing& timing) const {
        return synced ? 1.0 / (beats * timing.samplesPerBeat) : hertz / timing.sampleRate;
    }
    /// The phase at the block's start of a cycle that began with the song.
    double lockedPhase(const Timing& timing) const;

    bool synced = false;
    double hertz = 1.0;
    double beats = 1.0;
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
    void restart() { phase = 0.0; }
    /// Takes the value for a block, and moves on to its end.
    void step(const Timing& timing, int frames);
    /// `base` plus what the routes to this target add, within 0..1.
    float modulate(Target target, float base) const;

    Mode mode = Mode::free;
    CycleRate rate;
    std::array<Route, 2> routes;

private:
    double phase = 0.0;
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
