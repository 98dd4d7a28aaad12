#include "effects-library/blocks/TempoDivisions.h"

#include "dsp/maths/Clamp.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr double kFineDelayBeats[] = {0.125,   1.0 / 6, 0.1875, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1,
                                      4.0 / 3, 1.5,     2,      2.5,  3,       3.5,   4,   5,       6,    8};
constexpr double kShortDelayBeats[] = {0.0625, 0.125, 1.0 / 6, 0.1875, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3,
                                       0.75,   1,     4.0 / 3, 1.5,    2,    8.0 / 3, 3,     4};
constexpr double kLfoBeats[] = {8, 6, 5, 4, 3, 8.0 / 3, 2, 1.5, 4.0 / 3, 1, 0.75, 2.0 / 3, 0.5, 0.375, 1.0 / 3, 0.25};

} // namespace

const kvParameterTypeDivision kvTypeDelayDivision("16|8T|16D|8|4T|8D|4|2T|4D|2|1T|3/4|4/4|5/4|6/4|7/4|8/4",
                                                  kDelayDivisionBeats);
const kvParameterTypeDivision
    kvTypeDelayDivisionFractions("1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|1/2T|1/4D|1/2|1/1T|3/4|4/4|5/4|6/4|7/4|8/4",
                                 kDelayDivisionBeats);
const kvParameterTypeDivision
    kvTypeFineDelayDivision("32|16T|32D|16|8T|16D|8|4T|8D|1|2T|4D|2/4|5/8|3/4|7/8|4/4|5/4|6/4|8/4", kFineDelayBeats);
const kvParameterTypeDivision kvTypeFineDelayDivisionFractions(
    "1/32|1/16T|1/32D|1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|2/4T|1/4D|2/4|5/8|3/4|7/8|4/4|5/4|6/4|8/4", kFineDelayBeats);
const kvParameterTypeDivision
    kvTypeShortDelayDivision("1/64|1/32|1/16T|1/32D|1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|1/2T|1/4D|2/4|4/4T|3/4|4/4",
                             kShortDelayBeats);
const kvParameterTypeDivision kvTypeLfoDivision("8/4|6/4|5/4|4/4|3/4|1T|2|4D|2T|4|8D|4T|8|16D|8T|16", kLfoBeats);

double kvParameterTypeDivision::beatsOfStep(int step) const {
    return Fendrel::Dsp::clampedEntry(lengths, step);
}

double halveUntilFits(double time, double limit) {
    if (!std::isfinite(time) || limit <= 0.0)
        return limit;
    while (time > limit)
        time *= 0.5;
    return time;
}

} // namespace Nimb::T7M
