// A phase-vocoder pitch shifter. It reads the left input only, and has no dry path. Audio thread.
#pragma once

#include "effects-library/blocks/OverlapFFT.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

/// The frequency, in bins, of the partial in `bin` whose phase ran from `previousPhase` to `phase` over one hop of a
/// quarter frame. The phase lead is taken in double precision, and the frequency rounded once.
float partialFrequency(float phase, float previousPhase, std::size_t bin);

class PitchShift final : public T7Effect, private OverlapFFT {
public:
    enum Parameter { kShift, kParameterCount };

    PitchShift(kvDSP_Parent* parent, const T7HostInfo* host);

    using T7Effect::process;
    void processBlock(const StereoBlock& block) override;

private:
    static constexpr int kFrameSize = 2048;

    /// What is known of one bin. Frequencies are in bins.
    struct Partial {
        float magnitude = 0.0f;
        float frequency = 0.0f;
        float analysisPhase = 0.0f;
        float synthesisPhase = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void processFrame(Bins bins) override;
    void analyse(Bins bins);
    void shiftInto(Bins bins) const;
    void synthesise(Bins bins);

    std::array<Partial, kFrameSize / 2> partials;
    /// Each bin's synthesis phase while it is wrapped.
    std::array<float, kFrameSize / 2> phases{};
    RampedValue ratio;
    bool firstFrame = true;
};

} // namespace Nimb::T7M
