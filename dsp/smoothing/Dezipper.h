// The one-pole smoother that hides the steps of a parameter. It belongs to the thread that renders.
#pragma once

#include "dsp/maths/Denormals.h"
#include "dsp/smoothing/TimeConstants.h"

#include <cmath>

namespace Fendrel::Dsp {

/// Call `next` for each sample and `settle` after each block. While `isSettled`, a block may use `getTarget` instead.
class Dezipper {
public:
    constexpr Dezipper() = default;
    constexpr explicit Dezipper(float value) : current(value), target(value) {}

    /// `sampleRate` is how often `next` is called. A time of 0 reaches each target in one step.
    void setTime(float timeMs, float sampleRate) { coefficient = smoothingCoefficient(timeMs, sampleRate); }
    void setCoefficient(float pole) { coefficient = pole; }

    void setTarget(float value) {
        target = value;
        const float share = std::abs(target - current) * kThresholdShare;
        threshold = share > kMinThreshold ? share : kMinThreshold;
        settled = target == current;
    }

    /// Jumps to the target.
    void snap() {
        current = target;
        settled = true;
    }

    void snapTo(float value) {
        target = value;
        snap();
    }

    /// One step towards the target. It needs no branch: a settled smoother's step gives the target exactly.
    float next() { return current = (current - target) * coefficient + target; }

    /// Ends the glide once the target is near. One that a non-finite value has derailed ends too.
    void settle() {
        current = flushDenormal(current);
        if (!(std::abs(target - current) >= threshold) || std::isinf(current)) {
            snap();
        }
    }

    bool isSettled() const { return settled; }
    float getCurrent() const { return current; }
    float getTarget() const { return target; }
    float getCoefficient() const { return coefficient; }

private:
    static constexpr float kThresholdShare = 0.002f;
    static constexpr float kMinThreshold = 1e-6f;

    float coefficient = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
    float threshold = kMinThreshold;
    bool settled = true;
};

} // namespace Fendrel::Dsp
