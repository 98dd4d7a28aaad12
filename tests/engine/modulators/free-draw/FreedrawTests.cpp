/*
 * Drives a modulator that plays a curve of 512 steps, first through its parameters, settings and
 * state, then through the script calls that edit the curve. Most tests load a ramp whose step
 * values equal their positions, so an output value tells directly which position was read. Ticks
 * move playback, while recording follows a manual clock.
 */
#include "engine/modulators/Modulators.h"
#include "engine/modulators/free-draw/MvnFreedrawCurve.h"
#include "engine/modules/script/ModuleScripts.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using namespace std::chrono_literals;

// Index of the output that carries the position in the pass, from 0 to 1; output 0 carries the
// curve's value.
constexpr int kPlayhead = 1;
// Loop selects its mode in thirds: 0 plays once and holds, 1/3 plays on after a release, 2/3
// wraps, and 1 turns back at the ends.
constexpr float kPlaythrough = 1.0f / 3.0f;
constexpr float kForward = 2.0f / 3.0f;
constexpr float kPingPong = 1.0f;
constexpr float kLast = 511.0f / 512.0f;

/// Step i is i / 512, and a pass takes four ticks.
struct Freedraw : ModuleRig {
    // 375 ticks a second at 93.75 passes a second make the four ticks a pass. moreSettings is
    // pasted into an open JSON object, so it has to begin with a comma.
    explicit Freedraw(std::vector<ParameterValue> parameters = {}, const std::string& moreSettings = {})
        : ModuleRig(Mvn::registerModulators, "lFreeDrawStepper",
                    {.settings = R"({"minFreq": 93.75, "maxFreq": 93.75)" + moreSettings + "}",
                     .parameters = std::move(parameters),
                     .state = rampState()}) {}

    static std::string rampState() {
        mvnjson::value state;
        for (int i = 0; i < 512; ++i)
            state["steps"].append(i / 512.0);
        return state.serialize();
    }

    Mvn::MvnFreedrawCurve& curve() const { return as<Mvn::MvnFreedrawCurve>(); }
    float step(std::size_t index) const { return state().get("steps").at(index).asFloat(); }
};

auto isNear(const Signal& expected) {
    return testing::Pointwise(testing::FloatNear(1e-4f), expected);
}

// Four ticks cover the ramp. Loop 0 then holds the last step, forward begins again at 0, and
// ping-pong reads backwards from the last step, so 511/512 - 0.25 follows the turn.
TEST(Freedraw, TreatsTheEndsAsItsLoopModeSays) {
    const std::pair<float, Signal> cases[] = {
        {0.0f, {0.25f, 0.5f, 0.75f, kLast, kLast, kLast, kLast, kLast, kLast}},
        {kForward, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0, 0.25f}},
        {kPingPong, {0.25f, 0.5f, 0.75f, 0, kLast - 0.25f, kLast - 0.5f, kLast - 0.75f, kLast, 0.25f}},
    };
    for (const auto& [loop, expected] : cases)
        EXPECT_THAT(Freedraw({{"Loop", loop}}).outputs(9), isNear(expected)) << loop;
}

TEST(Freedraw, EndsAPassAtAPositionThatIsTheEndAsAFloat) {
    Freedraw freedraw;
    // One move is shorter than the distance left, yet it must finish the pass: floats just below
    // the end are 3.05e-5 steps apart, so the sum, 1.0e-5 steps short, rounds to the end itself.
    freedraw.applySettings(R"({"minFreq": 1.5e-5, "maxFreq": 1.5e-5})"); // 2.048e-5 steps a tick.
    freedraw.curve().setPlayhead(0.99999994f);                           // 3.05e-5 steps before the end.
    EXPECT_THAT(freedraw.outputs(2), isNear({0.0f, kLast}));
    EXPECT_EQ(freedraw.output(kPlayhead), 0.0f);
}

