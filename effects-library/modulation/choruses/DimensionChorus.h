// A spatial chorus: two taps that sweep against each other are subtracted from the dry channels. Audio thread.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class DimensionChorus final : public T7Effect {
public:
    enum Parameter { kSpeed, kDepth, kIntensity, kSpread, kMix, kMonoMode, kParameterCount };

    DimensionChorus(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// Bounces between -1 and 1.
    struct Triangle {
        float next();

        float value = 0.0f;
        float step = 0.0f;
    };

    struct HighPass {
        float process(float input);

        float coefficient = 0.0f;
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    template <bool Mono>
    void render(const StereoBlock& block);
    float readAt(float position) const;

    HighPass highPass;
    Ring line;
    int writeIndex = 0;
    Triangle lfo;
    bool monoMode = false;
    RampedValue centreFrames;
    RampedValue depthFrames;
    RampedValue spreadFrames;
    /// 0 to 2. At 1 each channel hears one tap; above, the other tap joins in with the opposite sign.
    RampedValue balance;
    RampedValue mix;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the ramps
    /// arrived during the last one.
    bool rampedInLastBlock = false;
};

} // namespace Nimb::T7M
