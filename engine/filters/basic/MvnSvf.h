#pragma once

// The multimode state-variable filter, of two poles for each of its stages: five responses, or any mix of its three
// outputs when set to manual.

#include "engine/filters/common/MvnFilter.h"

namespace Fendrel::Dsp {
enum class SineAccuracy;
struct SvfMix;
} // namespace Fendrel::Dsp

namespace Mvn::Filter {

struct MvnSvfSettings;

template <int Stages>
class MvnSvf final : public MvnFilter {
public:
    enum : int { kRez = kCutoff + 1, kMode, kLow, kBand, kHigh, kParameterCount };

    explicit MvnSvf(const ModuleContext& context);

    void computeImpulseResponse(std::span<float> out) const override;

private:
    template <Fendrel::Dsp::SineAccuracy Accuracy>
    class Voice;

    /// Null when the "accuracy" setting is none of the five.
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    /// In half notes from note 0, from a longer response that is not faded out.
    void computeResponseCurve(std::span<float> curveDb) const override;
    /// `valueOf` reads a parameter, of the module or of a voice.
    template <typename ValueOf>
    Fendrel::Dsp::SvfMix computeMix(ValueOf valueOf) const;

    const MvnSvfSettings& options;
};

using MvnSvf12 = MvnSvf<1>;
using MvnSvf24 = MvnSvf<2>;

extern template class MvnSvf<1>;
extern template class MvnSvf<2>;

} // namespace Mvn::Filter
