// A stereo four-pole ladder with saturating feedback. It runs at twice the rate, and blends two neighbouring outputs.
#pragma once

#include "dsp/maths/Shapers.h"

#include <array>

namespace Nimb::T7M {

class MorphingLadder {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Low-passes of 24, 18 and 12 dB, a band-pass and a high-pass.
    static constexpr int kTaps = 5;

    struct Settings {
        float coefficient = 0.0f;
        float resonance = 0.0f;
        /// How much of the input reaches the saturator.
        float fat = 0.0f;
        int tap = 0;
        /// From `tap` at 0 to the next one at 1.
        float morph = 0.0f;
    };

    void reset() { *this = {}; }

    /// The morph moves on by `morphStep` between the two half frames.
    Stereo process(Stereo input, Settings& settings, float morphStep) {
        const float openness = (0.6f - settings.coefficient) * (0.6f - settings.coefficient);
        const float feedback = (3.5f * (openness * openness) + 3.02f * openness + 0.68f) * settings.resonance;
        const Stereo saturated = saturate(poles[3] - settings.fat * input);
        const Stereo gain = poleGain(settings.coefficient, saturated);

        step(input - feedback * saturated, gain);
        const Stereo first = output(settings);
        step(-feedback * saturate(poles[3]), gain);
        settings.morph += morphStep;
        return firstPath.process(first, kFirstPathCoefficient) +
               secondPath.process(output(settings), kSecondPathCoefficient);
    }

private:
    /// The coefficients of the half-band filter's two branches.
    static constexpr float kFirstPathCoefficient = 0.609f;
    static constexpr float kSecondPathCoefficient = 0.155f;
    /// Below this coefficient the saturated signal bends the cutoff.
    static constexpr float kBendBelow = 0.2f;

    /// One of the two branches of the half-band filter that returns to the host's rate.
    struct Allpass {
        Stereo process(Stereo input, float coefficient) {
            previousOutput = coefficient * input + previousInput - coefficient * previousOutput;
            previousInput = input;
            return previousOutput;
        }

        Stereo previousInput;
        Stereo previousOutput;
    };

    /// Twice the value within +-0.25, held at +-0.5 beyond, then bent by its cube.
    static Stereo saturate(Stereo value) {
        const Stereo clipped = abs(value + 0.25f) - abs(value - 0.25f);
        return clipped - 1.3333334f * (clipped * clipped * clipped);
    }

    /// At low cutoffs the saturated signal of both sides bends the cutoff itself.
    static Stereo poleGain(float coefficient, Stereo saturated) {
        const Stereo bent = coefficient >= kBendBelow
                                ? Stereo(coefficient)
                                : coefficient * (1.0f - (saturated + saturated.swapped()) * (kBendBelow - coefficient));
        return bent * ((1.0f - bent) * 0.8f + 1.0f);
    }

    /// Each pole is fed the sum of its last two inputs.
    void step(Stereo input, Stereo gain) {
        Stereo previous = ladderInput;
        ladderInput = input;
        for (Stereo& pole : poles) {
            const Stereo old = pole;
            pole = (input + previous - 2.0f * pole) * gain + pole;
            previous = old;
            input = pole;
        }
    }

    Stereo output(const Settings& settings) const {
        const Stereo highpass = ladderInput - 2.0f * poles[0] + poles[1];
        // The last tap has no next one to morph to.
        const Stereo taps[kTaps + 1] = {poles[3], poles[2], poles[1], poles[2] - poles[0], highpass, highpass};
        return Fendrel::Dsp::blend(taps[settings.tap], taps[settings.tap + 1], settings.morph);
    }

    Stereo ladderInput;
    std::array<Stereo, 4> poles;
    Allpass firstPath;
    Allpass secondPath;
};

} // namespace Nimb::T7M