TEST(Freedraw, FollowsItsTimeTheTempoAndTheSampleRate) {
    Freedraw freedraw({{"Loop", kForward}, {"Speed x", 0.625f}});
    // Empty settings replace the fixture's fixed rate with the default range, so that Time has an
    // effect again.
    freedraw.applySettings("{}");
    EXPECT_EQ(freedraw.text("Time", 0.5f), "2.54 s");
    // 375 ticks are one second. Speed x at 0.625 doubles the rate, so two of the 2.5375 second
    // passes' worth of time has gone by.
    EXPECT_NEAR(freedraw.outputs(375, kPlayhead).back(), 2.0f / 2.5375f, 1e-4f);

    freedraw.set("Tempo sync", 1.0f);
    freedraw.set("Time", 1.0f); // Eight beats.
    freedraw.setTempo(60.0f);
    freedraw.set("Retrigger", 1.0f);
    // Eight beats at 60 a minute last 8 s, or 4 s at double speed, so one second after the
    // retrigger a quarter is played.
    EXPECT_NEAR(freedraw.outputs(375, kPlayhead).back(), 0.25f, 1e-4f);

    Freedraw looping({{"Loop", kForward}});
    // At 96 kHz a tick lasts half as long, so each one covers an eighth of the curve instead of a
    // quarter.
    looping.setSampleRate(96000.0f);
    EXPECT_THAT(looping.outputs(2), isNear({0.125f, 0.25f}));
}

TEST(Freedraw, StartsAndStopsWithItsJumps) {
    Freedraw freedraw({}, R"(, "triggerAtStartup": false, "startJumpMode": 4, "releaseJumpMode": 2,
                               "bypassJumpMode": 1)");
    // Nothing has triggered the curve yet, so it rests at 1 however many ticks pass.
    EXPECT_THAT(freedraw.outputs(2), isNear({1, 1}));
    freedraw.set("Retrigger", 1.0f);
    EXPECT_NEAR(freedraw.output(), kLast, 1e-6f);
    EXPECT_THAT(freedraw.outputs(2), isNear({0.25f, 0.5f}));

    freedraw.set("Bypass", 0.0f);
    freedraw.tick();
    freedraw.set("Bypass", 1.0f);
    // Coming back from bypass starts the pass again; going on from before would have given a later
    // step.
    EXPECT_THAT(freedraw.outputs(1), isNear({0.25f}));

    freedraw.set("Loop", kPlaythrough);
    freedraw.set("Retrigger", 0.0f);
    // In this mode the release does not interrupt the pass, which moves on from 0.25 to 0.5.
    EXPECT_THAT(freedraw.outputs(1), isNear({0.5f}));
    freedraw.set("Loop", 0.0f);
    freedraw.set("Retrigger", 0.1f);
    // With Loop at 0, a Retrigger as low as 0.1 still ends the pass, and the output holds 1.
    EXPECT_THAT(freedraw.outputs(2), isNear({1, 1}));
}

TEST(Freedraw, ReadsAheadByItsPhaseOrIsDrivenByIt) {
    Freedraw freedraw({{"Phase", 0.25f}});
    EXPECT_THAT(freedraw.outputs(1), isNear({0.5f}));
    // Phase shifts only the place that is read: the curve gives 0.5 while the playhead output
    // stays at 0.25.
    EXPECT_NEAR(freedraw.output(kPlayhead), 0.25f, 1e-4f);

    freedraw.set("Slave Mode", 1.0f);
    freedraw.set("Phase", 0.6f);
    // In slave mode ticks no longer move the position. Phase alone sets it, and the speed settings
    // scale it: below, 0.6 becomes 0.2 and then 0.15.
    EXPECT_THAT(freedraw.outputs(2), isNear({0.6f, 0.6f}));
    freedraw.set("Speed x", 0.375f);
    EXPECT_THAT(freedraw.outputs(1), isNear({0.2f}));
    freedraw.set("Tempo sync", 1.0f);
    freedraw.set("Time", 1.0f);
    EXPECT_THAT(freedraw.outputs(1), isNear({0.15f}));
}

