// A chorus of three, four or six voices, each a moving head. The band below its low cut passes by. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/ModulatedReads.h"

#include <array>

namespace Nimb::T7M {

class MultiChorus final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kPreDelay, kWidth, kLowCut, kMode, kLfoWave, kMix, kParameterCount };

    MultiChorus(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;
    static constexpr std::size_t kHeads = 6;
    /// In frames. Even heads serve the left channel, odd ones the right.
    using Delays = std::array<float, kHeads>;

    enum class Voices { three, four, six };

    struct Layout {
        /// Two voices feed the other four.
        bool isCascade() const { return voices == Voices::six && !sineWave; }
        /// How far the LFO of each pair of heads is ahead of the pair before.
        float pairOffset() const;
        bool operator==(const Layout&) const = default;

        Voices voices = Voices::four;
        bool sineWave = true;
    };

    struct Crossover {
        /// Answers the high band.
        Stereo process(Stereo input, float coefficient);

        Stereo band;
        Stereo low;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    float sweepOfPair(int pair) const;
    Delays parallelDelays() const;
    Delays cascadeDelays() const;
    void steerHeads();
    Stereo playPair(std::size_t pair, const Ring& firstLine, const Ring& secondLine);
    void ageHeads();
    Stereo playParallel(Stereo input);
    Stereo playCascade(Stereo input);
    template <bool Cascade>
    void render(const StereoBlock& block);

    Layout layout;
    Layout lastLayout;
    Crossover crossover;
    Ring leftLine;
    Ring rightLine;
    std::array<TapeHead, kHeads> heads;
    TrebleEmphasis wetLeft;
    TrebleEmphasis wetRight;

    int controlCountdown = 1;
    /// Runs from -1 to 1, a step at each control update.
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    RampedValue depthFrames;
    RampedValue preDelayFrames;
    RampedValue lowCutCoefficient;

    RampedValue inputGain{.target = 1.0f};
    /// 0 at full width, 0.5 for mono.
    RampedValue narrowing;
    RampedValue dry;
    RampedValue wet;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
