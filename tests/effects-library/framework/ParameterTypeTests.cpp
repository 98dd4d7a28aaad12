/*
 * Checks how parameter types turn a control position, nominally 0 to 1, into text and back, and
 * how they limit and step it. The table-driven tests pair a type with a position and a text, and
 * give fromText a fallback position that comes back when the text cannot be read. The later tests
 * call the types directly for blends, end words, out-of-range values and nudges. The tests share
 * only constants, so they can run in any order.
 */
#include "effects-library/framework/SharedTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Nimb::T7M {
namespace {

const kvParameterTypeExp kAudioRange(20.0f, 20000.0f, "Hz");
const kvParameterTypeExp kMilliseconds(0.5f, 5000.0f, "ms", "%.2f");
const kvParameterTypeExp kSeconds(0.001f, 10.0f, "s");
// The first bound is the larger, so position 0 is 20 kHz and the middle is sqrt(20000 * 200) = 2
// kHz.
const kvParameterTypeExp kFallingRate(20000.0f, 200.0f, "Hz");
const kvParameterTypeFloat kDepth(0.0f, -120.0f, "dB", "%.0f");
// The position is squared before scaling: 0.5 gives 1 + 400 * 0.25 = 101 ms.
const kvParameterTypeSquared kSquared(1.0f, 401.0f, "ms", "%.0f");
// Squared outwards from the centre: 0.25 is halfway down, giving -100 * 0.5^2 = -25 ct.
const kvParameterTypeBiSquared kBiSquared(-100.0f, 100.0f, "ct", "%+.1f");
const kvParameterTypePower kCubed(0.0f, 800.0f, "ms", "%.0f", 3.0f);
const kvParameterTypeQ kQ;
const kvParameterTypeRatio kCompression("%.1f:1", "%.0f:1");
const kvParameterTypeRatio kExpansion("1:%.1f", "1:%.0f");
// The 7 counts the steps above 1, so the range is 1 to 8.
const kvParameterTypeInt kVoices(1, 7, "", "%d", 3);
const kvParameterTypeString kDetectors("Peak|RMS|Opto");

struct Case {
    // A reference keeps the derived type's behaviour; the object it names must outlive the case.
    const kvParameterType& type;
    float value;
    const char* text;
};

/// Where `number` lies on a logarithmic scale.
float logPosition(float number, float first, float last) {
    // Falling ranges work too, since both logarithms then change sign.
    return std::log(number / first) / std::log(last / first);
}

TEST(ParameterTypes, ShowAValueAndReadItBack) {
    // Small negatives that round to zero lose their sign: 0.001 of -120 dB shows "0 dB".
    const Case cases[] = {
        {kvTypePercent, 0.25f, "25 %"},
        {kvTypeBiPercent, 0.499f, "0 %"},
        {kvTypeCutBoost20, 0.75f, "+10.0 dB"},
        {kvTypePhase, 0.25f, "-90 deg"},
        {kDepth, 0.5f, "-60 dB"},
        {kDepth, 0.001f, "0 dB"},
        {kvTypeLevel, 1.0f, "0.0 dB"},
        {kvTypeLevel, 0.001f, "-Inf dB"},
        {kvTypeLevelBoost, 0.1f, "-28.0 dB"},
        {kAudioRange, 0.0f, "20.0 Hz"},
        {kAudioRange, logPosition(1500.0f, 20.0f, 20000.0f), "1.50 kHz"},
        {kAudioRange, 1.0f, "20.0 kHz"},
        {kSeconds, 0.5f, "100 ms"},
        {kMilliseconds, 0.5f, "50.00 ms"},
        {kFallingRate, 0.5f, "2.00 kHz"},
        {kvTypeFreqLowInterpolated, 0.5f, "141 Hz"},
        {kSquared, 0.5f, "101 ms"},
        {kBiSquared, 0.25f, "-25.0 ct"},
        {kCubed, 0.5f, "100 ms"},
        {kQ, 1.0f / 1.9f, "1.00 "},
        {kCompression, 0.505f, "2.0:1 "},
        {kExpansion, 0.505f, "1:2.0 "},
        {kExpansion, 1.0f, "1:100 "},
        {kvTypePan, 0.25f, "L 50 "},
        {kvTypePan, 0.5f, "<C> "},
        {kvTypePan, 1.0f, "R 100 "},
        {kvTypeDelayRatio, 0.0f, "50:100 "},
        {kvTypeDelayRatio, 0.5f, "100:100 "},
        {kvTypeDelayRatio, 0.75f, "100:75 "},
        {kvTypeLfoRate, 0.0f, "0.01 Hz"},
        {kvTypeLfoRate, 0.75f, "2.50 Hz"},
        {kvTypeLfoRate, 1.0f, "10.0 Hz"},
        {kVoices, 1.0f, "8 "},
        {kvTypeOnOff, 0.0f, "Off "},
        {kvTypeOnOff, 1.0f, "On "},
        {kDetectors, 0.5f, "RMS "},
    };
    for (const auto& [type, value, text] : cases) {
        EXPECT_EQ(type.getDisplayText(value), text);
        // The tolerance covers digits lost in the text: 0.499 shows as "0 %", which reads back as
        // 0.5. No case lies near 0.9, so a failed read cannot pass.
        EXPECT_NEAR(type.fromText(text, 0.9f), value, 0.002f) << text;
    }
}

TEST(ParameterTypes, ReadWhatPeopleType) {
    constexpr float kCurrent = 0.125f;
    // A bare number outside the audio range is rescaled by 1000 if that fits: "5" means 5 kHz and
    // "50000" means 50 Hz. Otherwise it is held at the nearer end. Words match by their beginning,
    // whatever the case.
    const Case cases[] = {
        {kAudioRange, logPosition(1500.0f, 20.0f, 20000.0f), "1k5"},
        {kAudioRange, logPosition(2200.0f, 20.0f, 20000.0f), " 2,2 k"},
        {kAudioRange, logPosition(5000.0f, 20.0f, 20000.0f), "5"},
        {kAudioRange, logPosition(50.0f, 20.0f, 20000.0f), "50000"},
        {kAudioRange, 1.0f, "9TTTTT"},
        {kAudioRange, kCurrent, "0"},
        {kvTypeFreqHigh, 0.0f, "500"},
        {kSeconds, logPosition(0.005f, 0.001f, 10.0f), "5 ms"},
        {kFallingRate, 0.0f, "30000"},
        {kvTypePercent, 1.0f, "1e300"},
        {kvTypePercent, kCurrent, "nan"},
        {kSquared, kCurrent, ""},
        {kCompression, kCurrent, "soft"},
        {kCompression, 0.0f, "0"},
        {kvTypeLevel, 0.0f, "-150"},
        {kvTypeLevel, 1.0f, "+6"},
        {kvTypePan, 0.375f, "-25"},
        {kvTypePan, 0.625f, "25"},
        {kvTypePan, 0.0f, "l500"},
        {kvTypePan, 0.5f, "C"},
        {kvTypeDelayRatio, 0.25f, "75"},
        {kvTypeDelayRatio, kCurrent, "wide"},
        {kVoices, 1.0f, "99999999999"},
        {kVoices, 2.0f / 7.0f, "3.9"},
        {kvTypeOnOff, 1.0f, "5"},
        {kDetectors, 1.0f, " opto"},
        {kDetectors, 0.5f, "r"},
        {kDetectors, 0.0f, "Peak RMS"},
        {kDetectors, kCurrent, "xyz"},
    };
    for (const auto& [type, value, text] : cases)
        EXPECT_NEAR(type.fromText(text, kCurrent), value, 1e-5f) << text;
}

TEST(ParameterTypes, ScaleATypedRatioByTheRoundedReciprocalOfItsSpan) {
    const Case cases[] = {
        {kCompression, (1.0f - 1.0f / 10.0f) * 1.010101f, "10"},
        {kCompression, (1.0f - 1.0f / 100.0f) * 1.010101f, "100"},
        {kCompression, 1.0f, "100.5"},
        {kExpansion, (1.0f - 1.0f / 3.0f) * 1.010101f, "1:3"},
        {kExpansion, 0.0f, "0.5"},
    };
    for (const auto& [type, value, text] : cases)
        EXPECT_EQ(type.fromText(text, 0.5f), value) << text;
}

TEST(ParameterTypes, ShowBlendsAndWordsAtAnEnd) {
    const kvParameterTypeStyleMix blend("F", "S");
    // Each share is twice its distance from the far end, capped at 100%, so both are full at 0.5.
    EXPECT_EQ(blend.getValueText(0.25f), "F:100% S:50%");
    EXPECT_EQ(blend.getValueText(0.9f), "F:20% S:100%");

    const kvParameterTypeExpWithEndText cut(20.0f, 2000.0f, "Hz", "%.0f",
                                            {.contains = [](float value) { return value < 0.01f; }});
    EXPECT_EQ(cut.getDisplayText(0.0f), "Off ");
    EXPECT_EQ(cut.getDisplayText(0.5f), "200 Hz");

    // With 2 as the top index the end lies past both words and shows nothing.
    EXPECT_EQ(kvParameterTypeString("A|B", 2).getDisplayText(1.0f), "");
}

TEST(ParameterTypes, KeepStepsAndTablePositionsInRange) {
    EXPECT_EQ(kVoices.toStep(-3.0f), 1);
    EXPECT_EQ(kVoices.toStep(1e30f), 8);
    // Converting NaN to an integer is undefined in C++, so it has to be caught first.
    EXPECT_EQ(kVoices.toStep(std::nanf("")), 1);
    EXPECT_NEAR(kvTypeFreqLowInterpolated.toPlain(7.0f), 1000.0f, 0.01f);
    EXPECT_NEAR(kvTypeFreqLowInterpolated.toPlain(-7.0f), 20.0f, 0.01f);
    // Unlike the interpolated type, this one runs on past its end: 20 * 50^2 = 50000.
    EXPECT_NEAR(kvTypeFreqLow.toPlain(2.0f), 50000.0f, 1.0f);
}

TEST(ParameterTypes, NudgeFinelyOrCoarsely) {
    EXPECT_FLOAT_EQ(kvTypePercent.nudge(0.5f, -2, 0), 0.49f);
    // A fine nudge would only reach 0.995; the coarse one is stopped at 1.
    EXPECT_FLOAT_EQ(kvTypePercent.nudge(0.99f, 1, kvParameterType::kCoarseNudge), 1.0f);
    EXPECT_EQ(kVoices.toStep(kVoices.nudge(0.0f, 1, 0)), 2);
    // A coarse nudge moves three whole steps, from 1 to 4.
    EXPECT_EQ(kVoices.toStep(kVoices.nudge(0.0f, 1, kvParameterType::kCoarseNudge)), 4);
}

} // namespace
} // namespace Nimb::T7M
