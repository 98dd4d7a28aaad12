// A mono bucket-brigade chorus: a dark line whose level rises a little with its delay. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class VintageChorus final : public T7Effect {
public:
    enum Parameter { kRate, kDepth, kMix, kFeedback, kParameterCount };

    VintageChorus(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kSweepFallingQuery`: 1 while the sweep falls, else 0.
    kvData getData(int code) override;

private:
    /// The low-pass before the line: two single poles and a resonant pair, with a gain of 2.
    struct InputFilter {
        float process(float input);

        float coefficient = 0.0f;
        float first = 0.0f;
        float second = 0.0f;
        float band = 0.0f;
        float low = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    bool isRamping() const;
    float nextSweep();

    InputFilter inputFilter;
    Ring line;
    /// Runs from 0 to 2.
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float smoothedSweep = 0.0f;
    RampedValue depthFrames;
    RampedValue feedback;
    RampedValue dry;
    RampedValue wet;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the depth came
    /// within reach during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
