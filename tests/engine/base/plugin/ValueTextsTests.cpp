/*
 * Pins down where the texts for frequency, pan and duration change unit, precision or form.
 */
#include "engine/base/plugin/ValueTexts.h"

#include <gtest/gtest.h>

namespace Fendrel {
namespace {

TEST(ValueTexts, ChangeUnitAndPrecisionAtTheirThresholds) {
    // The unit follows from the unrounded value, so 999.9 gives "1000 Hz". For pan, 12.5 becomes
    // 12 on the right and the left takes the rest, 88.
    const struct {
        std::string (*format)(float);
        float value;
        const char* text;
    } cases[] = {
        {formatFrequency, 439.5f, "440 Hz"},    {formatFrequency, 999.9f, "1000 Hz"},
        {formatFrequency, 1000.0f, "1.00 kHz"}, {formatPanValue, 0.004f, "L"},
        {formatPanValue, 0.504f, "C"},          {formatPanValue, 0.996f, "R"},
        {formatPanValue, 0.125f, "88:12"},      {formatPanValue, 0.95f, "05:95"},
        {formatDuration, 0.0199f, "19.9 ms"},   {formatDuration, 0.02f, "20 ms"},
        {formatDuration, 1.0f, "1.00 s"},
    };
    for (const auto& [format, value, text] : cases)
        EXPECT_EQ(format(value), text);
}

} // namespace
} // namespace Fendrel
