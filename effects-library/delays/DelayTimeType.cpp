/*
 * Turns a delay time into its number and unit, which change to seconds together.
 */
#include "effects-library/delays/DelayTimeType.h"

#include "effects-library/framework/NumberText.h"

#include <algorithm>

namespace Nimb::T7M {

std::string kvParameterTypeDelayTime::getValueText(float value) const {
    const float time = milliseconds(value);
    // A `scale` below 1 can give 0.4 ms, which shows as 1.
    return showsSeconds(value) ? printNumber("%.2f", time * 0.001f) : printNumber(format, std::max(time, 1.0f));
}

std::string kvParameterTypeDelayTime::getUnitText(float value) const {
    return showsSeconds(value) ? "s" : unit;
}

} // namespace Nimb::T7M
