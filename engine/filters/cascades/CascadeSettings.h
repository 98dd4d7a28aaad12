#pragma once

// The settings that the oversampled filters of two state-variable stages share. They change under the edit lock.

#include "dsp/maths/Dispatch.h"
#include "engine/filters/common/CutoffScale.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn::Filter {

struct CascadeSettings {
    /// 0, 1 or 2, for one, two or four steps a frame. This and the approximation act when the voices are next built.
    std::int64_t oversample = 1;
    CutoffScale scale{.offsetNotes = 12.0f};
    /// Polynomials in place of the sine and cosine.
    bool cutoffApproximation = true;
    float cutoffSmoothingTimeMs = 50.0f;
    float rezSmoothingTimeMs = 20.0f;

    void describe(SettingsTable& table) {
        table.add("oversample", oversample);
        scale.describe(table);
        table.add("cutoffApproximation", cutoffApproximation);
        table.add("cutoffSmoothingTimeMs", cutoffSmoothingTimeMs);
        table.add("rezSmoothingTimeMs", rezSmoothingTimeMs);
    }

    /// Calls `make` with the steps a frame as its template argument. Null when "oversample" is none of the three.
    template <typename Make>
    std::unique_ptr<Fendrel::IVoiceManager> withOversampling(Make make) const {
        constexpr int kNumFactors = 3;
        if (oversample < 0 || oversample >= kNumFactors)
            return nullptr;
        return Fendrel::Dsp::withConstantIndex<kNumFactors>(
            static_cast<int>(oversample), [&](auto index) { return make.template operator()<1 << index.value>(); });
    }
};

} // namespace Mvn::Filter
