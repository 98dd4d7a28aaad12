/*
 * Checks the filters "@RCSMPL", "@TRF0", "@TRF", "@SVF", "@SVF2" and "@SH101F" through their
 * impulse responses, their gain at chosen frequencies and their settled output. Expected values
 * come from closed formulas, from a second rig built with the final values, or from the response
 * the filter itself computes for drawing. A parameter given at construction is in place at once,
 * while one set afterwards may glide, and many tests rest on that difference.
 */
#include "dsp/spectral/MagnitudeResponse.h"
#include "engine/base/music/TuningScale.h"
#include "tests/engine/filters/FilterRig.h"
#include "tests/support/modules/TestModules.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace Testing;

// Without the MIDI tuning the cutoff lies at 1.75 times the frequency of its note. At the top of
// the control that is 1.75 * 12543.85 = 21951.74 Hz.
constexpr double kUntunedMiddleHz = 1.75 * kMiddleNoteHz;

TEST(OneZeroFilter, PlaysEachModeFromItsGain) {
    // g is the gain of a stage at the default cutoff. A low-pass answers an impulse with g, then g
    // * h; the high-pass is the input minus that; the band-pass is the high-pass of the low-pass,
    // g - g * g = g * h at first.
    constexpr float g = 0.0362709f, h = 1.0f - g;
    const struct {
        float mode;
        const char* text;
        float first, second;
    } cases[] = {
        {0.24f, "LowPass", g, g * h},
        {0.25f, "HiPass", h, -g * h},
        {0.75f, "Bandpass", g * h, g * h * (h - g)},
        {7.0f, "Bandpass", g * h, g * h * (h - g)},
    };
    for (const auto& each : cases) {
        auto rig = makeFilter("@RCSMPL", {.parameters = {{6, each.mode}}});
        EXPECT_LT(largestDifference(responseOf(rig, 1.0f, 2), Signal{each.first, each.second}), 1e-6f) << each.text;
        EXPECT_EQ(rig.text(6, each.mode), each.text);
        EXPECT_EQ(rig.text("Cutoff", 1.0f), "21.95 kHz");
    }
}

TEST(OneZeroFilter, JumpsOrGlidesToANewCutoff) {
    // The impulse sits in the last frame, so the last output is the gain of the stage at that
    // moment, however long the glide has been running.
    const auto gainAfter = [](const char* settings, std::size_t frames) {
        auto rig = makeFilter("@RCSMPL", {.settings = settings});
        rig.set("Cutoff", 1.0f);
        return rig.process(impulse(frames, 1.0f, frames - 1)).left.back();
    };
    // One frame after the change the full gain is there: without a smoothing time the cutoff
    // jumps.
    EXPECT_NEAR(gainAfter("{}", 1), 0.75788f, 1e-4f);

    const char* const gliding = R"({"cutoffSmoothingTimeMs": 20})";
    // The cutoff glides as a share of the sample rate, from 0.0127134 to 0.49777, and the gain is
    // worked out from it afterwards. 20 ms are 882 frames, so after 100 the share is about 0.260
    // and the gain about 0.543. Gliding the gain itself would give another value.
    const double ratio = 0.49777 - (0.49777 - 0.0127134) * std::exp(-2.0 * std::numbers::pi * 100.0 / 882.0);
    EXPECT_NEAR(gainAfter(gliding, 100), ((1.448 * ratio - 3.482) * ratio + 2.897) * ratio, 1e-4);
    EXPECT_NEAR(gainAfter(gliding, 2000), 0.75788f, 1e-3f);
}

TEST(OneZeroFilter, TakesItsGainFromThePolynomialUntilTheStagesWouldRunAway) {
    const auto firstSample = [](float sampleRate) {
        auto rig = makeFilter("@RCSMPL", {.parameters = {{"Cutoff", 1.0f}}}, sampleRate);
        return responseOf(rig, 1.0f, 1)[0];
    };
    // At 16 kHz the cutoff lies past the sample rate, where the gain is still below 2.
    const double ratio = 1.75 * 12543.85 / 16000.0;
    EXPECT_NEAR(firstSample(16000.0f), ((1.448 * ratio - 3.482) * ratio + 2.897) * ratio, 1e-4);
    // At 8 kHz the polynomial would give 11.6; the gain stops at 1.98, short of 2.
    EXPECT_NEAR(firstSample(8000.0f), 1.9803f, 1e-4f);
}

