// The lists of note values that tempo-synced parameters offer.
#pragma once

#include "effects-library/framework/SteppedTypes.h"

namespace Nimb::T7M {

/// A list of choices, each with a length in beats.
class kvParameterTypeDivision : public kvParameterTypeString {
public:
    /// `lengths` must outlive the object. Choices beyond its end have its last length.
    kvParameterTypeDivision(std::string_view choiceList, std::span<const double> lengths)
        : kvParameterTypeString(choiceList), lengths(lengths) {}

    double beats(float value) const { return beatsOfStep(toStep(value)); }
    double beatsOfStep(int step) const;
    double cyclesPerBeat(float value) const { return 1.0 / beats(value); }

private:
    std::span<const double> lengths;
};

/// Those of `kvTypeDelayDivision`, for a list with other labels.
inline constexpr double kDelayDivisionBeats[] = {0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1, 4.0 / 3, 1.5,
                                                 2,    8.0 / 3, 3,     4,   5,       6,    7, 8};

/// 17 times, "16|8T|16D|8" to "8/4".
extern const kvParameterTypeDivision kvTypeDelayDivision;
/// The same 17 as "1/16|1/8T|1/16D|1/8" to "8/4".
extern const kvParameterTypeDivision kvTypeDelayDivisionFractions;
/// 20 times, "32|16T|32D|16" to "8/4". Its "1" is one beat.
extern const kvParameterTypeDivision kvTypeFineDelayDivision;
/// The same 20 as "1/32|1/16T|1/32D|1/16" to "8/4".
extern const kvParameterTypeDivision kvTypeFineDelayDivisionFractions;
/// 17 times, "1/64|1/32|1/16T" to "4/4".
extern const kvParameterTypeDivision kvTypeShortDelayDivision;
/// 16 periods from slow to fast, "8/4|6/4|5/4" to "16".
extern const kvParameterTypeDivision kvTypeLfoDivision;

/// Halves a time, which keeps it on the beat, until it is at most `limit`. One that never would be becomes `limit`.
double halveUntilFits(double time, double limit);

} // namespace Nimb::T7M
