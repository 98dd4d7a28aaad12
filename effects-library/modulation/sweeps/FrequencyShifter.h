// Moves every frequency up or down by the same number of hertz, or both ways at once, with feedback. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/sweeps/Quadrature.h"

namespace Nimb::T7M {

class FrequencyShifter final : public T7Effect {
public:
    enum Parameter { kMode, kFreq, kFeedback, kMix, kParameterCount };

    FrequencyShifter(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    enum class Mode { up, down, upAndDown, stereo };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void switchMode();
    template <typename Modulate>
    void render(const StereoBlock& block, float wetGain, Modulate modulate);

    Mode mode = Mode::up;
    /// It takes over once the wet signal has faded out.
    Mode modeTarget = Mode::up;
    kvQuadratureFilter filter;
    kvQuadratureOscillator oscillator;
    Stereo shifted;
    Stereo dcState;
    float dcCoefficient = 0.0f;
    float feedback = 0.0f;
    RampedValue mix;
};

} // namespace Nimb::T7M
