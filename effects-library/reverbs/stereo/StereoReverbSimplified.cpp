/*
 * Narrows a stereo reverb down to six parameters. The first four pass straight through to the
 * inner reverb, which holds their values. The mode and the setup together pick one row of a preset
 * table, which is written into fourteen other reverb parameters. No row is written before a mode
 * arrives; a setup that comes earlier is only remembered.
 */
#include "effects-library/reverbs/stereo/StereoReverbSimplified.h"

#include "effects-library/framework/SharedTypes.h"

#include <utility>

namespace Nimb::T7M {
namespace {

const kvParameterTypeString kModeType("Hall|Stadium|Room|Abstract");
const kvParameterTypeString kSetupType("Synth|Drums|3|4|5|6|7|8|9|10");

// Rows follow the order of the class's `Parameter`; the assertion below checks only their number.
// For the first four, `getParameterInfo` answers with the reverb's row instead.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LowCut", .name = "UNUSED", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Time", .name = "UNUSED", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "HiCut", .name = "UNUSED", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Mix", .name = "UNUSED", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.5f},
    {.id = "Setup", .type = &kSetupType, .defaultValue = 0.0f},
};
static_assert(std::size(kParameters) == StereoReverbSimplified::kParameterCount);
constexpr int kPrimaryParameters = 5;

using enum StereoReverb::Parameter;

// At this scope the names are the inner reverb's positions. Inside the member functions, the
// class's own enumerators of the same name would hide them.
constexpr int kForwardedTo[] = {kLowCut, kTime, kHighCut, kMix};

// The order gives each number in a preset row its meaning, so the two must change together. The
// forwarded parameters are not listed, so a new mode leaves those four as they were.
constexpr int kPresetColumns[] = {kPreDelay,    kRoomSize,    kReflectionsType, kReflectionsLength, kInputWidth,
                                  kOutputWidth, kReverbDelay, kAmbience,        kDensity,           kTimeHigh,
                                  kFreqHigh,    kTimeLow,     kFreqLow,         kReflectionsMix};
using Preset = float[std::size(kPresetColumns)];

/// Each has one row for every mode, in the stereo reverb's own positions. The comments name the room that the
/// third column picks.
constexpr Preset kSynthPresets[] = {
    {0.05f, 0.84f, 0.743333f, 1, 0.5f, 0.5f, 0, 0.5f, 1, 0.4f, 0.6f, 0.6f, 0.3f, 0.85f}, // Hall: Concert Hall
    {0.5f, 1, 0.676667f, 1, 0.5f, 0.5f, 0.2f, 0.44f, 1, 0.2f, 0.7f, 0.8f, 0.2f, 0.4f},   // Stadium: Philharmonic
    {0.1f, 0.42f, 0.543333f, 0.79f, 0.5f, 0.5f, 0.25f, 0.87f, 0.9f, 0.5f, 0.75f, 0.5f, 0, 0.25f}, // Room: Large Studio
    {0, 0.2f, 0.143333f, 1, 0.5f, 0.5f, 0, 1, 0.5f, 0.5f, 0.75f, 0.5f, 0, 0.25f},                 // Abstract: Club
};
/// Every mode picks the Large Studio.
constexpr Preset kDrumsPresets[] = {
    {0.1f, 1, 0.543333f, 1, 0.5f, 0.5f, 0, 0.2f, 1, 0, 0.3f, 0.6f, 0.5f, 0.6f},
    {0.1f, 1, 0.543333f, 1, 0.5f, 0.5f, 0.2f, 0.78f, 0.8f, 0.25f, 0.45f, 0.5f, 0.5f, 0.28f},
    {0.06f, 0.5f, 0.543333f, 1, 0.5f, 0.5f, 0, 0, 1, 0.2f, 0.4f, 0.5f, 0.5f, 0.37f},
    {0, 0.35f, 0.543333f, 1, 0.5f, 0.5f, 0, 0, 0.77f, 0.3f, 0.33f, 0.5f, 0.66f, 0.18f},
};
constexpr int kDrumsSetup = 1;

bool isForwarded(int index) {
    return index >= 0 && index < std::ssize(kForwardedTo);
}

} // namespace

StereoReverbSimplified::StereoReverbSimplified(kvDSP_Parent* parent, const T7HostInfo* host)
    : T7Effect(parent, host), reverb(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

float StereoReverbSimplified::getParameter(int index) const {
    return isForwarded(index) ? reverb.getParameter(kForwardedTo[index]) : T7Effect::getParameter(index);
}

std::optional<kvParameterDescriptor> StereoReverbSimplified::getParameterInfo(int index) const {
    if (!isForwarded(index))
        return T7Effect::getParameterInfo(index);
    auto row = reverb.getParameterInfo(kForwardedTo[index]);
    // The row arrives with the reverb's position, but callers need the one this effect answers to.
    row->index = index;
    return row;
}

void StereoReverbSimplified::applyParameter(int index, float value) {
    if (isForwarded(index)) {
        reverb.setParameter(kForwardedTo[index], value);
    } else if (index == kMode) {
        const int newMode = kModeType.toStep(value);
        // An empty optional differs from any step, so the first mode is applied even if it is step
        // 0. A repeated step writes nothing.
        if (std::exchange(mode, newMode) != newMode)
            applyPreset();
    } else {
        const int newSetup = kSetupType.toStep(value);
        // Without a mode there is no row to pick, and `applyPreset` would dereference an empty
        // optional.
        if (std::exchange(setup, newSetup) != newSetup && mode)
            applyPreset();
    }
}

void StereoReverbSimplified::applyPreset() {
    // Only step 1 reads the drums table; the other setups share the synth rows. Drums with mode 2
    // takes the third drums row: pre-delay 0.06, room size 0.5 and so on.
    const Preset& preset = (setup == kDrumsSetup ? kDrumsPresets : kSynthPresets)[*mode];
    for (std::size_t column = 0; column < std::size(kPresetColumns); ++column)
        reverb.setParameter(kPresetColumns[column], preset[column]);
}

} // namespace Nimb::T7M
