// A value that follows its target without a click: in a straight line within a block, exponentially across blocks.
#pragma once

#include <cmath>

namespace Nimb::T7M {

struct RampedValue {
    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;

    /// Jumps to the target.
    void snap() {
        current = target;
        step = 0.0f;
    }
    bool isMoving() const { return current != target; }

    /// Sets the step for one block, and answers whether the value moves in it.
    bool beginBlock(float rampFactor) {
        step = stepTowards(current, target, rampFactor);
        return step != 0.0f;
    }
    /// The value for the next sample of the block.
    float next() { return current += step; }

    /// The other way to move, without `beginBlock`: a share of the remaining distance at every sample.
    float glide(float coefficient) { return current += (target - current) * coefficient; }
    /// As above with the share given as the product of two factors, such as a rate per second and the sample period,
    /// multiplied into the distance one after the other.
    float glide(float factor, float otherFactor) { return current += (target - current) * factor * otherFactor; }

    /// A step too small to matter is not taken: the value is set to its target instead.
    static float stepTowards(float& value, float goal, float rampFactor) {
        constexpr float kSmallestStep = 1e-6f;
        const float increment = (goal - value) * rampFactor;
        if (std::abs(increment) >= kSmallestStep)
            return increment;
        value = goal;
        return 0.0f;
    }
};

template <typename... Values>
void snapRamps(Values&... values) {
    (values.snap(), ...);
}

template <typename... Values>
void advanceRamps(Values&... values) {
    (values.next(), ...);
}

template <typename... Values>
bool anyMoving(const Values&... values) {
    return (values.isMoving() || ...);
}

} // namespace Nimb::T7M
