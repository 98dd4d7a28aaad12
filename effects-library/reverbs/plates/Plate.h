// The figure-of-eight plate network of Jon Dattorro, "Effect Design, Part 1" (1997), with all four tank allpasses
// modulated. The owner runs its stages in order, and may put a pitch layer between them.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"
#include "effects-library/blocks/filters/BandFilter.h"

#include <algorithm>
#include <array>

namespace Nimb::T7M {

class Plate {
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

    /// The tank's feedback runs from this at no Decay to just below 1 (0.999) at full.
    static constexpr float kLeastDecay = 0.1f;
    static constexpr float kDecaySpan = 0.899f;

    /// The places that make one channel's output: four in one half of the tank, and three in the other.
    using Taps = std::array<int, 7>;

public:
    /// Sizes and silences the lines. The modulation runs on.
    void prepare(float newSampleRate);
    /// A share of the longest pre-delay, 0.25 s.
    void setPreDelay(float share);
    void setInputLowCut(float frequencyHz) { inputFilter.setLowCut(frequencyHz, inverseSampleRate); }
    void setInputHighCut(float frequencyHz) { inputFilter.setHighCut(frequencyHz, inverseSampleRate); }
    void setDiffusion(float amount);
    void setDecay(float amount) { decay = kLeastDecay + kDecaySpan * amount * (2.0f - amount); }
    void setDampingLowCut(float frequencyHz);
    void setDampingHighCut(float frequencyHz);
    void setModulationRate(float frequencyHz);

    /// The network for one block. It holds a copy of the state that every frame changes, so that the copy can stay
    /// in registers while the ring is written; `finish` hands it back. The plate must not change meanwhile.
    class Run {
    public:
        explicit Run(Plate& plate)
            : plate(plate), ring(plate.ring.samples()), position(plate.position), inputFilter(plate.inputFilter),
              dampingA(plate.tankA.damping), dampingB(plate.tankB.damping), inputDiffusion(plate.inputDiffusion),
              decayDiffusion(plate.decayDiffusion), decay(plate.decay), phases(plate.phases),
              phaseIncrements(plate.phaseIncrements), longestAllpassDelays(plate.longestAllpassDelays) {}

        void finish() {
            plate.position = position;
            plate.inputFilter = inputFilter;
            plate.tankA.damping = dampingA;
            plate.tankB.damping = dampingB;
            plate.phases = phases;
        }

        /// Answers how many of the next `frames` frames can run as a batch: first the input stages of each frame, with
        /// `nextFrame`, `preDelay` and `diffuse`, then, after `rewind`, the tank of each, with `nextFrame`, `runTank`
        /// and `readTaps`. The two halves of the network share no state, so this changes nothing in what they do.
        int beginBatch(int frames) {
            if (position == 0) [[unlikely]]
                position = plate.slideRing();
            return std::min(frames, position);
        }

        /// Moves on to the next frame of the batch.
        void nextFrame() { frame = ring + --position; }

        /// Goes back to the first frame of a batch of `frames`.
        void rewind(int frames) { position += frames; }

        float preDelay(float input) {
            frame[plate.preDelayLine.start] = input;
            return frame[plate.preDelayLine.start + plate.preDelayFrames];
        }

        float diffuse(float input) {
            float sample = inputFilter.process(input);
#pragma GCC unroll 4
            for (std::size_t stage = 0; stage < plate.diffusers.size(); ++stage) {
                const Line& line = plate.diffusers[stage];
                sample = allpass(line, frame[line.end], inputDiffusion[stage / 2], sample);
            }
            return sample;
        }

        /// Runs both halves of the tank for a frame. `depth`, 0 to 0.5, is the share of their length by which the
        /// allpasses swing. What enters the second half passes through `shapeFeedback`.
        template <typename Shaper>
        void runTank(float diffused, float depth, const Shaper& shapeFeedback) {
            const auto delays = nextAllpassDelays(depth).toArray();
            const float intoA = diffused + decay * frame[plate.tankB.delay2.end - 1];
            const float intoB = diffused + decay * frame[plate.tankA.delay2.end - 1];
            runHalf(plate.tankA, dampingA, intoA, delays[0], delays[1]);
            runHalf(plate.tankB, dampingB, shapeFeedback(intoB), delays[2], delays[3]);
        }

        Fendrel::Dsp::Stereo readTaps() const {
            return {sumOf(plate.leftTaps), sumOf(plate.rightTaps)};
        }

    private:
        float readLinear(const Line& line, float delay) const {
            const auto whole = static_cast<int>(delay);
            const float newer = frame[line.start + whole];
            return newer + (frame[line.start + whole + 1] - newer) * (delay - static_cast<float>(whole));
        }

        float sumOf(const Taps& taps) const {
            return frame[taps[0]] + frame[taps[1]] - frame[taps[2]] + frame[taps[3]] - frame[taps[4]] - frame[taps[5]] -
                   frame[taps[6]];
        }

        /// `delayed` is what the caller has read from `line`.
        float allpass(const Line& line, float delayed, float coefficient, float input) {
            const float stored = input - coefficient * delayed;
            frame[line.start] = stored;
            return coefficient * stored + delayed;
        }

        /// Each follows a triangle wave of its own.
        Quad nextAllpassDelays(float depth) {
            phases += phaseIncrements;
            phases = selectIfLess(1.0f, phases, phases - 1.0f, phases);
            return (1.0f - abs(2.0f * phases - 1.0f) * depth) * longestAllpassDelays;
        }

        [[gnu::always_inline]] void runHalf(const TankHalf& half, kvBandFilter& damping, float input, float firstDelay,
                                            float secondDelay) {
            frame[half.delay1.start] =
                allpass(half.allpass1, readLinear(half.allpass1, firstDelay), -decayDiffusion[0], input);
            const float damped = damping.process(frame[half.delay1.end - 1]) * decay;
            frame[half.delay2.start] =
                allpass(half.allpass2, readLinear(half.allpass2, secondDelay), decayDiffusion[1], damped);
        }

        Plate& plate;
        float* const ring;
        /// Where this frame's places start.
        float* frame = nullptr;
        int position;
        kvBandFilter inputFilter;
        kvBandFilter dampingA;
        kvBandFilter dampingB;
        const std::array<float, 2> inputDiffusion;
        const std::array<float, 2> decayDiffusion;
        const float decay;
        Quad phases;
        const Quad phaseIncrements;
        const Quad longestAllpassDelays;
    };

private:
    /// Moves the newest `usedFrames` of the ring to its far end, and answers the position that reads them there.
    int slideRing();

    /// All the lines end to end, so that one step ages them all. The position runs down from `slideFrames` to 0, and
    /// the frames in use, `usedFrames` from the position on, then slide back up, so that no place ever wraps.
    kvSampleBuffer ring;
    int usedFrames = 0;
    int slideFrames = 0;
    int position = 0;

    float sampleRate = 44100.0f;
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
