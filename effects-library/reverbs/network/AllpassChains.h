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

    explicit AllpassChains(const Lengths& nominalLengths) : nominalLengths(nominalLengths) {}

    /// Silences the chains and gives them their full size. Every stage gets room for `headroomFrames` of modulation.
    void prepare(float sampleRate, int headroomFrames);
    void clear() { ring.clear(); }
    /// 0..1.
    void setSize(float size);
    void setCoefficients(const Coefficients& shape, float scale);

    /// `gain` scales the input and all that leaves a delay, so that a fade empties the chains.
    Output process(Quad input, Quad gain) {
        return run(input, gain, [this](const Places& places) { return read(places, {}); });
    }

    /// Lengthens each stage of a chain by its lane of `extraFrames`, which must lie within the headroom.
    Output processModulated(Quad input, Quad gain, Quad extraFrames) {
        const auto extra = extraFrames.toArray();
        const auto whole = [&](int chain) { return static_cast<int>(extra[chain]); };
        const auto part = [&](int chain) { return extra[chain] - static_cast<float>(whole(chain)); };
        const Places newer = {kChains * whole(0), kChains * whole(1), kChains * whole(2), kChains * whole(3)};
        const Places older = {newer[0] + kChains, newer[1] + kChains, newer[2] + kChains, newer[3] + kChains};
        const Quad fraction(part(0), part(1), part(2), part(3));
        return run(input, gain, [&](const Places& places) {
            return (1.0f - fraction) * read(places, newer) + fraction * read(places, older);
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

    int delayFrames(int chain, int stage, float size) const;
    int indexOf(int place) const { return (ring.position + place) & indexMask; }

    Quad read(const Places& places, const Places& shifts) const {
        const auto lane = [&](int chain) { return ring[indexOf(places[chain] + shifts[chain])]; };
        return {lane(0), lane(1), lane(2), lane(3)};
    }

    template <typename Read>
    Output run(Quad input, Quad gain, Read readDelays) {
        Output output{.tap = 0.0f, .end = input * gain + Fendrel::Dsp::kCoarseDenormalGuard};
        for (int index = 0; index < kStages; ++index) {
            const Stage& stage = stages[index];
            const Quad stageInput = output.end;
            output.end = readDelays(stage.readPlaces) * gain - stage.coefficient * stageInput;
            (stage.coefficient * output.end + stageInput).store(&ring[indexOf(stage.writePlace)]);
            if (index == kTappedStage)
                output.tap = output.end;
        }
        ring.position = indexOf(-kChains);
        return output;
    }

    const Lengths& nominalLengths;
    float rateScale = 1.0f;
    std::array<Stage, kStages> stages;
    /// The delays of all stages end to end, with the chains interleaved. Its length is a power of two.
    kvSampleBuffer ring;
    int indexMask = 0;
};

} // namespace Nimb::T7M
