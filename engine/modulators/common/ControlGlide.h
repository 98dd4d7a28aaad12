#pragma once

// The parameter smoother, stepped once in each control period. Audio thread.

#include "dsp/smoothing/Dezipper.h"
#include "engine/base/plugin/InternalPlugin.h"

#include <limits>

namespace Mvn {

class ControlGlide {
public:
    /// The limit for times in settings: any finite time glides, if ever more slowly.
    static constexpr float kLongestMs = std::numeric_limits<float>::max();

    void setTime(float timeMs, const Fendrel::InternalPlugin& module) {
        setTime(timeMs, module.getSampleRate() * module.getControlRateInverse());
    }
    /// `ticksPerSecond` is how often `tick` is called.
    void setTime(float timeMs, float ticksPerSecond) { smoother.setTime(timeMs, ticksPerSecond); }
    bool isImmediate() const { return smoother.getCoefficient() == 0.0f; }
    void setTarget(float value) { smoother.setTarget(value); }

    float tick() {
        const float value = smoother.next();
        if (!smoother.isSettled())
            smoother.settle();
        return value;
    }

    /// Jumps to the target, and answers it.
    float finish() {
        smoother.snap();
        return smoother.getTarget();
    }

private:
    Fendrel::Dsp::Dezipper smoother;
};

} // namespace Mvn
