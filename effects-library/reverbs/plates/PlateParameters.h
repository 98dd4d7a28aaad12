// The rows that the parameter tables of the plate reverbs share.
#pragma once

#include "effects-library/framework/SharedTypes.h"
#include "effects-library/framework/kvDSP.h"

#include <algorithm>
#include <array>

namespace Nimb::T7M {

/// Joins the rows that all plates share with a plate's own.
template <std::size_t... Sizes>
constexpr auto joinRows(const kvParameterDescriptor (&... groups)[Sizes]) {
    // The size is the sum of the deduced group sizes, so seven network rows and four output rows
    // alone would make a table of eleven with no empty row left over.
    std::array<kvParameterDescriptor, (Sizes + ...)> table{};
    // The fold over the comma operator runs from left to right and moves `end` past the rows just
    // copied, so the groups stand in the order of the arguments.
    auto end = table.begin();
    ((end = std::copy_n(groups, Sizes, end)), ...);
    return table;
}

// The rows hold just the addresses of these types. Those are constant expressions, so the tables
// can be constexpr although the objects are defined in PlateReverb.cpp.
extern const kvParameterTypeFloat kPlatePreDelayType;
extern const kvParameterTypeSquared kPlateSpeedType;
extern const kvParameterTypeString kPlateLayerModeType;

// `PlateReverb::NetworkParameter` counts through these rows in the same order. The static_assert
// in PlateReverb.cpp compares the counts, not the order.
inline constexpr kvParameterDescriptor kPlateNetworkRows[] = {
    {.id = "PreDelay", .name = "Pre-Delay", .type = &kPlatePreDelayType, .defaultValue = 0.25f},
    {.id = "PreLowCut", .name = "Pre-Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "PreHighCut", .name = "Pre-High Cut", .type = &kvTypeFreqHigh, .defaultValue = 0.5f},
    {.id = "Diffusion", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Decay", .type = &kvTypePercent, .defaultValue = 0.75f},
    {.id = "DampingLowCut", .name = "Damping (Low)", .type = &kvTypeFreqLow, .defaultValue = 0.5f},
    {.id = "DampingHighCut", .name = "Damping (High)", .type = &kvTypeFreqHigh, .defaultValue = 0.5f},
};
inline constexpr kvParameterDescriptor kPlateOutputRows[] = {
    {.id = "ModulationSpeed", .name = "Modulation Speed", .type = &kPlateSpeedType, .defaultValue = 0.0f},
    {.id = "ModulationAmount", .name = "Modulation Amount", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "StereoWidth", .name = "Stereo Width", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Mix", .name = "Dry/Wet Mix", .type = &kvTypePercent, .defaultValue = 0.15f},
};

} // namespace Nimb::T7M
