/*
 * Checks the simple, extended and chaotic low-frequency oscillators tick by tick through a module
 * rig, along with the curves the first two draw for display. Many tests repeat the oscillator's
 * arithmetic in floats and demand exact equality, so the grouping and order of operations here are
 * part of what is tested. Where random values matter, expected numbers rely on the shared
 * generator being seeded once per rig, after the module is built.
 */
#include "dsp/generators/ExtendedLfo.h"
#include "dsp/maths/Random.h"
#include "engine/base/display/SampleProvider.h"
#include "engine/modulators/Modulators.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace Testing;
using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

/// 375 ticks a second.
struct Lfo : ModuleRig {
    // Seeding comes after the base class has built the module, so the first random value drawn by
    // a test is the same each time, whatever ran before.
    explicit Lfo(const char* typeId, const ModuleSetup& setup = {.settings = "{}"})
        : ModuleRig(Mvn::registerModulators, typeId, setup) {
        Mvn::SharedRandom::seed();
    }

    // 1500 ticks are four seconds. The outputs run from 0 to 1, so they are centred on zero before
    // their frequency is measured.
    double measureHz() { return toneFrequency(centred(outputs(1500)), 375.0); }
    Fendrel::ISampleDataProviderInterface& curves() const { return as<Fendrel::ISampleDataProviderInterface>(); }

    static Signal centred(Signal values) {
        for (float& value : values)
            value -= 0.5f;
        return values;
    }
};

/// A cycle takes a hair under eight ticks, so that rounding never leaves a phase short of a jump.
std::string eightTicks(const std::string& members) {
    return R"({"minFreq": 46.8751, "maxFreq": 46.8751, )" + members + "}";
}

auto isNear(const Signal& expected) {
    return Pointwise(FloatNear(1e-4f), expected);
}

// Reads a whole curve between beginRead and endRead; calling it again makes a new pass over the
// same provider.
Signal valuesOf(Fendrel::SampleProvider& curve) {
    Signal values;
    curve.beginRead();
    for (std::uint64_t i = 0; i < curve.getNumSamples(); ++i)
        values.push_back(curve.getSample(i));
    curve.endRead();
    return values;
}