TEST(Freedraw, RecordsItsInputInRealTime) {
    Freedraw freedraw;
    // Recording is timed by this clock, so the test moves it by hand and renders no ticks in
    // between.
    Fendrel::ManualClock clock;
    freedraw.applySettings(R"({"minFreq": 1, "maxFreq": 1})");
    freedraw.set("Record", 1.0f);
    freedraw.set("Input", 1.0f);
    clock.advance(100ms);
    freedraw.set("Input", 0.49f);
    // At one pass a second, 100 ms is 51.2 steps. The line from 1 to 0.49 loses 0.01 a step, which
    // gives 0.9 at step 10; step 52 is not reached and keeps its ramp value.
    EXPECT_THAT((Signal{freedraw.step(0), freedraw.step(10), freedraw.step(51), freedraw.step(52)}),
                isNear({1.0f, 0.9f, 0.49f, 52.0f / 512.0f}));

    // Inputs that come faster than the steps.
    for (int i = 0; i < 400; ++i) {
        clock.advance(1ms);
        freedraw.set("Input", 0.0f);
    }
    // Each millisecond is only 0.512 steps, so some inputs land on a step already written. After
    // 500 ms in all, steps up to 255 are overwritten and 256 is untouched.
    EXPECT_EQ(freedraw.step(255), 0.0f);
    EXPECT_EQ(freedraw.step(256), 0.5f);

    // Taken while recording is still on; restoring it below must bring back the steps without
    // switching Record on again.
    const mvnjson::value saved = freedraw.state();
    clock.advance(1s);
    freedraw.set("Input", 0.25f);
    // A gap that runs past the end fills the curve up to its last step, and recording then
    // switches itself off.
    EXPECT_EQ(freedraw.step(511), 0.25f);
    EXPECT_EQ(freedraw.get("Record"), 0.0f);

    freedraw->setState(saved);
    EXPECT_EQ(freedraw.state().get("steps"), saved.get("steps"));
    EXPECT_EQ(freedraw.get("Record"), 0.0f);
}

TEST(Freedraw, KeepsItsStepsButNotItsParametersInAProgram) {
    Freedraw freedraw;
    mvnjson::value program;
    freedraw->getProgramState(program, false);
    EXPECT_EQ(program.getArray("steps").size(), 512u);
    EXPECT_FALSE(program.contains("parameters"));

    // A program that is no object is refused and leaves the curve alone, whereas an object without
    // steps is applied and step 256 then reads 0.
    EXPECT_FALSE(freedraw->setProgramState(mvnjson::value(7), false));
    EXPECT_EQ(freedraw.step(256), 0.5f);
    program.erase("steps");
    freedraw->setProgramState(program, false);
    EXPECT_EQ(freedraw.step(256), 0.0f);
}

TEST(Freedraw, DeformsTheCurveWhereItIsShown) {
    Freedraw freedraw({{"Phase", 0.25f}});
    Mvn::MvnFreedrawCurve& curve = freedraw.curve();
    // Eight points over two cycles put point 5 at 1.25 cycles; wrapped to 0.25 and moved on by the
    // Phase of 0.25, it shows 0.5.
    EXPECT_NEAR(curve.getWaveformProvider(0, 8, 2)->getSample(5), 0.5f, 0.002f);
    // A move needs a deformStart before it, and reports false without one.
    EXPECT_FALSE(curve.deformMove(0.0f, 0.0f));

    curve.setCurrentDeformer(2);
    curve.setCurrentDeformer(3);
    EXPECT_EQ(curve.getDeformerName(curve.getCurrentDeformer()), "Clip");
    ASSERT_TRUE(curve.deformStart(0.5f, 1.0f) && curve.deformMove(0.5f, 0.6f) && curve.isDeforming());
    // Dragging from 1 down to 0.6 lowers the ceiling to 0.6: 0.9 is cut to it, and after deformEnd
    // step 448 drops from 0.875 while steps 64 and 256 stay.
    EXPECT_EQ(curve.getDeformedSample(0.9f, [](float x) { return x; }), 0.6f);

    const int counter = curve.getChangeCounter();
    EXPECT_TRUE(curve.deformEnd(0.0f, 0.0f));
    EXPECT_FALSE(curve.isDeforming());
    EXPECT_GT(curve.getChangeCounter(), counter);
    EXPECT_NEAR(freedraw.step(64), 0.125f, 0.003f);
    EXPECT_NEAR(freedraw.step(256), 0.5f, 0.003f);
    EXPECT_NEAR(freedraw.step(448), 0.6f, 1e-6f);
}

