// Ten octave bands as a parallel bank of fixed resonators. A slider changes only the weight of its band.
#pragma once

#include "effects-library/framework/T7Effect.h"

#include <array>

namespace Nimb::T7M {

class GraphicEQ final : public T7Effect {
public:
    static constexpr int kBands = 10;
    /// The bands come first, from the lowest upwards.
    static constexpr int kOutput = kBands;
    static constexpr int kParameterCount = kOutput + 1;

    GraphicEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using PerBand = std::array<float, kBands>;
    /// One for each band, and the output gain.
    using Weights = std::array<float, kBands + 1>;

    struct Channel {
        float previousInput = 0.0f;
        float inputBeforeThat = 0.0f;
        PerBand outputs{};
        PerBand previousOutputs{};
        /// A one-pole low-pass that takes over below the lowest band.
        float lowPath = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void designBank();
    float sliderGain(int index) const;
    float filter(Channel& channel, float input) const;

    PerBand firstFeedback{};
    PerBand secondFeedback{};
    Weights flatWeights{};
    Weights targetWeights{};
    Weights weights{};
    /// One weight glides in each frame.
    int glidingWeight = kOutput;
    float lowPathCoefficient = 0.0f;
    float lowPathGain = 0.0f;
    Channel left;
    Channel right;
};

} // namespace Nimb::T7M
