// A warm saturation: treble emphasis, an offset curve that adds even harmonics, and a softened top.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class TubeDrive final : public T7Effect {
public:
    enum Parameter { kDrive, kHeadroom, kSaturation, kOutput, kParameterCount };

    TubeDrive(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// Stores and announces only a value that differs from the stored one, and maps the value in any case.
    void setParameter(int index, float value) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    void prepare() override;
    void applyParameter(int index, float value) override;
    void applyGains();
    void applySaturation(float value);
    void comeToRest();

    RampedValue drive;
    RampedValue outputGain;
    RampedValue emphasisCoefficient;
    RampedValue toneCoefficient;
    OnePoleState<Stereo> emphasis;
    OnePoleState<Stereo> dcBlocker;
    OnePoleState<Stereo> tone;
};

} // namespace Nimb::T7M
