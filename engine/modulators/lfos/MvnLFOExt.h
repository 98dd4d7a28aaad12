#pragma once

// An LFO with random shapes, a warp of its waveform, a fade-in of its depth, and more ways to start over.

#include "engine/modulators/lfos/ShapedLfo.h"

namespace Mvn {

class MvnLFOExt final : public ShapedLfo {
public:
    enum : int {
        kShapeControl = kNumShapedParameters,
        kOneShot,
        kFadeIn,
        kLegatoRetrigger,
        kNoteOnRetrigger,
        kParameterCount
    };

    explicit MvnLFOExt(const ModuleContext& context);

    // Keys start and end no voices here. They may only retrigger the one voice of a global module.
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t /*channel*/, std::uint8_t /*note*/, std::uint8_t /*velocity*/) override {}
    void controlChange(std::uint8_t /*channel*/, std::uint8_t /*controller*/, std::uint8_t /*value*/) override {}

private:
    struct Options;
    class Voice;
    class Curve;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const override;
    const LfoShapeList& getShapes() const override;

    const Options& options;
};

} // namespace Mvn