TEST(BasicFilters, WithMonoInputPlayTheLeftChannelOnBoth) {
    const Signal left = noise(300, 0.5f);
    for (const char* id : {"@RCSMPL", "@SVF", "@SVF2"}) {
        auto stereo = makeFilter(id, {.parameters = {{"Dry/Wet", 0.5f}}});
        auto mono = makeFilter(id, {.settings = R"({"monoInput": true})", .parameters = {{"Dry/Wet", 0.5f}}});
        // The right input is a different noise, so a trace of it would break the equality with the
        // stereo filter that gets the left signal on both sides.
        const StereoSignal out = mono.process(left, noise(300, 1.0f, 2));
        EXPECT_EQ(out.left, stereo.process(left).left) << id;
        EXPECT_EQ(out.right, out.left) << id;
    }
}

// Fully dry, a filter passes its input as its denormal guard leaves it: the one-pole adds 1e-24 to a mono input, and
// the SH101 filter flushes what is too small to register beside 1e-18.
TEST(BasicFilters, MixTheirDrySignalAsTheirGuardLeavesIt) {
    const struct {
        const char* id;
        const char* settings;
        float input, dry;
    } cases[] = {
        {"@RCSMPL", R"({"monoInput": true})", 0.0f, 1e-24f},
        {"@RCSMPL", "{}", 0.0f, 0.0f},
        {"@SH101F", "{}", 1e-26f, 0.0f},
        {"@SH101F", "{}", 0.25f, 0.25f},
    };
    // Zero is run both as mono and as stereo input, which separates the added offset from the
    // plain path. The 0.25 shows that a signal of ordinary size is not altered.
    for (const auto& each : cases) {
        auto rig = makeFilter(each.id, {.settings = each.settings, .parameters = {{"Dry/Wet", 0.0f}}});
        const StereoSignal out = rig.process(constant(64, each.input));
        EXPECT_EQ(out.left.back(), each.dry) << each.id << ' ' << each.settings << ' ' << each.input;
        EXPECT_EQ(out.right.back(), each.dry) << each.id << ' ' << each.settings << ' ' << each.input;
    }
}

TEST(BasicFilters, StartANoteAtItsModulatedCutoffWithoutAGlide) {
    const auto registerTypes = [](Mvn::PluginFactory& factory) {
        Mvn::registerFilters(factory);
        registerTestModules(factory);
    };
    const char* const settings = R"({"cutoffSmoothingTimeMs": 50})";
    for (const char* id : {"@RCSMPL", "@TRF", "@SVF"}) {
        // The filter and its source both run per voice, so the link has to be made before the note
        // starts for the voice to begin with the modulated value.
        ModuleRig rig(registerTypes, id, {.settings = settings, .level = 0}, {.sampleRate = kFilterRate});
        auto& source = rig.add("@TestLevel", {.parameters = {{"Value", 0.3f}}, .level = 0, .uid = "source"});
        rig.link(source, rig.module(), "Cutoff");
        rig.noteOn();
        const float modulated = rig.voice().getVoiceParameter(Mvn::MvnFilter::kCutoff);
        // If the link left the cutoff at its default of 0.5, the comparison below would pass
        // without testing the start of a note.
        ASSERT_NE(modulated, 0.5f);

        auto steady = makeFilter(id, {.settings = settings, .parameters = {{"Cutoff", modulated}}});
        // The responses must be equal to the last bit from the first frame. A glide of 50 ms from
        // the unmodulated cutoff would reach far beyond these 64 frames.
        EXPECT_EQ(responseOf(rig, 1.0f, 64), responseOf(steady, 1.0f, 64)) << id;
    }
}

