/*
 * Checks the sample-and-hold effect mainly by counting how often its output changes: one second of
 * noise gives the rate in hertz, which is compared with the rate that the parameters, the note and
 * the pitch bend call for. One test repeats the effect's counter in float arithmetic and asks for
 * the same held frame throughout ten seconds.
 */
#include "engine/base/json/Parser.h"
#include "engine/base/music/TuningScale.h"
#include "engine/effects/EngineEffects.h"
#include "engine/modules/layers/MvnLayer.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Testing;

ModuleRig makeHold(const ModuleSetup& setup = {}) {
    return ModuleRig(Mvn::registerEngineEffects, "@SampleAndHoldFX", setup,
                     {.sampleRate = 44100.0f, .description = R"({"maxPolyphony": 2})"});
}

// The first hold has no jump before it, and two neighbouring holds of the same value show none
// either, so the count can fall slightly short; the callers' tolerances allow for that.
int countHolds(const Signal& out) {
    int holds = 0;
    for (std::size_t frame = 1; frame < out.size(); ++frame)
        holds += std::abs(out[frame] - out[frame - 1]) > 1e-6f ? 1 : 0;
    return holds;
}

int holdsPerSecond(ModuleRig& rig) {
    return countHolds(rig.process(noise(44100)).left);
}

TEST(SampleAndHold, HoldsAtAMusicalRate) {
    const std::pair<ParameterValue, double> cases[] = {
        {{"Sub", 0.16f}, 1.0},   {{"Sub", 1.0f}, 0.125},   {{"Coarse", 1.0f}, 4.0},
        {{"Shift", 0.0f}, 0.25}, {{"Fine", 1.0f}, 1.0293},
    };
    // 320.38 Hz is the mean of 311.13 and 329.63 Hz, the notes 63 and 64 on either side of 0.5 x
    // 127 = 63.5. Coarse at 1.0 adds 24 semitones, a factor of 4, and Fine half a semitone, 2^(0.5
    // / 12) = 1.0293.
    for (const auto& [parameter, factor] : cases) {
        auto rig = makeHold({.parameters = {parameter}});
        EXPECT_NEAR(holdsPerSecond(rig), 320.38 * factor, 1.5);
    }
    EXPECT_EQ(makeHold().text("Coarse", 1.0f), "24");
    EXPECT_EQ(makeHold().text("Shift", 1.0f), "24.000000");
}

TEST(SampleAndHold, FollowsNotesAndBends) {
    const char* const following = R"({"followNotesPitch": true, "followPitchBend": true})";
    auto global = makeHold({.settings = following});
    EXPECT_NEAR(holdsPerSecond(global), 320.38, 1.5);

    auto rig = makeHold({.settings = following, .level = 0});
    rig.noteOn(69, 100, 2);
    // A bend on channel 0 must not move a note on channel 2; the full bend on channel 2 further
    // down raises it by 3 semitones.
    rig.sendMidi(0xE0, 0, 0);
    EXPECT_NEAR(holdsPerSecond(rig), 440.0, 1.5);
    rig.sendMidi(0xE2, 127, 127);
    EXPECT_NEAR(holdsPerSecond(rig), 440.0 * std::exp2(3.0 / 12.0), 1.5);
}

// The period is the rate divided by the product bend x base x pitch x sub, in that order; divided by the bend last, it
// differs in its last bit, and over ten seconds the holds drift onto other frames.
TEST(SampleAndHold, TakesItsPeriodFromTheBentRateAsOneProduct) {
    for (const float base : {0.5f, 0.61f, 0.77f}) {
        auto rig = makeHold({.settings = R"({"followPitchBend": true})", .parameters = {{"Base", base}}, .level = 0});
        rig.noteOn(60, 100, 0);
        rig.sendMidi(0xE0, 127, 127);
        Signal frames(441000);
        // Each sample is its own frame number, exact in a float below 2^24, so the output names
        // the frame at which it was taken.
        for (std::size_t frame = 0; frame < frames.size(); ++frame)
            frames[frame] = static_cast<float>(frame);
        const Signal out = rig.process(frames).left;
        const float bend = std::exp2(3.0f / 12.0f);
        const float period =
            44100.0f / (bend * Fendrel::defaultTuningScale().getFrequency(base * 127.0f) * 1.0f * 1.0f);
        float counter = 0.0f, held = 0.0f;
        for (std::size_t frame = 0; frame < out.size(); ++frame) {
            // Starting from 0, the counter holds the first frame at once. Adding the period
            // instead of setting it carries the fraction on: for a base of 0.5 the period is about
            // 115.75, and the holds fall on frames 0, 115, 231 and 347.
            counter -= 1.0f;
            if (counter < 0.0f) {
                counter += period;
                held = static_cast<float>(frame);
            }
            ASSERT_EQ(out[frame], held) << base << ' ' << frame;
        }
    }
}

