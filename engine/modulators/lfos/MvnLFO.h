/*
 * Builds on `ShapedLfo` by supplying the voices, the preview curve and the shape list, and
 * overrides program loading so that programs in legacy mode get a fixed "Speed x" after their
 * state is read.
 */
#pragma once

// The basic LFO, with the five classic shapes.

#include "engine/modulators/lfos/ShapedLfo.h"

namespace Mvn {

class MvnLFO final : public ShapedLfo {
public:
    explicit MvnLFO(const ModuleContext& context);

    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using ShapedLfo::setProgramState;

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
