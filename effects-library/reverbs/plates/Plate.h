// The figure-of-eight plate network of Jon Dattorro, "Effect Design, Part 1" (1997), with all four tank allpasses
// modulated. The owner runs its stages in order, and may put a pitch layer between them.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"
#include "effects-library/blocks/filters/BandFilter.h"

#include <array>

namespace Nimb::T7M {

class Plate {
public:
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

    /// Begins a frame.
    float preDelay(float input) {
        position = (position - 1) & indexMask;
        at(preDelayLine.start) = input;
        return at(preDelayLine.start + preDelayFrames);
    }

    float diffuse(float input) {
        float sample = inputFilter.process(input);
#pragma GCC unroll 4
        for (std::size_t stage = 0; stage < diffusers.size(); ++stage)
            sample = allpass(diffusers[stage], at(diffusers[stage].end), inputDiffusion[stage / 2], sample);
        return sample;
    }

    /// Runs both halves of the tank for a frame. `depth`, 0 to 0.5, is the share of their length by which the allpasses
    /// swing. What enters the second half passes through `shapeFeedback`.
    template <typename Shaper>
    void runTank(float diffused, float depth, const Shaper& shapeFeedback) {
        const auto delays = nextAllpassDelays(depth).toArray();
        const float intoA = diffused + decay * at(tankB.delay2.end - 1);
        const float intoB = diffused + decay * at(tankA.delay2.end - 1);
        runHalf(tankA, intoA, delays[0], delays[1]);
        runHalf(tankB, shapeFeedback(intoB), delays[2], delays[3]);
    }

    Fendrel::Dsp::Stereo readTaps() {
        return {sumOf(leftTaps), sumOf(rightTaps)};
    }

private:
    using Quad = Fendrel::Dsp::Quad;

    /// A stretch of the ring. What is written at its start reaches its end after the line's length.
    struct Line {
        int length() const { return end - start; }

        int start = 0;
        int end = 0;
    };

    struct TankHalf {
        Line allpass1;
        Line delay1;
        kvBandFilter damping;
        Line allpass2;
        Line delay2;
    };

    /// The places that make one channel's output: four in one half of the tank, and three in the other.
    using Taps = std::array<int, 7>;

    float& at(int place) {
        return ring[(position + place) & indexMask];
    }

    float readLinear(const Line& line, float delay) {
        const auto whole = static_cast<int>(delay);
        const float newer = at(line.start + whole);
        return newer + (at(line.start + whole + 1) - newer) * (delay - static_cast<float>(whole));
    }

    float sumOf(const Taps& taps) {
        return at(taps[0]) + at(taps[1]) - at(taps[2]) + at(taps[3]) - at(taps[4]) - at(taps[5]) - at(taps[6]);
    }

    /// `delayed` is what the caller has read from `line`.
    float allpass(const Line& line, float delayed, float coefficient, float input) {
        const float stored = input - coefficient * delayed;
        at(line.start) = stored;
        return coefficient * stored + delayed;
    }

    /// Each follows a triangle wave of its own.
    Quad nextAllpassDelays(float depth) {
        phases += phaseIncrements;
        phases = selectIfLess(1.0f, phases, phases - 1.0f, phases);
        return (1.0f - abs(2.0f * phases - 1.0f) * depth) * longestAllpassDelays;
    }

    [[gnu::always_inline]] void runHalf(TankHalf& half, float input, float firstDelay, float secondDelay) {
        at(half.delay1.start) =
            allpass(half.allpass1, readLinear(half.allpass1, firstDelay), -decayDiffusion[0], input);
        const float damped = half.damping.process(at(half.delay1.end - 1)) * decay;
        at(half.delay2.start) =
            allpass(half.allpass2, readLinear(half.allpass2, secondDelay), decayDiffusion[1], damped);
    }

    /// All the lines end to end, so that one step ages them all. Its length is a power of two.
    kvSampleBuffer ring;
    int indexMask = 0;
    int position = 0;

    float inverseSampleRate = 0.0f;
    Line preDelayLine;
    int preDelayFrames = 0;
    kvBandFilter inputFilter;
    std::array<Line, 4> diffusers;
    std::array<float, 2> inputDiffusion{};
    TankHalf tankA;
    TankHalf tankB;
    std::array<float, 2> decayDiffusion{};
    float decay = 0.0f;
    /// One lane for each allpass of the tank, in the order of the signal.
    Quad phases{0.0f, 0.71f, 0.32f, 0.9f};
    Quad phaseIncrements;
    Quad longestAllpassDelays;
    Taps leftTaps{};
    Taps rightTaps{};
};

} // namespace Nimb::T7M