TEST(SampleAndHold, GlidesWithTheBendOfItsLayer) {
    InstrumentRig rig({.registerTypes = [](Mvn::PluginFactory& factory) {
        Mvn::registerEngineEffects(factory);
        registerTestModules(factory);
    }});
    Mvn::MvnLayer& layer = *rig->addLayer("layer");
    layer.addOscillator("@TestOsc", "osc");
    Mvn::MvnPlugin& hold = *layer.addEffect("@SampleAndHoldFX", "hold");
    hold.applySettings(mvnjson::parseOrNull(R"({"followPitchBend": true})"));
    const auto second = static_cast<int>(rig->getSampleRate());
    rig->performance.bendUp = 12;
    // Spreads the glide over one second, the length of one render, so that the second render
    // covers the whole of it.
    rig->performance.bendSteps = second / rig->getControlPeriod();
    rig.noteOn();
    EXPECT_NEAR(countHolds(rig.render(second).left), 320.38, 2.0);

    // An even glide through an octave has the mean ratio 1 / ln 2.
    rig.sendMidi(0xE0, 127, 127);
    EXPECT_NEAR(countHolds(rig.render(second).left), 320.38 / std::log(2.0), 3.0);
    EXPECT_NEAR(countHolds(rig.render(second).left), 320.38 * 2.0, 2.0);
}

TEST(SampleAndHold, ComesBackAtOnceFromARateAboveTheSampleRate) {
    auto rig = makeHold({.parameters = {{"Base", 1.0f}, {"Shift", 1.0f}, {"Coarse", 1.0f}}});
    // The rate is some 200 kHz, a period of 0.22 frames, so each frame is held anew. A counter
    // left to sink by 0.78 a frame would be far below zero when the rate comes back, and would
    // then hold too often.
    EXPECT_LT(largestDifference(rig.process(noise(44100)).left, noise(44100)), 1e-6f);
    for (const char* parameter : {"Base", "Shift", "Coarse"})
        rig.set(parameter, 0.5f);
    EXPECT_NEAR(holdsPerSecond(rig), 320.38, 1.5);
}

TEST(SampleAndHold, HoldsForLongPeriodsThatTheCounterStillCountsDown) {
    // The slowest rate, about 0.062 Hz, lasts some 6.2 million frames at 384 kHz.
    auto rig =
        ModuleRig(Mvn::registerEngineEffects, "@SampleAndHoldFX",
                  {.parameters = {{"Sub", 1.0f}, {"Base", 0.0f}, {"Coarse", 0.0f}, {"Fine", 0.0f}, {"Shift", 0.0f}}},
                  {.sampleRate = 384000.0f});
    EXPECT_EQ(countHolds(rig.process(noise(6'000'000)).left), 0);
}

TEST(SampleAndHold, KeepsItsRateAndLagsWhenOversampled) {
    // 93 / 127 puts Base on note 93, which is 1760 Hz.
    auto rig = makeHold({.settings = R"({"oversample": true})", .parameters = {{"Base", 93.0f / 127.0f}}});
    const Signal step = rig.process(constant(100, 1.0f)).left;
    EXPECT_EQ(onset(step, 0.5f), 4u);
    EXPECT_NEAR(step.back(), 1.0f, 1e-5f);

    // Holding at 1760 Hz mirrors a tone there, at the level of sin(x) / x.
    const Signal out = rig.process(sine(44100, 440.0, 44100.0)).left;
    // 1320 / 1760 is 0.75, and sin(0.75 pi) / (0.75 pi) is 0.30.
    EXPECT_NEAR(amplitudeAt(out, 1760.0 - 440.0, 44100.0), 0.3, 0.01);
}

} // namespace
