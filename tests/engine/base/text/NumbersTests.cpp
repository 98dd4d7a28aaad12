/*
 * Checks number formatting and parsing against fixed answers, including refusals and magnitudes
 * that a double cannot hold.
 */
#include "engine/base/text/Numbers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Fendrel;

namespace {

TEST(Numbers, PrintAsTheCFormatDoes) {
    EXPECT_EQ(formatFixed(1.5), "1.500000");
    EXPECT_EQ(formatFixed(-1234.567, 1), "-1234.6");
}

TEST(Numbers, ParseTheLongestPrefix) {
    EXPECT_EQ(parseFloat(" \t+1.5e1 Hz"), 15.0f);
    EXPECT_EQ(parseFloat("1,5"), 1.0f);
    EXPECT_EQ(parseInt(" -12.9"), -12);
    // A second sign is refused, and so is 1e60, which lies beyond the range of a float.
    for (const char* text : {"", "abc", "+-1", "1e60"}) {
        EXPECT_FALSE(parseFloat(text)) << text;
    }
    EXPECT_FALSE(parseInt("99999999999"));
}

TEST(Numbers, BeyondADoubleTheyBecomeInfiniteOrZero) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(parseDouble("-1.0e999"), -kInfinity);
    // 400 digits scaled by 1e-10 still leave about 1e390, above the largest double near 1.8e308.
    EXPECT_EQ(parseDouble(std::string(400, '9') + "e-10"), kInfinity);
    EXPECT_EQ(parseDouble("1.0e-99999999999"), 0.0);
    EXPECT_EQ(parseDouble("0." + std::string(400, '0') + "1"), 0.0);
}

} // namespace