TEST(ButterFilter, MapsItsCutoffByItsSettings) {
    const struct {
        const char* settings;
        double lowestHz, middleHz, highestHz;
    } cases[] = {
        {"", 14.3076, kUntunedMiddleHz, 21951.74},
        {"{}", 16.3516, 2.0 * kMiddleNoteHz, 25087.7},
        {R"({"midiTuning": false, "cutoffOffset": -12})", 7.1538, 0.5 * kUntunedMiddleHz, 10975.87},
        {R"({"approximateCutoff": true})", 16.3516, 2.0 * kMiddleNoteHz, 25087.7},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.settings);
        auto rig = makeFilter("@TRF0", {.settings = each.settings, .parameters = {{"Rez", 0.0f}}});
        const auto [lowest, highest] = rig->getParameterRange(5);
        EXPECT_NEAR(lowest, each.lowestHz, 1e-3);
        EXPECT_NEAR(highest, each.highestHz, 0.1);
        EXPECT_NEAR(rig->normalizeValue(5, static_cast<float>(each.middleHz)), 0.5f, 1e-5f);
        EXPECT_NEAR(rig->normalizeValue(5, highest), 1.0f, 1e-5f);
        // Without resonance the filter is 3.01 dB down at its cutoff, a factor of 1 / sqrt(2), so
        // this ties the displayed frequency to the one that is heard.
        EXPECT_NEAR(gainDbAt(rig, each.middleHz), -3.01, 0.1);
    }
    // An offset far past the keyboard is kept as it was stored, and the filter still plays.
    auto wild = makeFilter("@TRF", {.settings = R"({"cutoffOffset": 1.0e9})"});
    EXPECT_EQ(wild.state().get("pluginSettings").getFloat("cutoffOffset"), 1.0e9f);
    EXPECT_TRUE(allFinite(wild.process(noise(2000, 0.7f)).left));
}

TEST(ButterFilter, HasTheSlopeAndThePeakOfItsSections) {
    const auto gainDb = [](const char* id, float rez, float highPass, double timesCutoff) {
        auto rig = makeFilter(id, {.parameters = {{"Rez", rez}, {"HP", highPass}}});
        return gainDbAt(rig, kUntunedMiddleHz * timesCutoff);
    };
    // Four times the cutoff is two octaves: about 12 dB per octave for "@TRF0" and 24 for "@TRF".
    // The high-pass control switches just above 0.5, and the slope then shows below the cutoff.
    EXPECT_NEAR(gainDb("@TRF0", 0.0f, 0.5f, 4.0), -24.2, 0.1);
    EXPECT_NEAR(gainDb("@TRF", 0.0f, 0.5f, 4.0), -48.5, 0.1);
    EXPECT_NEAR(gainDb("@TRF0", 0.0f, 0.51f, 0.25), -24.1, 0.1);
    // The compensation of 0.8, the clip's slope of 1.5, and each section's damping.
    EXPECT_NEAR(gainDb("@TRF0", 1.0f, 0.0f, 1.0), decibels(0.8 * 1.5 / 0.05), 0.1);
    EXPECT_NEAR(gainDb("@TRF", 1.0f, 0.0f, 1.0), decibels(0.8 * 1.5 / (0.2 * 0.2)), 0.1);
}

TEST(ButterFilter, ClipsALoudResonanceToFullScale) {
    for (const char* id : {"@TRF0", "@TRF"}) {
        auto rig = makeFilter(id, {.parameters = {{"Rez", 1.0f}}});
        // The test above measures a gain of 24 or more here, so a sine of 0.5 would go far beyond
        // 1 without the clip.
        EXPECT_NEAR(peak(rig.process(sine(20000, kUntunedMiddleHz, kFilterRate, 0.5f)).left), 1.0f, 1e-3f) << id;
    }
}

TEST(ButterFilter, GlidesToNewValuesAndKeepsThemAtANewRate) {
    auto rig = makeFilter("@TRF0", {.parameters = {{"Rez", 0.0f}, {"Cutoff", 0.2f}}});
    rig.set("HP", 1.0f);
    rig.set("Cutoff", 0.5f);
    // The first response still starts near the old low-pass at a low cutoff, where little of an
    // impulse gets through at once. Playing it carries the glide on, and the second one starts as
    // a high-pass that lets nearly all of it through.
    EXPECT_LT(responseOf(rig)[0], 0.02f);
    EXPECT_GT(responseOf(rig)[0], 0.9f);

    rig.setSampleRate(96000.0f);
    // The cutoff must hold its frequency in Hz after the rate change, so the coefficients have to
    // be worked out anew. The 100 ms of silence let them settle.
    rig.processSilence(9600);
    EXPECT_NEAR(gainDbAt(rig, kUntunedMiddleHz), -3.01, 0.1);
}

