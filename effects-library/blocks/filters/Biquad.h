// A stereo biquad in direct form II, or a one-pole filter in its place, whose coefficients can glide.
#pragma once

#include "effects-library/blocks/filters/BiquadDesign.h"

namespace Nimb::T7M {

/// The setters take frequencies in Hz. With `loadNow` the filter starts afresh with the new design; otherwise the
/// ramped calls glide to it, while the others use it at once. `amplitude` is 10^(dB/40).
class kvBiquad {
public:
    void setPeak(float frequency, float amplitude, float q, float outputGain, float sampleRate, bool loadNow);
    void setLowShelf(float frequency, float amplitude, float q, float outputGain, float sampleRate, bool loadNow);
    void setHighShelf(float frequency, float amplitude, float q, float outputGain, float sampleRate, bool loadNow);
    void setLowpass(float frequency, float q, float outputGain, float sampleRate, bool loadNow);
    void setHighpass(float frequency, float q, float outputGain, float sampleRate, bool loadNow);
    void setOnePoleLowpass(float frequency, float sampleRate, bool loadNow);
    void setOnePoleHighpass(float frequency, float sampleRate, bool loadNow);

    /// Clears the state and ends any glide. Without a positive rate, later glides take a single sample.
    void reset(float sampleRate);
    /// Takes the other's design and glide speed, but neither its state nor its one-pole mode.
    void copyFrom(const kvBiquad& other, bool loadNow);

    void rampCoefficients() {
        glide(current.b0, target.b0);
        glide(current.b1, target.b1);
        glide(current.b2, target.b2);
        glide(current.a1, target.a1);
        glide(current.a2, target.a2);
        // Each step rounds a1 and a2 on their own. Near a1 = -2, at a low cutoff and a high rate, that can leave the
        // pair outside the stable range for thousands of frames as the cutoff glides down. The pair lands on its
        // design in the frame it would leave.
        const bool stable =
            current.a2 < 1.0f && 1.0f + current.a1 + current.a2 > 0.0f && 1.0f - current.a1 + current.a2 > 0.0f;
        if (!stable) {
            current.a1 = target.a1;
            current.a2 = target.a2;
        }
    }

    float process(float input) { return tick(target, leftState, input); }
    void processStereo(float left, float right, float& outLeft, float& outRight) {
        outLeft = tick(target, leftState, left);
        outRight = tick(target, rightState, right);
    }
    void processStereoRamped(float left, float right, float& outLeft, float& outRight) {
        rampCoefficients();
        outLeft = tick(current, leftState, left);
        outRight = tick(current, rightState, right);
    }

    float processOnePole(float input) { return tickOnePole(target, leftState, input); }
    void processOnePoleStereo(float left, float right, float& outLeft, float& outRight) {
        outLeft = tickOnePole(target, leftState, left);
        outRight = tickOnePole(target, rightState, right);
    }
    void processOnePoleStereoRamped(float left, float right, float& outLeft, float& outRight) {
        current.b1 += (target.b1 - current.b1) * rampFactor;
        outLeft = tickOnePole(current, leftState, left);
        outRight = tickOnePole(current, rightState, right);
    }

private:
    /// The one-pole filter keeps its coefficient in `b1`. A default set passes the signal through.
    struct Coefficients {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };
    struct State {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    static float tick(const Coefficients& set, State& state, float input) {
        const float node = input - set.a1 * state.s1 - set.a2 * state.s2;
        const float output = set.b0 * node + set.b1 * state.s1 + set.b2 * state.s2;
        state = {node, state.s1};
        return output;
    }
    /// Once a step rounds to nothing the coefficient lands on its target. Left short of it, the coefficients of a
    /// narrow low peak at a high rate can stall outside the stable range.
    void glide(float& coefficient, float goal) const {
        const float next = coefficient + (goal - coefficient) * rampFactor;
        coefficient = next == coefficient ? goal : next;
    }
    float tickOnePole(const Coefficients& set, State& state, float input) const {
        state.s1 += (input - state.s1) * set.b1;
        return onePoleHighpass ? input - state.s1 : state.s1;
    }

    void setDesign(const BiquadDesign& design, float outputGain, float sampleRate, bool loadNow);
    void setOnePole(bool highpass, float frequency, float sampleRate, bool loadNow);
    void setGlideSpeed(float sampleRate);
    void restart();

    Coefficients target;
    Coefficients current;
    float rampFactor = 1.0f;
    bool onePoleHighpass = false;
    State leftState;
    State rightState;
};

} // namespace Nimb::T7M
