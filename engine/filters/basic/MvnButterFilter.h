#pragma once

// The resonant Butterworth low-pass or high-pass, of 12 dB an octave for each of its sections.

#include "engine/filters/common/MvnFilter.h"

namespace Fendrel::Dsp {
struct SectionCoefficients;
}

namespace Mvn::MvnButterFilter {

struct ButterFilterSettings;

template <int Sections>
class Engine final : public MvnFilter {
public:
    enum : int { kRez = kCutoff + 1, kHighPass, kParameterCount };

    explicit Engine(const ModuleContext& context);

    void computeImpulseResponse(std::span<float> out) const override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    /// "HP" is always the module's own value, so modulation does not reach it.
    Fendrel::Dsp::SectionCoefficients computeSection(float cutoff, float resonance) const;

    const ButterFilterSettings& options;
};

using ButterFilter12 = Engine<1>;
using ButterFilter24 = Engine<2>;

extern template class Engine<1>;
extern template class Engine<2>;

} // namespace Mvn::MvnButterFilter
