// Adds a mono bass boost, a treble boost and freshly made harmonics to the dry signal.
#pragma once

#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class Enhancer final : public T7Effect {
public:
    enum Parameter { kLowGain, kLowFreq, kHighGain, kHighFreq, kHarmonics, kHarmonicsPhase, kOutput, kParameterCount };

    Enhancer(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    struct BassFilter {
        float process(float input);

        float coefficient = 0.0f;
        float first = 0.0f;
        float second = 0.0f;
    };

    struct TrebleFilter {
        void setCoefficient(float newCoefficient);
        float process(float input);

        float coefficient = 0.0f;
        float damping = 0.0f;
        float band = 0.0f;
        float low = 0.0f;
    };

    /// Rectifies what lies above the bass, and keeps the treble of that.
    struct HarmonicsGenerator {
        float process(float input, float amount);

        kvAllpassSplitter inputSplitter;
        kvAllpassSplitter outputSplitter;
    };

    struct Channel {
        TrebleFilter treble;
        HarmonicsGenerator harmonics;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;

    BassFilter bass;
    Channel left;
    Channel right;
    RampedValue bassAmount;
    RampedValue trebleAmount;
    RampedValue harmonicsAmount;
    RampedValue outputGain;
};

} // namespace Nimb::T7M
