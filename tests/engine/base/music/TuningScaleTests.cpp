/*
 * Checks the mapping between note numbers and hertz, in both directions, for equal temperament and
 * for scales from .scl files or JSON states. A scale is a list of ratios that begins with 1.0 and
 * ends with the period, repeated up and down from a base note with its own frequency. A refused
 * load or base change returns false and alters nothing.
 */
#include "engine/base/music/TuningScale.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace Fendrel {
namespace {

TEST(TuningScale, EqualTemperamentContinuesBeyondTheKeyboard) {
    const TuningScale& scale = defaultTuningScale();
    for (int note = -100; note < 300; ++note) {
        const double hz = 440.0 * std::exp2((note - 69) / 12.0);
        ASSERT_NEAR(scale.getFrequency(static_cast<float>(note)) / hz, 1.0, 1e-6) << note;
        ASSERT_NEAR(scale.getNoteForFrequency(static_cast<float>(hz)), note, 1e-3) << note;
    }
    // Fractional notes are interpolated linearly in hertz: 69.5 gives (440 + 466.1638) / 2 =
    // 453.0819, not the 452.893 of an exact half semitone. Note -2.5 lies six octaves lower, hence
    // the factor 64.
    EXPECT_NEAR(scale.getFrequency(69.5f), 453.0819f, 1e-3f);
    EXPECT_NEAR(scale.getFrequency(-2.5f) * 64.0f, 453.0819f, 1e-3f);
    EXPECT_NEAR(scale.getNoteForFrequency(453.0819f), 69.5f, 1e-4f);
    EXPECT_EQ(scale.getNoteForFrequency(scale.getFrequency(127.0f)), 127.0f);
    // Too low a frequency yields a fixed -512; the equal-tempered formula would give about -208.
    EXPECT_EQ(scale.getNoteForFrequency(0.00005f), -512.0f);
    EXPECT_EQ(scale.getTranspositionRatio(12.0f), 2.0f);
    EXPECT_EQ(scale.getTranspositionRatio(-12.0f), 0.5f);
}

TEST(TuningScale, LookupsStayFiniteForAnyInputAndScale) {
    std::string longPeriod = R"({"tunings": [1.0)";
    for (int step = 1; step <= 200; ++step)
        longPeriod += "," + std::to_string(1.0 + step / 200.0);

    // The hard cases are a period of 200 steps, a base note that overflows when subtracted as an
    // int, and a period of 1.000001, which hardly rises.
    for (const std::string& state : {std::string("{}"), longPeriod + "]}", std::string(R"({"baseNote": -2147483648})"),
                                     std::string(R"({"tunings": [1.0, 9.0, 1.000001]})")}) {
        TuningScale scale;
        ASSERT_TRUE(scale.setState(state));
        for (const float x : {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e9f, -1.0f, 0.001f, 128.0f, 30000.0f})
            EXPECT_TRUE(std::isfinite(scale.getFrequency(x)) && std::isfinite(scale.getNoteForFrequency(x)) &&
                        std::isfinite(scale.getTranspositionRatio(x)))
                << x << " in " << state;
        EXPECT_EQ(scale.getFrequency(NAN), scale.getFrequency(0.0f));
    }
}

TEST(TuningScale, LoadsAScaleFileAndKeepsItInItsState) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.write("tritave.scl", "! a\r\n\r\nWide\r\n 3\r\n!\r\n 3/2 fifth\r\n1200.0\r\n3\r\n");
    TuningScale loaded;
    // With false the lookups keep the earlier tuning, so note 81 still has its equal-tempered 880
    // Hz after the load.
    ASSERT_TRUE(loaded.loadScaleFile(path, false));
    EXPECT_EQ(loaded.getFrequency(81.0f), 880.0f);
    ASSERT_TRUE(loaded.setBase(60, 300.0f));

    TuningScale restored;
    ASSERT_TRUE(restored.setState(loaded.getStateAsString()));
    EXPECT_EQ(restored.getName(), "tritave.scl");
    EXPECT_EQ(restored.getDescription(), "Wide");
    // Note 57 is one period of three steps below the base: 300 / 3 = 100. The steps between
    // multiply by 3/2 and by 2, which is 1200 cents.
    float note = 57.0f;
    for (const float hz : {100.0f, 150.0f, 200.0f, 300.0f, 450.0f, 600.0f, 900.0f})
        EXPECT_FLOAT_EQ(restored.getFrequency(note++), hz);
    // 300 / 3^20 here and 300 * 1.5 * 3^22 at note 127 fall outside the range and are held at its
    // ends.
    EXPECT_EQ(restored.getFrequency(0.0f), 0.0001f);
    EXPECT_EQ(restored.getFrequency(127.0f), 22050.0f);

