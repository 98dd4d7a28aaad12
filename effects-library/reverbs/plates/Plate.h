// The figure-of-eight plate network of Jon Dattorro, "Effect Design, Part 1" (1997), with all four tank allpasses
// modulated. The owner runs its stages in order, and may put a pitch layer between them.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/blocks/filters/BandFilter.h"

#include <array>
#include <cmath>

namespace Nimb::T7M {

class Plate {
public:
    Plate();

    /// Sizes and silences the lines. The modulation runs on.
    void prepare(float sampleRate);
    /// A share of the longest pre-delay, 0.25 s.
    void setPreDelay(float share);
    void setInputLowCut(float frequencyHz) { inputFilter.setLowCut(frequencyHz, inverseSampleRate); }
    void setInputHighCut(float frequencyHz) { inputFilter.setHighCut(frequencyHz, inverseSampleRate); }
    void setDiffusion(float amount);
    void setDecay(float amount) { decay = 0.1f + 0.899f * amount * (2.0f - amount); }
    void setDampingLowCut(float frequencyHz);
    void setDampingHighCut(float frequencyHz);
    void setModulationRate(float frequencyHz);

    float preDelay(float input) {
        preDelayLine.push(input);
        return preDelayLine[preDelayFrames];
    }

    float diffuse(float input) {
        float sample = inputFilter.process(input);
        for (std::size_t stage = 0; stage < diffusers.size(); ++stage) {
            Ring& line = diffusers[stage];
            sample = allpass(line, line[line.length() - 1], inputDiffusion[stage / 2], sample);
        }
        return sample;
    }

    /// Runs both halves of the tank for a frame. `depth`, 0 to 0.5, is the share of their length by which the allpasses
    /// swing. What enters the second half passes through `shapeFeedback`.
    template <typename Shaper>
    void runTank(float diffused, float depth, const Shaper& shapeFeedback) {
        const float intoA = diffused + decay * tankB.output();
        const float intoB = diffused + decay * tankA.output();
        runHalf(tankA, intoA, depth);
        runHalf(tankB, shapeFeedback(intoB), depth);
    }

    Fendrel::Dsp::Stereo readTaps() const { return {leftTaps.read(tankB, tankA), rightTaps.read(tankA, tankB)}; }

private:
    /// A line whose delay follows a triangle wave.
    struct ModulatedLine {
        float read(float depth) {
            phase += increment;
            if (phase > 1.0f)
                phase -= 1.0f;
            const float delay = (1.0f - std::abs(2.0f * phase - 1.0f) * depth) * static_cast<float>(line.length() - 1);
            return line.readLinear(delay - 1.0f);
        }

        Ring line;
        float phase = 0.0f;
        float increment = 0.0f;
    };

    struct TankHalf {
        float output() const { return delay2[delay2.length() - 2]; }

        ModulatedLine allpass1;
        Ring delay1;
        kvBandFilter damping;
        ModulatedLine allpass2;
        Ring delay2;
    };

    /// One channel's output: four taps in one half of the tank, and three in the other.
    struct Taps {
        float read(const TankHalf& own, const TankHalf& other) const {
            return own.delay1[ages[0]] + own.delay1[ages[1]] - own.allpass2.line[ages[2]] + own.delay2[ages[3]] -
                   other.delay1[ages[4]] - other.allpass2.line[ages[5]] - other.delay2[ages[6]];
        }

        std::array<int, 7> ages{};
    };

    /// `delayed` is what the caller has read from `line`.
    static float allpass(Ring& line, float delayed, float coefficient, float input) {
        const float stored = input - coefficient * delayed;
        line.push(stored);
        return coefficient * stored + delayed;
    }

    void runHalf(TankHalf& half, float input, float depth) {
        half.delay1.push(allpass(half.allpass1.line, half.allpass1.read(depth), -decayDiffusion[0], input));
        const float damped = half.damping.process(half.delay1[half.delay1.length() - 1]) * decay;
        half.delay2.push(allpass(half.allpass2.line, half.allpass2.read(depth), decayDiffusion[1], damped));
    }

    float inverseSampleRate = 0.0f;
    Ring preDelayLine;
    int preDelayFrames = 0;
    kvBandFilter inputFilter;
    std::array<Ring, 4> diffusers;
    std::array<float, 2> inputDiffusion{};
    TankHalf tankA;
    TankHalf tankB;
    std::array<float, 2> decayDiffusion{};
    float decay = 0.0f;
    Taps leftTaps;
    Taps rightTaps;
};

} // namespace Nimb::T7M
