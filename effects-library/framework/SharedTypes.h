// The parameter types that many effects have in common. An effect's table needs no other include.
#pragma once

#include "effects-library/framework/ContinuousTypes.h"
#include "effects-library/framework/SteppedTypes.h"

namespace Nimb::T7M {

extern const kvParameterTypeOnOff kvTypeOnOff;
/// 0 to 100 %.
extern const kvParameterTypePercent kvTypePercent;
/// -100 to +100 %.
extern const kvParameterTypeBiPercent kvTypeBiPercent;
/// 0 to 200 %.
extern const kvParameterTypeFloat kvTypePercent200;
/// Silence to 0 dB.
extern const kvParameterTypedB kvTypeLevel;
/// Silence to +12 dB.
extern const kvParameterTypedB kvTypeLevelBoost;
/// -20 to +20 dB.
extern const kvParameterTypeCutBoost kvTypeCutBoost20;
/// -180 to +180 degrees.
extern const kvParameterTypeFloat kvTypePhase;
/// "L 100" to "R 100".
extern const kvParameterTypePan kvTypePan;
extern const kvParameterTypeDelayRatio kvTypeDelayRatio;
/// 1 to 20 kHz.
extern const kvParameterTypeExp kvTypeFreqHigh;
/// 20 Hz to 1 kHz.
extern const kvParameterTypeExp kvTypeFreqLow;
extern const kvParameterInterpolated<kvParameterTypeExp> kvTypeFreqLowInterpolated;
/// 0.01 to 10 Hz.
extern const kvParameterTypeLfoRate kvTypeLfoRate;

/// The logarithm of a semitone's frequency ratio.
constexpr float kvSemitoneLog = 0.693147181f / 12.0f;

} // namespace Nimb::T7M