// Eight ticks make a cycle, so the ninth value shows the wrap. The sine is built from parabolas:
// an eighth of the way it gives 0.125, where a true sine would give 0.146. An unknown shape number
// or a list that does not parse gives an empty name and zeros, not a failure.
TEST(Lfo, PlaysEachShapeFromItsStartPhase) {
    struct Case {
        const char* shapes;
        const char* name;
        Signal values;
    };
    const Case cases[] = {
        {"[0]", "Ramp Down", {1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 1}},
        {"[1]", "Ramp Up", {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 0}},
        {"[2]", "Triangle", {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}},
        {"[3]", "Sine", {0, 0.125f, 0.5f, 0.875f, 1, 0.875f, 0.5f, 0.125f, 0}},
        {"[4]", "Square", {0, 0, 0, 0, 1, 1, 1, 1, 0}},
        {"[77]", "", Signal(9)},
        {"[-1]", "", Signal(9)},
        {"[1,", "", Signal(9)},
    };
    for (const char* type : {"lLFO", "lLFX"}) {
        for (const Case& each : cases) {
            Lfo lfo(type, {.settings = eightTicks(std::string(R"("shapes": ")") + each.shapes + '"')});
            EXPECT_EQ(lfo.text("Shape", 0.7f), each.name);
            EXPECT_THAT(lfo.outputs(9), isNear(each.values)) << type << each.shapes;
        }
    }
}

TEST(Lfo, RunsAtItsSpeedOrWithTheTempo) {
    for (const char* type : {"lLFO", "lLFX"}) {
        Lfo lfo(type, {.settings = R"({"shapes": "[3]"})"});
        EXPECT_EQ(lfo.text("Speed", lfo.get("Speed")), "0.18 Hz");
        lfo.set("Speed", 1.0f);
        EXPECT_NEAR(lfo.measureHz(), 20.0, 0.05);
        // Speed x at 0.25 quarters the 20 Hz, and 0.5, set below, is the neutral position.
        lfo.set("Speed x", 0.25f);
        EXPECT_NEAR(lfo.measureHz(), 5.0, 0.05);

        lfo.set("Speed x", 0.5f);
        lfo.set("Speed", 0.28f);
        lfo.set("Tempo sync", 1.0f);
        EXPECT_EQ(lfo.text("Speed", 0.28f), "1/4");
        // The synced rate follows the tempo: at four cycles a beat, 90 beats a minute give 1.5 * 4
        // = 6 Hz.
        EXPECT_NEAR(lfo.measureHz(), 8.0, 0.05);
        lfo.setTempo(90.0f);
        EXPECT_NEAR(lfo.measureHz(), 6.0, 0.05);
    }

    Lfo fastest("lLFO", {.settings = R"({"shapes": "[4]"})", .parameters = {{"Speed", 1.0f}, {"Speed x", 1.0f}}});
    // At the top settings the square changes level on each tick, as it does when a tick covers
    // half a cycle.
    EXPECT_EQ(fastest.outputs(4), (Signal{0, 1, 0, 1}));
}

TEST(Lfo, CountsATickAsItsFramesTimesTheSamplePeriod) {
    // At 48 kHz, 100 / 48000 and 100 * (1 / 48000) differ in their last bit.
    const float secondsPerTick = 100.0f * (1.0f / 48000.0f);
    const HostSetup host{.sampleRate = 48000.0f, .description = R"({"modulatorsRate": 100})"};
    for (const char* type : {"lLFO", "lLFX"}) {
        ModuleRig lfo(Mvn::registerModulators, type, {.settings = R"({"minFreq": 7, "maxFreq": 7, "shapes": "[1]"})"},
                      host);
        // The phase runs from -1 to 1, so a cycle adds 2. The first output shows the start phase,
        // which makes index 1 the value after a single tick.
        const float phase = -1.0f + 2.0f * (7.0f * secondsPerTick);
        EXPECT_EQ(lfo.outputs(2)[1], (phase + 1.0f) * 0.5f) << type;
    }
    ModuleRig lfo(Mvn::registerModulators, "lLFO", {.settings = R"({"minFreq": 2000000, "maxFreq": 2000000})"});
    // A rate this large must still be printed in full.
    EXPECT_EQ(lfo.text("Speed", 0.5f), "2000000.00 Hz");
}

TEST(Lfo, RunsAtTheSpanOfItsRatesTimesTheFourthPowerOfSpeed) {
    // For this Speed, the span times v^2 times v^2 comes out a bit apart, and the phase keeps the difference.
    constexpr float kSpeed = 0.603f;
    // The brackets matter: the square is squared. Multiplying in another order changes the last
    // bit and fails the exact comparison below.
    const float fourth = (kSpeed * kSpeed) * (kSpeed * kSpeed);
    const float increment = 2.0f * (((20.0f - 0.1f) * fourth + 0.1f) * (128.0f * (1.0f / 48000.0f)));
    float phase = -1.0f;
    // Added up tick by tick, as one multiplication by 20 would round differently. At about 2.73
    // Hz, 20 ticks cover 0.146 of a cycle, so the model needs no wrap.
    for (int tick = 0; tick < 20; ++tick)
        phase += increment;
    for (const char* type : {"lLFO", "lLFX"}) {
        Lfo lfo(type, {.settings = R"({"shapes": "[1]"})", .parameters = {{"Speed", kSpeed}}});
        EXPECT_EQ(lfo.outputs(21).back(), (phase + 1.0f) * 0.5f) << type;
    }
}

TEST(Lfo, ReadsOlderSettings) {
    // With no settings given, Speed x starts at 0.375 and the first shape is the falling ramp; the
    // four-phase settings below start at 0.5 with the rising one.
    const Lfo legacy("lLFO", {});
    EXPECT_EQ(legacy.get("Speed x"), 0.375f);
    EXPECT_EQ(legacy.text("Shape", 0.0f), "Ramp Down");

    const Lfo fourShapes("lLFO", {.settings = R"({"startPhases": [0.5, 0.5, 0.5, 0.25]})"});
    EXPECT_EQ(fourShapes.get("Speed x"), 0.5f);
    EXPECT_EQ(fourShapes.text("Shape", 0.0f), "Ramp Up");
    // Start phases use the range -1 to 1, so 0.5 on a rising ramp reads (0.5 + 1) / 2 = 0.75. A
    // list of four gets -1 put in front and is saved with five entries.
    EXPECT_EQ(fourShapes.output(), 0.75f);
    EXPECT_EQ(fourShapes.state().get("pluginSettings").get("startPhases").serialize(), "[-1.0,0.5,0.5,0.5,0.25]");

    const Lfo untidy("lLFO", {.settings = R"({"shapes": "[ 4,2.5,\"x\",6 ]"})"});
    // Entries that are not whole numbers are dropped from the list. 6 is kept although this type
    // has no name for it.
    EXPECT_EQ(untidy.state().get("pluginSettings").getString("shapes"), "[4,6]");
    EXPECT_EQ(untidy.text("Shape", 1.0f), "");
}

TEST(Lfo, PlaysOneShotBetweenMinAndMaxUntilRetriggered) {
    Lfo lfo("lLFO", {.settings = R"({"minFreq": 56.25, "maxFreq": 56.25, "oneShot": true})",
                     .parameters = {{"Min", 1.0f}, {"Max", 0.0f}}});
    // 56.25 Hz is 0.15 of a cycle a tick. With Min above Max the ramp falls from 1, and it stops
    // at 0.25 after five ticks instead of wrapping.
    const Signal once{1, 0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.25f, 0.25f};
    EXPECT_THAT(lfo.outputs(8), isNear(once));
    lfo.set("Retrigger", 1.0f);
    EXPECT_THAT(lfo.outputs(8), isNear(once));
    lfo.set("Max", 1.0f);
    // The held value is scaled again at once: with Min and Max both at 1, only 1 is left.
    EXPECT_EQ(lfo.output(), 1.0f);
}

TEST(Lfo, StartsNotesAtRandomPhases) {
    // A Random Phase of 0.1 does not limit the spread: on the rising ramp the output equals the
    // phase, and it shows the seeded values in full.
    Lfo lfo("lLFO", {.settings = "{}", .parameters = {{"Random Phase", 0.1f}}, .level = 0});
    lfo.noteOn(60);
    EXPECT_EQ(lfo.output(), 0.649139404296875f);
    lfo.noteOn(62);
    EXPECT_EQ(lfo.output(), 0.321624755859375f);
}

TEST(Lfo, DrawsTheSelectedShape) {
    Lfo lfo("lLFO", {.settings = "{}", .parameters = {{"Min", 0.5f}}});
    const auto curve = lfo.curves().getWaveformProvider(3, 8, 2);
    // Eight points over two cycles give four points a cycle. Min scales the output but not the
    // drawing, which still starts at 0.
    EXPECT_THAT(valuesOf(*curve), isNear({0, 0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f}));
    lfo.set("Shape", 1.0f);
    // The provider is given the new change counter before it is read again with the other shape.
    curve->setToken(lfo.curves().getChangeCounter());
    EXPECT_THAT(valuesOf(*curve), isNear({0, 0, 1, 1, 0, 0, 1, 1}));

    const Lfo random("lLFX", {.settings = R"({"shapes": "[5]", "randomCycles": 2})"});
    const auto steps = random.curves().getWaveformProvider(0, 4, 1);
    // Two random cycles over four points hold each value for two points. Both passes must agree,
    // so drawing cannot depend on values drawn earlier.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_THAT(valuesOf(*steps), isNear({-0.35675f, -0.35675f, 0.27994f, 0.27994f}));
}

TEST(ExtendedLfo, DrawsEveryPassFromThePhaseOfANewOscillator) {
    // Steps of 2 / 500 do not add up to a whole cycle exactly, so a phase kept from pass to pass would creep.
    const Lfo lfo("lLFX", {.settings = R"({"shapes": "[1]"})"});
    const auto curve = lfo.curves().getWaveformProvider(0, 500, 1);
    const Signal first = valuesOf(*curve);
    // This curve starts in the middle of the ramp and spans -1 to 1: 249 steps of 0.004 reach
    // 0.996, and the next one wraps to -1.
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_NEAR(first[249], 0.996f, 1e-5f);
    EXPECT_NEAR(first[250], -1.0f, 1e-5f);
    for (int pass = 0; pass < 300; ++pass)
        valuesOf(*curve);
    EXPECT_EQ(valuesOf(*curve), first);
}

TEST(ExtendedLfo, HoldsOrGlidesBetweenRandomValues) {
    Lfo steps("lLFX", {.settings = eightTicks(R"("shapes": "[5]")")});
    // The first two values are there before any draw; the other two are the first that the seeded
    // generator gives. Each lasts one cycle of eight ticks.
    for (const float held : {0.234f, 0.123f, 0.649139404296875f, 0.321624755859375f})
        EXPECT_THAT(steps.outputs(8), Each(held));

    Lfo glide("lLFX", {.settings = eightTicks(R"("shapes": "[6]")")});
    const Signal values = glide.outputs(17);
    // Gliding goes in a straight line, so four ticks in, the value is (0.234 + 0.123) / 2 =
    // 0.1785.
    EXPECT_THAT((Signal{values[0], values[4], values[8], values[16]}), isNear({0.234f, 0.1785f, 0.123f, 0.64914f}));
}

TEST(ExtendedLfo, WarpsItsWaveform) {
    // Halfway through the ramp, a warp of a gives 1 / (2^(a / 2) + 1).
    const std::pair<float, float> cases[] = {{0.535f, 0.5f}, {0.75f, 0.21422f}, {0.25f, 0.78578f}, {1.0f, 0.00003f}};
    for (const auto& [control, halfway] : cases) {
        Lfo lfo("lLFX", {.settings = eightTicks(R"("shapes": "[1]")"), .parameters = {{"Shape Control", control}}});
        EXPECT_NEAR(lfo.outputs(5).back(), halfway, 2e-5f) << control;
    }
}

TEST(ExtendedLfo, WarpsByThirtyTimesTheCubeOfItsCentredShapeControl) {
    // At these settings 30 t t t and 30 (t t t) differ in their last bit.
    for (const float control : {0.65f, 0.95f, 0.013f}) {
        const Lfo lfo("lLFX", {.settings = R"({"shapes": "[1]"})",
                               .parameters = {{"Shape Control", control}, {"Min", 0.0f}, {"Max", 1.0f}}});
        const auto curve = lfo.curves().getWaveformProvider(0, 64, 1);

        const float centred = 2.0f * control - 1.0f;
        // A bare oscillator set up like the module serves as the model. Its random values are
        // renewed before the first step, and its 0 to 1 output is stretched to the drawing's -1 to
        // 1.
        Fendrel::Dsp::ExtendedLfo model;
        model.setShape(Fendrel::Dsp::LfoShape::RampUp);
        model.setWarp(30.0f * (centred * centred * centred));
        model.setCyclesPerStep(1.0f / 64.0f);
        Fendrel::Dsp::Random random;
        const auto draw = [&random] { return random.unipolar(); };
        model.renewRandomValues(draw);
        Signal expected;
        for (int point = 0; point < 64; ++point)
            expected.push_back(model.next(draw) * 2.0f - 1.0f);
        EXPECT_EQ(valuesOf(*curve), expected) << control;
    }
}

TEST(ExtendedLfo, FadesItsDepthIn) {
    for (const bool restarts : {true, false}) {
        Lfo lfo("lLFX", {.settings = restarts ? "{}" : R"({"restartFadeinOnRetrigger": false})",
                         .parameters = {{"FadeIn", 0.5f}, {"TrueLegato Retrig", 0.5f}}});
        auto& voice = lfo.voice<Mvn::ModulatorVoice>();
        lfo.tick(375);
        // FadeIn is squared and multiplied by ten seconds: 0.5 gives 2.5 s, of which 375 ticks are
        // one, hence 0.4. The 600 ticks after that pass the end of the fade.
        EXPECT_NEAR(voice.getDepth(), 0.4f, 1e-4f);
        lfo.tick(600);
        voice.setNote(60, 100, true);
        // A note set with true keeps the finished fade. A retrigger restarts it only if the
        // settings allow, while a note set with false restarts it either way.
        EXPECT_EQ(voice.getDepth(), 1.0f);
        lfo.set("Retrigger", 1.0f);
        EXPECT_EQ(voice.getDepth(), restarts ? 0.0f : 1.0f);
        voice.setNote(62, 100, false);
        EXPECT_EQ(voice.getDepth(), 0.0f);
    }
}

TEST(ExtendedLfo, CountsTheTicksOfItsFadeFromTheSampleRate) {
    // 0.9 s * 48000 / 128 and 0.9 s / (128 / 48000) differ in their last bit.
    Lfo lfo("lLFX", {.settings = "{}", .parameters = {{"FadeIn", 0.3f}}});
    lfo.tick();
    const float seconds = 0.3f * 0.3f * 10.0f;
    // The fade lasts 0.9 * 48000 / 128 = 337.5 ticks, and one tick gives one part of that.
    EXPECT_EQ(lfo.voice<Mvn::ModulatorVoice>().getDepth(), 1.0f / (seconds * 48000.0f / 128.0f));

    lfo.applySettings(R"({"maxFadeinTime": 2000000})");
    EXPECT_EQ(lfo.text("FadeIn", 1.0f), "2000000.00 s");
}

TEST(ExtendedLfo, LeavesAOneShotAsItsSettingsSay) {
    struct Case {
        int mode, ticksPlayed;
        float retrigger;
        bool startsOver;
    };
    // After 3 ticks the shot is still running; after 20 it has ended and rests at 0.25. Mode 0
    // goes on from there, 1 starts over even in mid-shot, 2 starts over only with Retrigger at 0,
    // and 3 only once the shot has ended.
    constexpr Case kCases[] = {{0, 20, 0, false}, {1, 3, 1, true},  {2, 3, 0, true},
                               {2, 3, 1, false},  {3, 3, 0, false}, {3, 20, 0, true}};
    for (const Case& each : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << each.mode << " after " << each.ticksPlayed);
        Lfo lfo("lLFX", {.settings = eightTicks(R"("retriggerWhenDisablingOneShot": )" + std::to_string(each.mode)),
                         .parameters = {{"OneShot", 1.0f}, {"NoteOn Retrig", 1.0f}, {"Retrigger", each.retrigger}}});
        EXPECT_NEAR(lfo.outputs(20).back(), 0.25f, 1e-4f);
        lfo.noteOn();
        EXPECT_EQ(lfo.output(), 1.0f);
        lfo.tick(each.ticksPlayed);
        lfo.set("OneShot", 0.0f);
        EXPECT_EQ(lfo.output() == 1.0f, each.startsOver);
        const Signal later = lfo.outputs(20);
        // Whether or not it started over, the oscillator has to be running again, so neighbouring
        // values differ.
        EXPECT_NE(later[18], later[19]);
    }
}

TEST(ChaoticLfo, FollowsItsEquationsWithTheStoredCoefficients) {
    constexpr float kCyclesPerTick = 1.0f / 375.0f;
    // Scale of the outputs at the default Range, around a centre of 0.5; a Range of 1 doubles it.
    constexpr float kOutputPerUnit = 0.025f;

    Lfo rossler("RosslerLfo", {.settings = R"({"minFreq": 1, "maxFreq": 1, "a": 3, "b": 5, "c": 30})"});
    rossler.tick();
    const float time = 2.91f * kCyclesPerTick;
    // All three variables start at 1, so the slopes are -1 - 1 = -2, 1 + 3 * 1 = 4 and 5 + 1 * (1
    // - 30) = -24. The third output is shown half a unit lower, hence 0.5 in place of 1.
    const float variables[] = {1.0f - 2.0f * time, 1.0f + 4.0f * time, 0.5f - 24.0f * time};
    for (int output = 0; output < 3; ++output)
        EXPECT_NEAR(rossler.output(output), 0.5f + kOutputPerUnit * variables[output], 1e-6f);

    // With r = 10 the system comes to rest where x and y are the root of b (r - 1).
    Lfo lorenz("LorenzLfo", {.settings = R"({"minFreq": 1, "maxFreq": 1, "r": 10, "b": 1})"});
    // From 0.5 in all variables, y changes by 0.5 * (10 - 0.5) - 0.5 = 4.25 per unit of time.
    EXPECT_NEAR(lorenz.outputs(1, 1).back(), 0.5f + kOutputPerUnit * (0.5f + 4.25f * kCyclesPerTick), 1e-6f);
    lorenz.tick(30000);
    // The root of 1 * (10 - 1) is 3. The system may settle at +3 or -3, so only the distance from
    // the centre is compared.
    EXPECT_NEAR(std::abs(lorenz.output(0) - 0.5f), kOutputPerUnit * 3.0f, 1e-3f);
    EXPECT_EQ(lorenz.output(2), 0.0f);
    lorenz.set("Range", 0.0f);
    EXPECT_EQ(lorenz.output(1), 0.5f);
}

TEST(ChaoticLfo, StepsTheRosslerSystemByItsRateTimesItsFactorTimesTheTick) {
    Lfo lfo("RosslerLfo", {.settings = R"({"minFreq": 3, "maxFreq": 3})", .parameters = {{"Range", 1.0f}}});
    const float step = 3.0f * 2.91f * (128.0f * (1.0f / 48000.0f));
    float x = 1.0f, y = 1.0f, z = 1.0f;
    for (int tick = 0; tick < 400; ++tick) {
        // All three equations use the values from before the tick. x and y are therefore kept
        // aside until z, which needs the old x, has been computed.
        const float nextX = x + step * (-y - z);
        const float nextY = y + step * (x + 0.15f * y);
        z = z + step * (0.2f + z * (x - 10.0f));
        x = nextX;
        y = nextY;
    }
    EXPECT_EQ(lfo.outputs(400).back(), (0.1f * x + 1.0f) * 0.5f);
}

TEST(ChaoticLfo, StartsOverWhenItsCourseRunsAway) {
    Lfo rossler("RosslerLfo", {.parameters = {{"Speed", 1.0f}}});
    // Fewer ticks a second mean longer steps: 20 * 2.91 / 344.5 is about 0.169 a tick, against
    // 0.155 at 48 kHz.
    rossler.setSampleRate(44100.0f);
    EXPECT_EQ(rossler.text("Speed", 1.0f), "20.00 Hz");
    const Signal values = rossler.outputs(2000);
    // The very first value coming up again shows that the system was put back to its start instead
    // of running off to infinity.
    EXPECT_GT(std::ranges::count(values, values.front()), 1);
    EXPECT_TRUE(allFinite(values));
}

} // namespace
