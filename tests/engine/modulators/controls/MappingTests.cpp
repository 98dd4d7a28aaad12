// The modulators that turn a parameter into outputs, at once or over time.
#include "engine/modulators/Modulators.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace Testing;
using Mvn::registerModulators;

// Every row gets a fresh rig and a single tick, then just the outputs that it lists are compared,
// so a row may leave out the rest.
TEST(Mapping, GivesTheOutputsThatTheSettingsDescribe) {
    // The curve through the levels is cubic, and this mode repeats the end level beyond the edge.
    // Halfway into the first interval the neighbours are 0, 0, 1/15 and 2/15, which gives (9/15 -
    // 2/15) / 16 = 0.0292. The other mode continues the slope instead, so evenly rising levels
    // stay a straight line.
    constexpr const char* kHeldEnds = R"({"interpolationMode": 1})";
    constexpr const char* kExtendedEnds = R"({"interpolationMode": 2.0})";
    // 0.1 x 15 = 1.5 lies midway between Level2 and Level3. With 0, 1, 1, 0 the cubic reaches
    // 18/16 = 1.125, so the expected 1 shows that the output is limited.
    const std::vector<ParameterValue> hump = {{"Input", 0.1f}, {"Level2", 1}, {"Level3", 1}, {"Level4", 0}};
    // In the rows for nValueMapper an entry of the mapping counts quarters: 2 gives 0.5, and 8
    // gives 2, which is not limited to 1. A mapping that cannot be parsed leaves the default one,
    // whose first entry gives 0.25.
    const struct {
        const char* type;
        const char* settings;
        std::vector<ParameterValue> parameters;
        Signal expected;
    } cases[] = {
        {"lInterp", "{}", {{"Input", 0.37f}}, {0.37f}},
        {"lInterp", kHeldEnds, {{"Input", 1.0f / 30.0f}}, {0.0292f}},
        {"lInterp", kHeldEnds, {{"Input", 0.97f}}, {0.9745f}},
        {"lInterp", kExtendedEnds, {{"Input", 0.02f}}, {0.02f}},
        {"lInterp", kExtendedEnds, {{"Input", 0.97f}}, {0.97f}},
        {"lInterp", kHeldEnds, hump, {1}},
        {"lInterp", R"({"npts": 4, "interpolationMode": 1})", {{"Input", 1}}, {0.2f}},
        {"lInterp", R"({"npts": 4.0, "interpolationMode": 1.0})", {{"Input", 1}}, {0.2f}}, // As it writes them.
        {"lInterp", R"({"npts": 1})", {{"Input", 0.5f}, {"Level2", 0.8f}}, {0.4f}},

        {"nValueMapper", "{}", {{"Value", 0.33f}}, {0.5f}},
        {"nValueMapper", R"({"interpolate": true})", {{"Value", 0.5f}}, {0.625f}},
        {"nValueMapper", R"({"interpolate": true, "mapping": "[0, 8]"})", {{"Value", 1}}, {2}},
        {"nValueMapper", R"({"interpolate": true, "nsteps": 8, "mapping": "[1, 2.0]"})", {{"Value", 0.5f}}, {0.375f}},
        {"nValueMapper", R"({"nsteps": 0, "mapping": "[2, 3]"})", {}, {0.5f}},
        {"nValueMapper", R"({"mapping": "[2, 3"})", {}, {0.25f}},
        {"nValueMapper", R"({"nsteps": 8.0, "mapping": "[2, 3]"})", {}, {0.5f}}, // A count is never a number.

        {"nVSelector", "{}", {{"Value", 0.25f}}, {0, 1, 0, 0}},
        {"nVSelector", "{}", {{"Value", 1}}, {0, 0, 0, 1, 0}},
        {"nVSelector", R"({"interpolationMode": 1})", {{"Value", 0.4f}}, {0, 0.8f, 0.2f, 0}},
        {"nVSelector", R"({"interpolationMode": 2, "nsteps": 2})", {{"Value", 0.5f}}, {0.7074f, 0.7074f}},
        {"nVSelector", R"({"interpolationMode": 1, "nsteps": 1})", {{"Value", 0.5f}}, {1, 0}},
        {"nVSelector", R"({"interpolationMode": 3})", {}, {0, 0}},
        {"nVSelector", R"({"nsteps": 2.0})", {{"Value", 1}}, {0, 0, 0, 1, 0}},

        // Mux, Or, And, Xor, and the gates from "0" on.
        {"nBitOperator", "{}", {{"Bit2", 1}}, {4.0f / 15.0f, 1, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"nBitOperator", R"({"numBits": 2})", {{"Bit1", 1}, {"Bit3", 1}, {"Bit4", 1}}, {1, 1, 1, 0, 0, 0, 0, 1}},
        {"nBitOperator", R"({"numBits": 0})", {{"Bit4", 1}}, {0, 0, 1, 0, 1}},
        {"nBitOperator", R"({"radioMode": true})", {{"Bit1", 1}, {"Bit2", 1}}, {0.8f}},
        {"nBitOperator", R"({"radioMode": true, "numBits": 2})", {{"Bit3", 1}, {"Bit1", 1}}, {2.0f / 3.0f}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.type << each.settings);
        ModuleRig rig(registerModulators, each.type, {.settings = each.settings, .parameters = each.parameters});
        rig.tick();
        // The signed size matches the type of the counter.
        for (int output = 0; output < std::ssize(each.expected); ++output)
            EXPECT_NEAR(rig.output(output), each.expected[output], 1e-4f) << "output " << output;
    }
}

TEST(Mapping, SelectorFadesInTheSmallestShareOfTheNextOutput) {
    for (const char* mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        ModuleRig rig(registerModulators, "nVSelector",
                      {.settings = std::string(R"({"nsteps": 2, "interpolationMode": )") + mode + "}",
                       .parameters = {{"Value", 1e-9f}}});
        rig.tick();
        // Output 0 gets 1 - 1e-9, which is exactly 1 in single precision. The share of output 1
        // must not be lost in the same rounding.
        EXPECT_EQ(rig.output(0), 1.0f);
        EXPECT_GT(rig.output(1), 0.0f);
        EXPECT_LT(rig.output(1), 2e-9f);
    }
}

TEST(Mapping, SelectorNamesTheLitOutput) {
    const ModuleRig rig(registerModulators, "nVSelector",
                        {.settings = R"({"displayCurrentOutput": true})", .state = R"({"customOutputs": ["", "B"]})"});
    // Four outputs split the range evenly: 0.2 x 4 = 0.8 is the first and 0.3 x 4 = 1.2 the
    // second. An empty custom name falls back to the standard one.
    EXPECT_EQ(rig.text("Value", 0.2f), "V1");
    EXPECT_EQ(rig.text("Value", 0.3f), "B");
}

TEST(Mapping, InterpolatorShowsWhatItsTargetGetsEvenInACircle) {
    ModuleRig rig(registerModulators, "lInterp", {.settings = R"({"dt": true, "npts": 2})"});
    // Without a link there is no target whose text could be shown.
    EXPECT_EQ(rig.text("Input", 1.0f), "");
    rig.link(rig.module(), rig.add("@Ramp", {.parameters = {{"Time", 1}}, .uid = "ramp"}), "Time");
    rig.set("Level2", 0.5f);
    // With two points, an input of 1 gives Level2, and 0.5 on the ramp's Time is 9990 x 0.25 + 10
    // = 2507.5 ms.
    EXPECT_EQ(rig.text("Input", 1.0f), "2.51 s");

    rig.as<Mvn::MvnModulator>().clearLinks();
    // The target is now the interpolator's own input, so asking the target for its text leads back
    // here. The answer has to be empty, not an endless recursion.
    rig.link(rig.module(), rig.module(), "Input");
    EXPECT_EQ(rig.text("Input", 1.0f), "");
}

TEST(ValuePulse, LastsOnePeriodWhetherOrNotItIsProcessed) {
    ModuleRig rig(registerModulators, "nVPulse");
    rig->setParameter(7, 0.5f);
    // The value is there for one tick and gone in the next.
    EXPECT_THAT(rig.outputs(2), testing::ElementsAre(0.5f, 0.0f));
    rig.set("Value", 0.7f);
    EXPECT_EQ(rig.output(), 0.7f);
    // Ticks the module directly, without processing, and the pulse has to end all the same.
    rig->controlRateTick();
    EXPECT_EQ(rig.output(), 0.0f);
}

TEST(Smoother, StartsAtItsAmountAndGlidesAtEveryRate) {
    ModuleRig rig(registerModulators, "@SMO", {.parameters = {{"Amount", 1}}});
    // The first value is taken over without a glide from 0.
    EXPECT_EQ(rig.output(), 1.0f);
    // The time grows with the cube of the parameter: 0.125 x 999 + 1 = 125.9 ms.
    EXPECT_EQ(rig.text("Time", 0.5f), "126 ms");

    // Equal limits fix the time at 100 ms wherever the Time parameter stands.
    rig.applySettings(R"({"minDelayTime": 100, "maxDelayTime": 100})");
    rig.set("Amount", 0.0f);
    EXPECT_NEAR(rig.outputs(1)[0], 0.8457f, 1e-4f);
    rig.setSampleRate(96000.0f);
    // Two ticks at the doubled rate shrink the rest by the same factor as one tick did before.
    EXPECT_NEAR(rig.outputs(2)[1], 0.8457f * 0.8457f, 1e-4f);
    EXPECT_EQ(rig.outputs(80).back(), 0.0f);
}

TEST(Smoother, TakesAnyTimeWithinTheFloatRange) {
    // A negative shortest time still spans the range with the longest one; where the blend is below 0 the glide is
    // immediate, as at 0.
    ModuleRig negative(registerModulators, "@SMO",
                       {.settings = R"({"minDelayTime": -5, "maxDelayTime": 1000})", .parameters = {{"Time", 0.0f}}});
    EXPECT_EQ(negative.text("Time", 0.0f), "-5.0 ms");
    EXPECT_EQ(negative.text("Time", 0.5f), "121 ms"); // 0.125 x 1005 - 5
    negative.set("Amount", 1.0f);
    EXPECT_EQ(negative.outputs(1)[0], 1.0f);

    ModuleRig rig(registerModulators, "@SMO", {.settings = R"({"minDelayTime": -5, "maxDelayTime": 10000000000.0})"});
    EXPECT_EQ(rig.text("Time", 1.0f), "10000000.00 s");
    rig.applySettings(R"({"maxDelayTime": 1000000000000000000000000000000000000000.0})");
    // This maximum is beyond what a float can hold, yet the lower end of the range must still read
    // as a plain time.
    EXPECT_EQ(rig.text("Time", 0.0f), "1.0 ms");
    rig.set("Amount", 1.0f);
    // The glide is now so long that one tick does not move the output at all.
    EXPECT_EQ(rig.outputs(1)[0], 0.0f);
}

TEST(Ramp, RunsForItsTimeAndKeepsItsPlaceWhenRetimed) {
    ModuleRig rig(registerModulators, "@Ramp");
    // A ramp that was not triggered rests at its end value.
    EXPECT_EQ(rig.output(), 1.0f);
    rig.set("Retrigger", 1.0f);
    EXPECT_EQ(rig.output(), 0.0f); // Though 940 steps of 1 / 940 are not exactly 1 in single precision.
    EXPECT_NEAR(rig.outputs(470).back(), 0.5f, 1e-5f); // 2.5075 s are 940 ticks.

    rig.set("Time", 1.0f); // Half of the 3750 ticks of 10 s are left.
    // Of the 1875 remaining ticks this runs all but the last, so the next one must land on exactly
    // 1 and silence the voice.
    EXPECT_LT(rig.outputs(1874).back(), 1.0f);
    EXPECT_FALSE(rig.voice().isSilenced());
    EXPECT_EQ(rig.outputs(1)[0], 1.0f);
    EXPECT_TRUE(rig.voice().isSilenced());
    // The inverse of the squared time scale: (2507.5 - 10) / 9990 = 0.25, whose root is 0.5.
    EXPECT_FLOAT_EQ(rig->normalizeValue(10, 2507.5f), 0.5f);
}

TEST(Ramp, CarriesItsRunThroughARestartAndARateChange) {
    ModuleRig rig(registerModulators, "@Ramp");
    rig.set("Retrigger", 1.0f);
    // Letting go of Retrigger does not stop the run.
    rig.set("Retrigger", 0.0f);
    rig.outputs(235);
    rig->readVoiceManager()->stopAllVoices(true);
    rig->startGlobalVoice();
    // 235 of 940 ticks are a quarter. The new voice takes up the run where the stopped one left
    // it.
    EXPECT_NEAR(rig.output(), 0.25f, 1e-5f);

    rig.setSampleRate(96000.0f); // The run goes on counting the ticks that it was given.
    // At 96 kHz the same time would take twice the ticks, but the run keeps its count: 235 + 470 =
    // 705 of 940.
    EXPECT_NEAR(rig.outputs(470).back(), 0.75f, 1e-5f);
    EXPECT_EQ(rig.outputs(235).back(), 1.0f);
    EXPECT_TRUE(rig.voice().isSilenced());
}

TEST(Ramp, TakesItsTimesAsTheyAreGiven) {
    // At 48 kHz a tick is 1/375 s: 10100 ms * 0.25 - 100 ms are 909 ticks, and less than no time is none.
    for (const auto& [time, ticks] : {std::pair{0.5f, 909}, {0.0f, 0}}) {
        ModuleRig rig(registerModulators, "@Ramp",
                      {.settings = R"({"minTime": -100})", .parameters = {{"Time", time}}});
        rig.set("Retrigger", 1.0f);
        EXPECT_EQ(rig.output(), ticks > 0 ? 0.0f : 1.0f) << time;
        // With no ticks to run there is nothing before the end, and the count passed below would
        // be negative.
        if (ticks > 0) {
            EXPECT_LT(rig.outputs(ticks - 1).back(), 1.0f);
        }
        EXPECT_EQ(rig.outputs(1)[0], 1.0f) << time;
    }
    ModuleRig rig(registerModulators, "@Ramp", {.settings = R"({"maxTime": 2000000000})"});
    // 2e9 ms are 2e6 s, which a 32-bit count of microseconds or frames could not hold.
    EXPECT_NEAR(std::stof(rig.text("Time", 1.0f)), 2e6f, 1.0f);
}

TEST(Ramp, CountsItsTicksAsSecondsTimesTheSampleRateTimesTheTickInverse) {
    // For this time the two orders of the product truncate to different counts.
    constexpr float kTime = 0.105322003f;
    ModuleRig rig(registerModulators, "@Ramp", {.parameters = {{"Time", kTime}}},
                  {.sampleRate = 44100.0f, .description = R"({"modulatorsRate": 37})"});
    const float seconds = ((10000.0f - 10.0f) * (kTime * kTime) + 10.0f) * 0.001f;
    // The product lies so close to 144 that the rounding of its factors decides between 143 and
    // 144. The order here therefore has to stay as it is.
    const int ticks = static_cast<int>(seconds * 44100.0f * (1.0f / 37.0f));
    rig.set("Retrigger", 1.0f);
    EXPECT_LT(rig.outputs(ticks - 1).back(), 1.0f);
    EXPECT_EQ(rig.outputs(1)[0], 1.0f);
}

TEST(Ramp, EndsOnMaxItself) {
    // 0.7 + (0.1 - 0.7) is a float above 0.1.
    ModuleRig rig(registerModulators, "@Ramp", {.parameters = {{"Min", 0.7f}, {"Max", 0.1f}, {"Time", 0.0f}}});
    EXPECT_EQ(rig.output(), 0.1f);
    rig.set("Retrigger", 1.0f);
    EXPECT_EQ(rig.output(), 0.7f);
    EXPECT_EQ(rig.outputs(3).back(), 0.1f); // 10 ms are 3 ticks.
    EXPECT_TRUE(rig.voice().isSilenced());
}

TEST(Ramp, FollowsNotesAndTheTempo) {
    ModuleRig rig(registerModulators, "@Ramp",
                  {.settings = R"({"triggerAtStartup": true})", .parameters = {{"Tempo sync", 1}}, .level = 0},
                  {.description = R"({"flipTempoSyncDelays": true})"});
    // The Time value is found from the text of a note length, and reading the text back shows that
    // it met that length.
    rig.set("Time", rig->valueFromText(10, "1"));
    EXPECT_EQ(rig.text("Time", rig.get("Time")), "1");
    // Taken before the tempo changes, so both expectations below are fractions of the original
    // run.
    const float ticks = std::trunc(rig->tempoSyncedTime(rig.get("Time")) * 375.0f);

    rig.noteOn();
    EXPECT_NEAR(rig.outputs(30).back(), 30.0f / ticks, 1e-3f);
    rig.setTempo(60.0f);
    // At half the tempo the run keeps its place and goes on at half speed: 30 ticks and then 60 /
    // 2 more make 60 of the original count.
    EXPECT_NEAR(rig.outputs(60).back(), 60.0f / ticks, 2e-3f);
}

} // namespace
