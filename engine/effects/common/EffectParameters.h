#pragma once

// Mappings and value texts that several of the engine's effects share. The texts are not for the audio thread.

#include "engine/modules/core/ParameterInfo.h"
#include "engine/modules/core/Settings.h"

namespace Mvn {

/// No setting in decibels is taken beyond this, either way, so that the gains made of it stay finite.
inline constexpr float kDecibelLimit = 200.0f;

/// The loudest gain in decibels whose factor is still a finite float: 770.63672 dB gives 3.4028e38, and the next float
/// above it overflows.
inline constexpr float kLoudestFiniteDb = 770.63672f;
/// The quietest gain in decibels whose factor is a normal float with a finite inverse (below -758.6 dB it flushes to
/// zero).
inline constexpr float kQuietestInvertibleDb = -758.5f;

constexpr float valueIn(ParameterRange range, float position) {
    return range.min + (range.max - range.min) * position;
}

/// The inverse of `valueIn`; 0 in a range without width.
constexpr float positionIn(ParameterRange range, float value) {
    return range.max != range.min ? (value - range.min) / (range.max - range.min) : 0.0f;
}

/// Adds the settings "min<name>" and "max<name>", each held within `limits`.
void describeRange(SettingsTable& table, const std::string& name, ParameterRange& range,
                   ParameterRange limits = {-1e9f, 1e9f});

/// For `ParameterInfo::range`: follows a range of the settings.
inline auto following(const ParameterRange& range) {
    return [&range] { return range; };
}

/// The text of a time within a range of milliseconds, which must outlive the result.
ParameterText timeText(const ParameterRange& rangeMs);
/// The nearest whole number from `lowest` to `highest`; a tie goes to the even step.
ParameterText integerText(int lowest, int highest);
/// "-6.0 dB".
std::string decibelText(float levelDb);
/// The same for a factor, and "-oo" below -60 dB.
std::string gainText(float gain);

} // namespace Mvn
