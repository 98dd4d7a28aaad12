#pragma once

// The base of the filter modules. It offers the editor the filter's level over a musical frequency axis, worked out on
// the GUI thread from an impulse response. That follows the module's own values, never a voice's modulated ones.

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/ModuleWithCurve.h"

#include <span>

namespace Mvn {

class MvnFilter : public ModuleWithCurve<MvnEffect> {
public:
    enum : int { kCutoff = kFirstEffectParameter };

    using ModuleWithCurve::ModuleWithCurve;

    void setSampleRate(float sampleRate) override;
    std::string getWaveformName(int index) const override;

    /// Fills `out` from a filter of its own, without "Dry/Wet" or smoothing.
    virtual void computeImpulseResponse(std::span<float> out) const = 0;

protected:
    /// For constructors: appends rows to the parameter table, all of which shape the response.
    void addFilterParameters(std::initializer_list<ParameterInfo> rows);
    /// The same for the parameters from `First` up to `End` of the filter's enum, one row for each.
    template <int First, int End, std::size_t Rows>
    void addFilterParameters(ParameterInfo (&&rows)[Rows]) {
        addParameters<First, End>(std::move(rows));
        for (int index = First; index < End; ++index)
            addCurveParameters({index});
    }

    /// Levels in dB from note 0 to note 128.
    virtual void computeResponseCurve(std::span<float> curveDb) const;

private:
    class ResponseProvider;

    std::unique_ptr<Fendrel::SampleProvider> createCurve(int numPoints, int periods) const final;
};

} // namespace Mvn
