/*
 * Defines the one squared delay range that chorusTimeFrames turns into frames.
 */
#include "effects-library/modulation/choruses/ChorusSweep.h"

namespace Nimb::T7M {

const kvParameterTypeSquared kvTypeChorusTime(0.0f, 24.0f, "ms", "%.2f");

} // namespace Nimb::T7M
