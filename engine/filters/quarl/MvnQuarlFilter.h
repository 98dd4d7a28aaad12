#pragma once

// The module around each filter of the Quarl kit. Nothing is smoothed: a change acts from the next block on.

#include "engine/filters/common/MvnFilter.h"

namespace Quarl {
class DiodeLadderFilter;
class Korg35Filter;
class MoogLadderFilter;
class SvfFilter;
class Va1Filter;
} // namespace Quarl

namespace Mvn::Filter {

/// Its parameters are "Cutoff", then those of "Rez", "Bass Comp" and "SEM" that the circuit has, then "Output".
template <typename Circuit>
class MvnQuarlFilter final : public MvnFilter {
public:
    explicit MvnQuarlFilter(const ModuleContext& context);

    void computeImpulseResponse(std::span<float> out) const override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

using MvnQuarlDiodeFilter = MvnQuarlFilter<Quarl::DiodeLadderFilter>;
using MvnQuarlKorg35Filter = MvnQuarlFilter<Quarl::Korg35Filter>;
using MvnQuarlMoogFilter = MvnQuarlFilter<Quarl::MoogLadderFilter>;
using MvnQuarlSVFFilter = MvnQuarlFilter<Quarl::SvfFilter>;
using MvnQuarlVa1Filter = MvnQuarlFilter<Quarl::Va1Filter>;

extern template class MvnQuarlFilter<Quarl::DiodeLadderFilter>;
extern template class MvnQuarlFilter<Quarl::Korg35Filter>;
extern template class MvnQuarlFilter<Quarl::MoogLadderFilter>;
extern template class MvnQuarlFilter<Quarl::SvfFilter>;
extern template class MvnQuarlFilter<Quarl::Va1Filter>;

} // namespace Mvn::Filter
