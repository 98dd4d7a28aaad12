#pragma once

// The parameters "Min", "Max" and "Shape", which bend a position in 0..1 and spread it over a range. Any thread.

#include "engine/modulators/common/CurveModulator.h"

namespace Mvn {

/// A cubic through (0, 0) and (1, 1), which `bend` in -1..1 pulls down or pushes up.
float shapeCurve(float position, float bend);

struct ShapedRange {
    float min = 0.0f;
    float max = 1.0f;
    /// 0.5 is a straight line.
    float shape = 0.5f;

    float at(float position) const;
};

/// The base of the modulators that have these parameters and show their curve.
class ShapedRangeModulator : public CurveModulator {
public:
    enum : int { kMin = kFirstModulatorParameter, kMax, kShape, kFirstOwnParameter };

    explicit ShapedRangeModulator(const ModuleContext& context);

    std::string getWaveformName(int /*index*/) const override { return getDisplayName(); }

protected:
    /// From the module's own values, without modulation.
    ShapedRange getShapedRange() const;
    /// Where on the curve an input lies.
    virtual float positionOf(float input) const;

private:
    class Curve;

    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const final;
};

} // namespace Mvn
