// The digital vocoder: frames of the carrier pass through the filter that predicts the same frames of the modulator.
#pragma once

#include "effects-library/blocks/filters/Lpc.h"

#include <array>

namespace Nimb::T7M {

class CrossSynthesis {
public:
    /// Also the delay, in steps. Two frames overlap by half.
    static constexpr int kFrameLength = 720;

    CrossSynthesis();
    CrossSynthesis(const CrossSynthesis&) = delete;
    CrossSynthesis& operator=(const CrossSynthesis&) = delete;

    void reset();
    /// Silences one position of every frame.
    void clearSlot(int slot);
    float step(float modulator, float carrier);
    /// The weight of the first frame at each position; the second frame takes the rest.
    const std::array<float, kFrameLength>& analysisWindow() const { return window; }

    /// Both apply from the next frame on. The ratio, 0.5 to 2, stretches the modulator and so lowers its formants.
    float level = 0.0f;
    float formantRatio = 1.0f;

private:
    static constexpr int kOrder = 48;

    struct Frame {
        std::array<float, kFrameLength> modulator{};
        /// Ahead of `position` it holds the last synthesis, behind it the new carrier.
        std::array<float, kFrameLength> carrier{};
        int position = 0;
    };

    float exchange(Frame& frame, float windowedModulator, float carrier);
    std::span<const float> stretch(const Frame& frame);
    void synthesiseFrame(Frame& frame);

    std::array<Frame, 2> frames;
    std::array<float, kFrameLength> window{};
    std::array<float, 2 * kFrameLength> stretched{};
    std::array<float, kOrder> reflections{};
    float filterGain = 0.0f;
    kvLpc filter;
};

} // namespace Nimb::T7M
