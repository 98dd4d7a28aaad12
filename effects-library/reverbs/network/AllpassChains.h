// Four chains of six Schroeder allpasses each, side by side in the lanes of a vector.
#pragma once

#include "dsp/maths/Denormals.h"
#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"

namespace Nimb::T7M {

using Fendrel::Dsp::Quad;

class AllpassChains {
public:
    static constexpr int kChains = 4;
    static constexpr int kStages = 6;
    /// In frames at 48 kHz and full size, chain by chain.
    using Lengths = std::array<std::array<float, kStages>, kChains>;
    using Coefficients = std::array<float, kStages>;

    struct Output {
        /// From halfway down the chains: earlier and denser than their ends.
        Quad tap;
        Quad end;
    };

    /// The factor that a size of 0..1 puts on the nominal lengths at a sample rate. It never falls as the size grows.
    using LengthLaw = float (*)(float size, float sampleRate);

    AllpassChains(const Lengths& nominalLengths, LengthLaw lengthLaw)
        : nominalLengths(nominalLengths), lengthLaw(lengthLaw) {}

    /// Silences the chains and gives them their full size. Every stage gets room for `headroomFrames` of modulation.
    /// No stage of a chain is ever longer than its last stage at full size, scaled from 48 kHz to `sampleRate`.
    void prepare(float sampleRate, int headroomFrames);
    void clear() { ring.clear(); }
    /// 0..1.
    void setSize(float size);
    void setCoefficients(const Coefficients& shape, float scale);

    /// `gain` scales the input and all that leaves a delay, so that a fade empties the chains.
    Output process(Quad input, Quad gain) {
        return run(input, gain, [](const Window& window, const Places& places) { return window.read(places, {}); });
    }

    /// Lengthens each stage of a chain by its lane of `extraFrames`, which must lie within the headroom.
    Output processModulated(Quad input, Quad gain, Quad extraFrames) {
        const auto extra = extraFrames.toArray();
        const auto whole = [&](int chain) { return static_cast<int>(extra[chain]); };
        const auto part = [&](int chain) { return extra[chain] - static_cast<float>(whole(chain)); };
        const Places newer = {kChains * whole(0), kChains * whole(1), kChains * whole(2), kChains * whole(3)};
        const Places older = {newer[0] + kChains, newer[1] + kChains, newer[2] + kChains, newer[3] + kChains};
        const Quad fraction(part(0), part(1), part(2), part(3));
        return run(input, gain, [&](const Window& window, const Places& places) {
            return (1.0f - fraction) * window.read(places, newer) + fraction * window.read(places, older);
        });
    }

private:
    static constexpr int kTappedStage = 2;

    /// One distance for each chain, in floats from the ring's moving start.
    using Places = std::array<int, kChains>;

    struct Stage {
        Quad coefficient;
        Places readPlaces{};
        int writePlace = 0;
    };

    /// The ring as one frame sees it. A vector store may write anywhere as far as the compiler knows, so a frame
    /// that kept reading the ring's members, its stages' coefficients or its own output through memory would load
    /// them again after every stage; copies in locals stay in registers.
    struct Window {
        float* samples = nullptr;
        int start = 0;
        int mask = 0;

        int indexOf(int place) const { return (start + place) & mask; }
        Quad read(const Places& places, const Places& shifts) const {
            const auto lane = [&](int chain) { return samples[indexOf(places[chain] + shifts[chain])]; };
            return {lane(0), lane(1), lane(2), lane(3)};
        }
    };

    int delayFrames(int chain, int stage, float scale) const;

    template <typename Read>
    Output run(Quad input, Quad gain, Read readDelays) {
        const Window window{.samples = ring.samples(), .start = ring.position, .mask = indexMask};
        Quad tap = 0.0f;
        Quad end = input * gain + Fendrel::Dsp::kCoarseDenormalGuard;
        for (int index = 0; index < kStages; ++index) {
            const Stage& stage = stages[index];
            const Quad coefficient = stage.coefficient;
            const Quad stageInput = end;
            end = readDelays(window, stage.readPlaces) * gain - coefficient * stageInput;
            (coefficient * end + stageInput).store(&window.samples[window.indexOf(stage.writePlace)]);
            if (index == kTappedStage)
                tap = end;
        }
        ring.position = window.indexOf(-kChains);
        return {.tap = tap, .end = end};
    }

    const Lengths& nominalLengths;
    LengthLaw lengthLaw;
    float sampleRate = 48000.0f;
    std::array<int, kChains> longestDelays{};
    std::array<Stage, kStages> stages;
    /// The delays of all stages end to end, with the chains interleaved. Its length is a power of two.
    kvSampleBuffer ring;
    int indexMask = 0;
};

} // namespace Nimb::T7M