// Exposes the ramp's curve to scripts as c. at() gives chosen steps rounded to three decimals, and
// span() gives the lowest and highest value as one string.
class FreedrawScript : public ScriptTest {
protected:
    FreedrawScript() {
        Mvn::bindModuleScriptApi(*context);
        Mvn::MvnFreedrawCurve::bindScriptApi(*context);
        context->setGlobal("c", &freedraw.curve());
        evaluate(R"(
            function at() {
                return [].map.call(arguments, function(i) { return +c.getStepValue(i).toFixed(3); }).join(' ');
            }
            function span() {
                for (var all = [], i = 0; i < 512; ++i) all.push(c.getStepValue(i));
                return Math.min.apply(null, all) + '..' + Math.max.apply(null, all);
            })");
    }

    Freedraw freedraw;
};

TEST_F(FreedrawScript, EditsTheWholeCurve) {
    // The rows share one curve, so several build on the row before. Smoothing wraps round the
    // ends: step 511 gets as much as step 1, while step 17 is beyond the reach of sixteen passes.
    // In the row with 2e11 the floor stays at 1e11, so (2e11 - 1e11) / (3e11 - 1e11) gives 0.5.
    expectScripts({
        {"c.fractalize(2); at(0, 128, 256, 511)", "0 0.376 0.251 1"},
        {"c.clear(); c.normalize(); span()", "0..0"},
        // Sixteen passes of 1-2-1 make row 32 of Pascal's triangle.
        {"c.setStepValue(0, 1); c.smooth(); at(0, 1, 511, 17)", "0.14 0.132 0.132 0"},
        {"c.normalize(); at(0, 1)", "1 0.941"},
        // The lowest value is never taken above 1e11.
        {"for (var i = 0; i < 512; ++i) c.setStepValue(i, i < 256 ? 2e11 : 3e11); c.normalize(); at(0, 511)", "0.5 1"},
        {"c.randomize(); var first = at(1, 2, 3); c.randomize(); (first != at(1, 2, 3)) + span()", "true0..1"},
        {"for (var ok = true, n = 0; n < 20; ++n) { c.surpriseMe(); ok = ok && span() == '0..1'; } ok", "true"},
    });
}

TEST_F(FreedrawScript, DrawsStrokesAndStaysInsideTheCurve) {
    // Positions far outside are clamped to the ends of the curve. In the last row, writes to steps
    // 512 and -1 are dropped and NaN is stored as 0; the result is span's "0..1" directly followed
    // by "0 0" for the two reads outside.
    expectScripts({
        {"c.drawStart(0, 2); c.drawMove(1, 0); c.drawEnd(0, 0); at(0, 1, 2, 511)", "2 1 0.996 0"},
        {"c.drawMove(1, 0.3); at(510, 511)", "0 0.3"},
        {"c.clear(); c.drawStart(9, 1); c.drawMove(-1e30, 1); span()", "1..1"},
        {"c.setStepValue(512, 5); c.setStepValue(-1, 5); c.setStepValue(3, NaN); span() + at(512, -1)", "0..10 0"},
    });
}

TEST_F(FreedrawScript, MovesThePlayhead) {
    // Positions wrap into 0 to 1, so -0.75 becomes 0.25, and an infinite one must not leave the
    // playhead unusable.
    EXPECT_EQ(evaluate("c.playhead = 1e30; c.playhead = Infinity; c.playhead"), "0");
    EXPECT_EQ(evaluate("c.playhead = -0.75; c.playhead"), "0.25");
    EXPECT_THAT(freedraw.outputs(2), isNear({0.25f, 0.5f}));
}

} // namespace
