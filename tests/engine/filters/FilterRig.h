// Makes a filter by its type id, and reads its response as a listener and as the editor would.
#pragma once

#include "engine/filters/Filters.h"
#include "engine/filters/common/MvnFilter.h"
#include "tests/support/modules/ModuleRig.h"

#include <cmath>

namespace Testing {

inline constexpr float kFilterRate = 44100.0f;

/// The note that "Cutoff" 0.5 stands for, halfway between the notes 63 and 64.
inline constexpr double kMiddleNoteHz = 320.377;

inline ModuleRig makeFilter(std::string_view typeId, const ModuleSetup& setup = {}, float sampleRate = kFilterRate) {
    return ModuleRig(Mvn::registerFilters, typeId, setup, {.sampleRate = sampleRate});
}

/// The impulse response that the voice plays, scaled back from an impulse of `height`.
inline Signal responseOf(ModuleRig& rig, float height = 1.0f, std::size_t frames = 8192) {
    Signal response = rig.process(impulse(frames, height)).left;
    for (float& sample : response)
        sample /= height;
    return response;
}

/// The gain for signals too small to saturate. The filter must be at rest.
inline double gainDbAt(ModuleRig& rig, double hz) {
    return decibels(responseAt(responseOf(rig, 0.01f), hz, rig.sampleRate()));
}

inline std::unique_ptr<Fendrel::SampleProvider> curveOf(const ModuleRig& rig) {
    return rig.as<Fendrel::ISampleDataProviderInterface>().getWaveformProvider(0, 100, 1);
}

} // namespace Testing
