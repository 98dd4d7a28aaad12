#pragma once

// Lets a module of any kind offer the editor one curve, and has views redraw it when what shapes it has changed.

#include "dsp/maths/Clamp.h"
#include "engine/base/display/SampleProvider.h"
#include "engine/base/plugin/ParameterSet.h"

#include <algorithm>
#include <initializer_list>

namespace Mvn {

template <typename Kind>
class ModuleWithCurve : public Kind, public Fendrel::ISampleDataProviderInterface {
public:
    using Kind::Kind;

    void setParameter(int index, float value) override {
        Kind::setParameter(index, value);
        if (curveParameters.test(index))
            incrementChangeCounter();
    }

    int numWaveforms() const override { return 1; }

    /// The provider must not outlive the module.
    std::unique_ptr<Fendrel::SampleProvider> getWaveformProvider(int, int numPoints, int periods) final {
        auto provider = createCurve(std::max(numPoints, 0), periods);
        provider->setToken(getChangeCounter());
        return provider;
    }

protected:
    /// For constructors: views redraw the curve after a write to one of these.
    void addCurveParameters(std::initializer_list<int> indices) {
        for (const int index : indices)
            curveParameters.set(index);
    }

    /// A provider of the curve. It gets a `notifyChanged` before anybody reads it.
    virtual std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const = 0;
    void settingsChanged() override { incrementChangeCounter(); }

    /// The stored value, limited to 0..1 as it is for the voices.
    float getLimitedParameter(int index) const { return Fendrel::Dsp::clampUnit(this->getParameter(index)); }

private:
    Fendrel::ParameterSet curveParameters;
};

} // namespace Mvn
