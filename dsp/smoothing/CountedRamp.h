// A straight line over a given number of steps, for fades and glides. It belongs to the thread that renders.
#pragma once

namespace Fendrel::Dsp {

/// The value is worked out from the steps that remain, so it lands exactly on the target.
class CountedRamp {
public:
    constexpr CountedRamp() = default;
    constexpr explicit CountedRamp(float value) : target(value), current(value) {}

    /// Heads from the current value to `to`; without steps it jumps there.
    constexpr void rampTo(float to, int steps) { start(current, to, steps); }

    constexpr void start(float from, float to, int steps) {
        if (steps <= 0) {
            snapTo(to);
            return;
        }
        current = from;
        target = to;
        remaining = steps;
        step = (to - from) * (1.0f / static_cast<float>(steps));
    }

    /// Jumps to the target.
    constexpr void snap() { snapTo(target); }
    constexpr void snapTo(float value) { *this = CountedRamp(value); }

    constexpr float next() {
        if (remaining > 0) {
            --remaining;
            current = target - static_cast<float>(remaining) * step;
        }
        return current;
    }

    constexpr bool isRunning() const { return remaining > 0; }
    constexpr int getRemaining() const { return remaining; }
    constexpr float getCurrent() const { return current; }
    constexpr float getTarget() const { return target; }

    /// The slope of the latest ramp, also after it has run out; 0 after a jump.
    constexpr float getStep() const { return step; }

private:
    float target = 0.0f;
    float step = 0.0f;
    float current = 0.0f;
    int remaining = 0;
};

} // namespace Fendrel::Dsp
