// The ways in which the modulation effects read a delay line at a delay that keeps moving.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/RampedValue.h"

#include <algorithm>

namespace Nimb::T7M {

/// The sum, not the mean, of two interpolated reads: at `age` and half a frame further back. It loses about the same
/// treble at every fraction, where the loss of a single read would flutter with the sweep. The reads are taken one
/// after the other: the second with its fraction half a frame further on, moving to the next pair of samples once that
/// fraction passes 1.
inline float readTapPair(const Ring& line, float age) {
    age = Fendrel::Dsp::clampTo(age, 0.0f, static_cast<float>(line.length() - 2));
    auto whole = static_cast<int>(age);
    const float fraction = age - static_cast<float>(whole);
    const float newest = line[whole];
    const float first = newest + (line[whole + 1] - newest) * fraction;
    float later = fraction + 0.5f;
    if (later > 1.0f) {
        later -= 1.0f;
        ++whole;
    }
    const float older = line[whole];
    return first + (older + (line[whole + 1] - older) * later);
}

/// The same sum as weights on the nearest samples: up to a fraction of a half both reads fall between the first two,
/// beyond it the second read reaches the third sample.
inline float readBlendedPair(const Ring& line, int whole, float fraction) {
    const float newest = line[whole];
    const float middle = line[whole + 1];
    if (fraction <= 0.5f)
        return 2.0f * (newest + (middle - newest) * (fraction + 0.25f));
    return (1.0f - fraction) * newest + 1.5f * middle + (fraction - 0.5f) * line[whole + 2];
}

inline float readBlendedPair(const Ring& line, float age) {
    age = Fendrel::Dsp::clampTo(age, 0.0f, static_cast<float>(line.length() - 2));
    const auto whole = static_cast<int>(age);
    return readBlendedPair(line, whole, age - static_cast<float>(whole));
}

/// Gives back the treble that `readTapPair` and `readBlendedPair` lose: a one-pole smoother that overshoots, since its
/// factor is above 1.
struct TrebleEmphasis {
    float process(float input, float factor) { return output += (input - output) * factor; }

    float output = 0.0f;
};

/// A ramped delay in frames may stop short of its target once the rest is too small to hear.
inline bool isAudiblyOffTarget(const RampedValue& delayFrames) {
    // What is left cannot be heard below a tenth of a frame and a thousandth of the delay.
    constexpr float kInaudibleShare = 0.001f;
    constexpr float kInaudibleFrames = 0.1f;
    return std::abs(delayFrames.target - delayFrames.current) >
           delayFrames.current * kInaudibleShare + kInaudibleFrames;
}

/// A read position that is steered at a control rate and travels at a constant speed in between.
class MovingHead {
public:
    explicit MovingHead(float startAge = 0.0f) : position(startAge) {}

    /// Sets the speed that reaches `targetAge` in `frames` frames. The head can stand still on the tape but never runs
    /// backwards, so a much longer delay takes longer to reach.
    void steer(float targetAge, int frames) { drift = std::min((targetAge - position) / frames, 1.0); }
    /// Once a frame.
    void advance() { position += drift; }
    float age() const { return static_cast<float>(position); }

private:
    /// In single precision a slow drift would be rounded away at long delays.
    double position;
    double drift = 0.0;
};

/// A read head of a tape that runs past it one frame a frame: a whole age and a fraction, and a speed of its own, -1
/// while its delay holds. The speed is set at a control rate and never turns positive, so the head never runs towards
/// newer frames faster than the tape. The age stays whole and the fraction single, so that a slow drift is not rounded
/// away at long delays.
class TapeHead {
public:
    explicit TapeHead(int startAge = 0) : whole(startAge) {}

    /// The speed that closes `error`, the target delay less the present one, over `frames` frames.
    void steer(float error, int frames) { speed = std::min(error * (1.0f / static_cast<float>(frames)) - 1.0f, 0.0f); }
    /// Moves the head by its speed. Each whole frame that it passes makes it a frame younger.
    void move(int lineLength) {
        fraction += speed;
        while (fraction < 0.0f) {
            fraction += 1.0f;
            whole = whole > 0 ? whole - 1 : lineLength - 1;
        }
    }
    /// The tape has moved on by a frame.
    void age(int lineLength) { whole = whole < lineLength - 1 ? whole + 1 : 0; }

    int whole = 0;
    float fraction = 0.0f;

private:
    float speed = -1.0f;
};

} // namespace Nimb::T7M
