// A comb filter or a ring modulator that is tuned to a harmonic of the input's own pitch.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/eq/PeriodTracker.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class HarmonicEQ final : public T7Effect {
public:
    enum Parameter { kMode, kSmoothing, kHarmonic, kGain, kParameterCount };

    HarmonicEQ(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// The first four leave the signal as it is.
    enum class Mode { equalizer, lowpass, bandpass, highpass, comb, ringModulator };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void aimAt(float frames);
    void followPitch(float sample);
    float nextCarrier();

    Mode mode = Mode::equalizer;
    float smoothingCoefficient = 0.0f;
    float harmonic = 1.0f;
    float amount = 0.0f;

    PeriodTracker tracker;
    RampedValue periodFrames;
    RampedValue cyclesPerFrame;
    /// Until then, an estimate applies without a glide.
    bool hasFoundPitch = false;
    Ring leftHistory;
    Ring rightHistory;
    /// From -1 to 1.
    float carrierPhase = 0.0f;
};

} // namespace Nimb::T7M