TEST(ButterFilter, GlidesAllTheWayToALowCutoff) {
    for (const float sampleRate : {48000.0f, 96000.0f, 192000.0f}) {
        // One glide falls to the target and one rises to it. The higher the sample rate, the
        // smaller the coefficients of a low cutoff, and a glide that stopped a little short would
        // show against the steady filter.
        for (const float from : {0.0f, 0.5f}) {
            const auto make = [&](float cutoff) {
                return makeFilter("@TRF", {.parameters = {{"Rez", 0.0f}, {"Cutoff", cutoff}}}, sampleRate);
            };
            auto gliding = make(from), steady = make(0.1f);
            gliding.set("Cutoff", 0.1f);
            gliding.processSilence(20000);
            const Signal input = constant(20000, 0.5f);
            EXPECT_LT(largestDifference(gliding.process(input).left, steady.process(input).left), 1e-4f)
                << "from " << from << " at " << sampleRate;
        }
    }
}

TEST(MultimodeFilter, PassesTheBandsOfItsMode) {
    const struct {
        float mode;
        const char* text;
        double lowGain, highGain;
    } cases[] = {{0.24f, "LowPass", 1, 0},
                 {0.25f, "HiPass", 0, 1},
                 {0.74f, "BandPass", 0, 0},
                 {0.99f, "Notch", 1, 1},
                 {1.0f, "Peak", -1, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        auto rig = makeFilter("@SVF", {.settings = R"({"internalClipping": false})"});
        rig.set("Mode", each.mode);
        EXPECT_EQ(rig.text("Mode", each.mode), each.text);
        // Half the sample rate shows the gain of the highs, and a constant input, once settled,
        // that of the lows.
        EXPECT_NEAR(responseAt(responseOf(rig), kFilterRate / 2.0, kFilterRate), each.highGain, 0.05);
        EXPECT_NEAR(rig.process(constant(4000, 1.0f)).left.back(), each.lowGain, 1e-3);
    }
}

TEST(MultimodeFilter, HasOneOrTwoStagesThatClipUnlessToldNotTo) {
    const Signal input = noise(1000, 4.0f);
    for (const char* settings : {"{}", R"({"internalClipping": false})"}) {
        const auto play = [&](const char* id, const Signal& signal) {
            return makeFilter(id, {.settings = settings}).process(signal).left;
        };
        const Signal once = play("@SVF", input);
        // "@SVF2" has to match "@SVF" applied twice, with its clip, if there is one, also acting
        // between the stages.
        EXPECT_LT(largestDifference(play("@SVF2", input), play("@SVF", once)), 1e-5f);
        // Noise at a level of 4 comes out within 1 exactly when the clip is on, so this also
        // proves that the input was loud enough to reach it.
        EXPECT_EQ(peak(once) < 1.0001f, settings == std::string("{}"));
    }
}

TEST(MultimodeFilter, BlendsFreelyInManualMode) {
    // A constant input shows the low band alone, as band and high let nothing of it through. "Low"
    // at 0.25 gives 2 * 0.25 - 1 = -0.5.
    auto rig = makeFilter("@SVF", {.parameters = {{"Mode", 0.25f}, {"Low", 0.25f}}});
    rig.applySettings(R"({"manualMode": true, "internalClipping": false})");
    EXPECT_NEAR(rig.process(constant(4000, 1.0f)).left.back(), -0.5f, 1e-3f);
    rig.set("Low", 1.0f);
    // As a mode, 1 would be the peak with a low gain of -1. The result stays at +1, so the mode
    // selection no longer counts.
    rig.set("Mode", 1.0f);
    EXPECT_NEAR(rig.process(constant(4000, 1.0f)).left.back(), 1.0f, 1e-3f);
    EXPECT_EQ(rig.text("Band", 0.0f), "-100 %");
}

TEST(MultimodeFilter, GlidesInTheTimesOfItsSettings) {
    for (const char* parameter : {"Cutoff", "Rez"}) {
        SCOPED_TRACE(parameter);
        auto steady = makeFilter("@SVF", {.parameters = {{parameter, 0.1f}}});
        const Signal expected = responseOf(steady, 1.0f, 64);
        const auto errorAfter = [&](std::size_t frames, const char* settings) {
            auto rig = makeFilter("@SVF", {.settings = settings});
            rig.set(parameter, 0.1f);
            rig.processSilence(frames);
            return largestDifference(responseOf(rig, 1.0f, 64), expected);
        };
        // The default glide is still audible after 100 frames and over after 1100. With times of 0
        // the new value is there without a single frame in between.
        EXPECT_GT(errorAfter(100, "{}"), 1e-3f);
        EXPECT_LT(errorAfter(1100, "{}"), 1e-7f);
        EXPECT_LT(errorAfter(0, R"({"cutoffDezipperTime": 0, "rezDezipperTime": 0})"), 1e-7f);
    }
}

TEST(MultimodeFilter, StepsTheOtherGlideWithAValueThatTakesNoTime) {
    // A cutoff that takes no time is worked into the coefficients before the next block, and the resonance's glide
    // takes that step too. Silence leaves the states at rest, so the response shows where the glide is.
    const auto glidedFor = [](std::size_t frames, bool cutoffAtTheEnd) {
        auto rig = makeFilter("@SVF", {.settings = R"({"cutoffDezipperTime": 0})",
                                       .parameters = {{"Cutoff", cutoffAtTheEnd ? 0.5f : 0.6f}}});
        rig.set("Rez", 0.1f);
        rig.processSilence(frames);
        if (cutoffAtTheEnd)
            rig.set("Cutoff", 0.6f);
        return responseOf(rig, 1.0f, 64);
    };
    // Setting the cutoff at the end adds one step, so 100 frames of silence must match 101 of a
    // plain glide. The second check shows that a single step is large enough to be seen, without
    // which the match would mean little.
    const Signal stepped = glidedFor(100, true);
    EXPECT_LT(largestDifference(stepped, glidedFor(101, false)), 1e-7f);
    EXPECT_GT(largestDifference(stepped, glidedFor(100, false)), 1e-5f);
}

TEST(MultimodeFilter, NearsItsDrawnResponseWithEachAccuracy) {
    // Every response fits this starting bound with ease; from then on each accuracy has to beat
    // the one before it.
    float previousError = 1.0f;
    for (int accuracy = 0; accuracy <= 3; ++accuracy) {
        auto rig = makeFilter("@SVF2", {.settings = R"({"accuracy": )" + std::to_string(accuracy) + "}",
                                        .parameters = {{"Cutoff", 0.9f}}});
        Signal exact(64);
        rig.as<Mvn::MvnFilter>().computeImpulseResponse(exact);
        const float error = largestDifference(responseOf(rig, 1.0f, exact.size()), exact);
        EXPECT_LT(error, previousError) << accuracy;
        previousError = error;
    }
    EXPECT_LT(previousError, 1e-4f);
    // An accuracy of 5 is refused when the settings are read.
    EXPECT_FALSE(makeFilter("@SVF", {.settings = R"({"accuracy": 5})"})->readVoiceManager());
}

TEST(MultimodeFilter, DrawsEachPointAtTheSamplePeriodTimesItsFrequencyInBins) {
    for (const float sampleRate : {44100.0f, 48000.0f}) {
        auto rig = makeFilter("@SVF", {.parameters = {{"Cutoff", 0.6f}, {"Rez", 0.8f}}}, sampleRate);
        std::vector<float> impulse(Fendrel::Dsp::kResponseFftSize);
        rig.as<Mvn::MvnFilter>().computeImpulseResponse(impulse);
        // 256 points, half a note apart, run from note 0 to note 127.5.
        std::vector<float> expected(256);
        const float samplePeriod = 1.0f / sampleRate;
        Fendrel::Dsp::computeSpectrumCurve(impulse, expected, [&](std::size_t point) {
            const float hz = Fendrel::defaultTuningScale().getFrequency(static_cast<float>(point) * 0.5f);
            // Gives the position in bins of a 4096-point transform: 1000 Hz at 48 kHz is bin
            // 85.33. The brackets matter, because the points are compared exactly and
            // (samplePeriod * hz) * 4096 or a division by the rate may round differently.
            return samplePeriod * (hz * 4096.0f);
        });
        const auto curve = curveOf(rig);
        for (std::size_t point = 0; point < expected.size(); ++point)
            EXPECT_EQ(curve->getSample(point), expected[point]) << point << " at " << sampleRate;
    }
}

} // namespace
