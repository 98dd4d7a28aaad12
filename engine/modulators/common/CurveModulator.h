#pragma once

// The base of the modulators that offer the editor a curve to draw.

#include "engine/base/display/SampleProvider.h"
#include "engine/base/plugin/ParameterSet.h"
#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class CurveModulator : public MvnModulator, public Fendrel::ISampleDataProviderInterface {
public:
    using MvnModulator::MvnModulator;

    void setParameter(int index, float value) override;

    int numWaveforms() const override { return 1; }
    std::unique_ptr<Fendrel::SampleProvider> getWaveformProvider(int index, int numPoints, int periods) final;

protected:
    /// For constructors: views redraw the curve after a write to one of these.
    void addCurveParameters(std::initializer_list<int> indices);
    /// A provider of the curve. It gets a `notifyChanged` before anybody reads it.
    virtual std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const = 0;
    void settingsChanged() override { incrementChangeCounter(); }

    /// The stored value, limited to 0..1 as it is for the voices.
    float getLimitedParameter(int index) const;

private:
    Fendrel::ParameterSet curveParameters;
};

} // namespace Mvn
