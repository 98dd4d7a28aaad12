#pragma once

// What a layer does to the sum of its voices. Audio thread, or under the edit lock.

#include "dsp/smoothing/Dezipper.h"

namespace Mvn {

/// Hides the click of voices that were cut off, by letting their last output values die away.
class StealTail {
public:
    /// Adds a voice to what is left of the earlier ones. The gain then falls from 1 by `ratePerFrame`.
    void take(float lastLeft, float lastRight, float ratePerFrame);
    void addTo(float** outputs, int offset, int count);
    bool isSounding() const { return gain != 0.0f; }

private:
    float left = 0.0f;
    float right = 0.0f;
    float gain = 0.0f;
    float rate = 0.0f;
};

/// A smoothed gain for each side.
class LevelStage {
public:
    void setTime(float timeMs, float sampleRate);
    void setTargets(float left, float right);
    void snap();
    void process(float** buffers, int offset, int count);
    /// At control rate.
    void settle();

private:
    Fendrel::Dsp::Dezipper sides[2];
};

} // namespace Mvn