    ASSERT_TRUE(loaded.loadScaleFile(folder.write("fifths.scl", "One step\n1\n3/2")));
    ASSERT_TRUE(restored.setState(loaded.getStateAsString()));
    // The base of note 60 at 300 Hz outlives the second load: 300 * 1.5^3 = 1012.5.
    EXPECT_FLOAT_EQ(restored.getFrequency(63.0f), 1012.5f);
}

// A state writes numbers with eight decimals. Floats from 1/8 up lie at least 2^-26 apart, more than 1e-8, so the
// written text of each reads back to it; below, neighbours as far as 1e-8 apart would share one text.
TEST(TuningScale, StateKeepsTheSmallestRatiosExactly) {
    const Testing::TemporaryFolder folder;
    TuningScale loaded;
    ASSERT_TRUE(loaded.loadScaleFile(folder.write("low.scl", "Three periods down\n2\n-3600.0\n2/1\n")));
    // -3600 cents are three octaves down, 2^-3 = 0.125, the smallest ratio accepted.
    EXPECT_EQ(loaded.getRatios()[1], 0.125f);

    for (const float number : {0.125f, std::nextafter(0.125f, 1.0f), 0.1300001f, 0.3333333f, 1.0000001f, 4095.999f}) {
        const std::vector<float> ratios{1.0f, number, 8192.0f};
        mvnjson::value state;
        state["tunings"] = mvnjson::array(ratios.begin(), ratios.end());
        ASSERT_TRUE(loaded.setState(state)) << number;
        ASSERT_TRUE(loaded.setBase(60, number)) << number;
        TuningScale restored;
        ASSERT_TRUE(restored.setState(loaded.getStateAsString()));
        EXPECT_EQ(restored.getRatios(), ratios) << number;
        EXPECT_EQ(restored.getBaseFrequency(), number);
    }
    for (const float number : {std::nextafter(0.125f, 0.0f), 1e-8f})
        EXPECT_FALSE(loaded.setBase(60, number)) << number;
}

TEST(TuningScale, RefusedChangesLeaveItAsItWas) {
    const Testing::TemporaryFolder folder;
    TuningScale scale;
    const std::string before = scale.getStateAsString();

    // The last pitch is the period and has to exceed 1, which 1/1 and -100.0 cents do not. 1/9
    // falls below the limit of 1/8.
    for (const char* text :
         {"", "x\n0\n", "x\n-1\n", "x\ntwo\n", "x\n3\n3/2\n2/1\n", "x\n2\n0/1\n2/1\n", "x\n1\n2/0\n", "x\n1\n1/1\n",
          "x\n1\n-100.0\n", "x\n1\n9999999.0\n", "x\n2\n.\n2\n", "x\n2\n5/1111111113\n2/1\n", "x\n2\n1/9\n2/1\n"})
        EXPECT_FALSE(scale.loadScaleFile(folder.write("bad.scl", text))) << text;
    EXPECT_FALSE(scale.loadScaleFile(folder.path("missing.scl")));

    // A valid name and base note precede the bad member, so a state applied piece by piece would
    // show in the final comparison.
    for (const std::string members :
         {R"("tunings": [1.0, 2.0])", R"("tunings": 5)", R"("tunings": [1.0, "x", 2.0])",
          R"("tunings": [1.0, 0.0, 2.0])", R"("tunings": [1.0, 1.5, 1.0])", R"("tunings": [1.0, 0.1249, 2.0])",
          R"("baseFrequency": 0.0)", R"("baseFrequency": 0.1)"})
        EXPECT_FALSE(scale.setState(R"({"name": "New", "baseNote": 60, )" + members + "}")) << members;
    EXPECT_FALSE(scale.setBase(60, NAN));
    EXPECT_FALSE(scale.setBaseFrequency(-440.0f));

    EXPECT_EQ(scale.getStateAsString(), before);
    EXPECT_EQ(scale.getFrequency(69.0f), 440.0f);
}

TEST(TuningScaleThreads, LookupsMayMeetARebuild) {
    TuningScale scale;
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i)
            scale.setBaseFrequency(i % 2 == 0 ? 430.0f : 450.0f);
    });
    // Note 141 is six octaves above 69, hence 64, and the tolerance covers the bases 430, 440 and
    // 450. A fatal assertion here would return with editor unjoined, which ends the program.
    for (int i = 0; i < 20000; ++i)
        EXPECT_NEAR(scale.getFrequency(141.0f) / 64.0f, 440.0f, 10.0f);
    editor.join();
}

} // namespace
} // namespace Fendrel
