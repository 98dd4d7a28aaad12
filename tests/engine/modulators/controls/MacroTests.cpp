/*
 * Checks two modulators that turn controls into outputs: the macro, with its smoothing, linked
 * mode, scripts and texts, and the snapshot grid, which blends stored sets of inputs. Each test
 * configures a rig through JSON settings, writes parameters and compares outputs either at once or
 * after a number of ticks. At 48 kHz there are 375 ticks a second, and the expected glide values
 * rest on that.
 */
#include "engine/modulators/Modulators.h"
#include "engine/modulators/macros/MvnMacroControl.h"
#include "engine/modules/script/ModuleScripts.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Testing;
using Mvn::registerModulators;

TEST(Macro, SmoothsEachControlAtTheCurrentRate) {
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"({"t1": 100})", .parameters = {{"V1", 1}}});
    rig.set("V1", 0.0f);
    rig.set("V2", 0.3f);
    // A smoothed control still shows its old value before the next tick, while V2, which has no
    // smoothing time, shows the new one at once.
    EXPECT_EQ(rig.output(0), 1.0f);
    EXPECT_EQ(rig.output(1), 0.3f);
    // One tick of a 100 ms glide leaves exp(-2 pi / (0.1 x 375)) = 0.8457 of the distance.
    EXPECT_NEAR(rig.outputs(1)[0], 0.8457f, 1e-4f);
    // After 39 ticks the formula alone would leave about 0.0015, so an exact 0 means that the
    // glide lands on its target.
    EXPECT_EQ(rig.outputs(38).back(), 0.0f);

    rig.setSampleRate(96000.0f);
    rig.set("V1", 1.0f);
    // At twice the sample rate ticks come twice as often, so two of them cover what one did
    // before.
    EXPECT_NEAR(rig.outputs(2)[1], 1.0f - 0.8457f, 1e-4f);
    EXPECT_EQ(rig.output(4), 0.0f);
}

TEST(Macro, CountsTicksASecondAsTheSampleRateOverTheFramesOfATick) {
    // 44100 / 37 and 44100 * (1 / 37) differ in their last bit, and so do the coefficients of 3 ms.
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"({"t1": 3})", .parameters = {{"V1", 1}}},
                  {.sampleRate = 44100.0f, .description = R"({"modulatorsRate": 37})"});
    rig.set("V1", 0.0f);
    // Compared for exact equality, since a tolerance would hide the last bit that this test is
    // about.
    EXPECT_EQ(rig.outputs(1)[0], std::exp(-2.0f * std::numbers::pi_v<float> / (3.0f * 0.001f * (44100.0f / 37.0f))));
}

TEST(Macro, TakesAnySmoothingTime) {
    // At 43 ticks a second, a glide of 4e9 ms still moves, and more slowly than one of 1e9 ms.
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"({"t1": 4000000000})", .parameters = {{"V1", 1}}},
                  {.sampleRate = 44100.0f, .description = R"({"modulatorsRate": 1024})"});
    rig.set("V1", 0.0f);
    const float coefficient = std::exp(-2.0f * std::numbers::pi_v<float> / (4e9f * 0.001f * (44100.0f / 1024.0f)));
    // A coefficient rounded to 1 would never move the output, and the comparison below would pass
    // all the same. The true value is about 1 - 3.6e-8, which still rounds to the largest float
    // below 1.
    ASSERT_LT(coefficient, 1.0f);
    EXPECT_EQ(rig.outputs(1)[0], coefficient);
}

TEST(Macro, CouplesTheThirdControlToTheSecond) {
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"({"linkedMode": true})"});
    // While V1 is 1 the third output follows V2, and a write of 0.9 to V3 has no effect. Turning
    // V1 off leaves the 0.2 it had, and V3 counts again from its next write.
    const std::tuple<const char*, float, float> steps[] = {{"V2", 0.4f, 0.0f}, {"V1", 1.0f, 0.4f}, {"V2", 0.2f, 0.2f},
                                                           {"V3", 0.9f, 0.2f}, {"V1", 0.0f, 0.2f}, {"V3", 0.8f, 0.8f}};
    for (const auto& [control, value, third] : steps) {
        rig.set(control, value);
        EXPECT_EQ(rig.output(2), third) << control << ' ' << value;
    }
}

TEST(MacroThreads, RunsItsScriptOnTheGuiThread) {
    // The raw string has its own delimiter because the script's closing parenthesis and quote
    // would end a plain one.
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"json({"k1": 1, "s1": "go()"})json"});
    std::vector<std::string> scripts;
    const auto listening =
        rig.project.shell.events.evaluateScriptRequest.subscribe([&](std::string& code) { scripts.push_back(code); });

    onOtherThread([&] {
        rig.set("V1", 0.3f);
        rig.set("V1", 0.7f);
    });
    EXPECT_EQ(rig.output(), 1.0f);
    // The output has switched already, but the script waits for the GUI thread. The two writes
    // lead to one run.
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(rig.allocations(), 0u);
    rig.project.shell.advance(100);
    EXPECT_THAT(scripts, testing::ElementsAre("go()"));
}

TEST(Macro, BorrowsTextsAndSurvivesACircle) {
    ModuleRig rig(registerModulators, "lMAC", {.settings = R"({
        "d1": "[\"Off\", \"Low\", -3, 1.5, \"High\"]", "dtu2": "ramp", "dtp2": 10,
        "dtu3": "module", "dtp3": 9, "d3": "[\"Own\"]", "dt4": true, "d4": "[\"Unlinked\"]"})"});
    // Five entries divide the range into four intervals: 0.125 x 4 = 0.5 still belongs to the
    // first, 0.13 to the second. Whole numbers serve as texts, but 1.5 at 0.75 does not, and the
    // percentage is shown.
    EXPECT_EQ(rig.text("V1", 0.125f), "Off");
    EXPECT_EQ(rig.text("V1", 0.13f), "Low");
    EXPECT_EQ(rig.text("V1", 0.5f), "-3");
    EXPECT_EQ(rig.text("V1", 0.75f), "75 %");
    // V2 borrows from a module that does not exist yet, so it shows its percentage. V3 borrows
    // from itself and falls back to its own list.
    EXPECT_EQ(rig.text("V2", 0.5f), "50 %");
    EXPECT_EQ(rig.text("V3", 0.5f), "Own");
    EXPECT_EQ(rig.text("V4", 0.5f), "Unlinked");

    rig.link(rig.module(), rig.add("@Ramp", {.uid = "ramp"}), "Time", 3);
    EXPECT_EQ(rig.text("V2", 1.0f), "10.00 s");
    // This is the ramp's text for half of its Time range: 9990 x 0.25 + 10 = 2507.5 ms.
    EXPECT_EQ(rig.text("V4", 1.0f), "2.51 s");
}

using MacroScript = ScriptTest;

TEST_F(MacroScript, ReadsAndWritesTheKinds) {
    ModuleRig rig(registerModulators, "lMAC",
                  {.settings = R"({"k4": 2, "d2": "[1, 2, 3]"})", .state = R"({"customOutputs": ["Tone"]})"});
    Mvn::bindModuleScriptApi(*context);
    Mvn::MvnMacroControl::bindScriptApi(*context);
    context->setGlobal("m", &rig.as<Mvn::MvnMacroControl>());
    // A shorter list changes just the controls it names, so the fourth keeps its 2. Entries beyond
    // the fourth are dropped.
    expectScripts({
        {"m.controlSteps.join()", "0,3,0,0"},
        {"m.controlTypes = [3, 1]; m.controlTypes.join()", "3,1,0,2"},
        {"m.controlTypes = [5, 0, 0, 0, 9]; m.controlTypes.join()", "5,0,0,0"},
    });
    EXPECT_THAT(evaluate("m.controlTypes = ['a']"), testing::HasSubstr("expected int32_t"));
    EXPECT_TRUE(rig->isParameterBipolar(7));
    EXPECT_EQ(rig->getParameterName(7), "Tone");
}

// Snapshot goes to 0 first, so that every call gives it a fresh rise to 1, even when the last call
// left it there.
void storeSnapshot(ModuleRig& rig, float x, float y, float input) {
    rig.set("Select X", x);
    rig.set("Select Y", y);
    rig.set("Input8", input);
    rig.set("Snapshot", 0.0f);
    rig.set("Snapshot", 1.0f);
}

TEST(Snapshots, MorphBetweenTheNearestCells) {
    ModuleRig rig(registerModulators, "lSNAP");
    storeSnapshot(rig, 0.49f, 0.0f, 0.2f);
    storeSnapshot(rig, 0.51f, 0.0f, 0.6f);
    storeSnapshot(rig, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(rig.outputs(1, 7)[0], 1.0f);
    rig.set("X", 0.5f);
    rig.set("Y", 0.25f);
    // The grid is two by two here. The first row blends 0.2 and 0.6 to 0.4, the second 0 and 1 to
    // 0.5, and 0.75 x 0.4 + 0.25 x 0.5 = 0.425.
    EXPECT_FLOAT_EQ(rig.outputs(1, 7)[0], 0.425f);
    // Each cell holds eight values, and rows are 16 cells apart whatever the width, so the far
    // corner is cell 17.
    EXPECT_FLOAT_EQ(rig.state().get("pluginSettings").get("grid").at(17 * 8 + 7).asFloat(), 1.0f);

    rig.applySettings(R"({"gridWidth": 4})");
    EXPECT_EQ(rig.text("X", 0.5f), "3");
}

TEST(Snapshots, MorphTheCellsAsTheyWereStoredAndHoldOnlyTheResult) {
    // Cells outside 0..1 come only from a state written by hand; the morph takes them as they are.
    mvnjson::array grid(512, mvnjson::value(0.0));
    grid[0] = 1.5;
    grid[8] = 0.5;
    grid[7] = -0.5;
    grid[15] = 1.5;
    const mvnjson::value settings(mvnjson::object{{"grid", grid}});
    ModuleRig rig(registerModulators, "lSNAP", {.settings = settings.serialize()});
    rig.tick(16);
    rig.set("X", 0.25f);
    rig.tick();
    // The blend is 0.75 x 1.5 + 0.25 x 0.5 = 1.25, which is held to 1.
    EXPECT_FLOAT_EQ(rig.output(0), 1.0f);
    EXPECT_FLOAT_EQ(rig.output(7), 0.0f);
    rig.set("X", 0.75f);
    rig.tick();
    // 0.25 x 1.5 + 0.75 x 0.5 = 0.75. Had the cells been limited to 0..1 first, this would be
    // 0.625.
    EXPECT_FLOAT_EQ(rig.output(0), 0.75f);
    EXPECT_FLOAT_EQ(rig.output(7), 1.0f);
    EXPECT_EQ(rig.state().get("pluginSettings").get("grid").at(0).asFloat(), 1.5f);
}

TEST(Snapshots, ALoadKeepsPositionInputsAndGrid) {
    ModuleRig original(registerModulators, "lSNAP", {.settings = "{}"});
    original.tick(16);
    storeSnapshot(original, 1.0f, 0.0f, 1.0f);
    original.set("X", 0.75f);
    original.tick();
    // Written after the last snapshot, so the saved state has an input that differs from its cell,
    // and both must come back.
    original.set("Input8", 0.125f);
    const mvnjson::value saved = original.state();

    ModuleRig loaded(registerModulators, "lSNAP", {.state = saved.serialize()});
    ModuleRig running(registerModulators, "lSNAP");
    running->setProgramState(saved, false);
    // One rig is built from the state, the other is already running when it receives it.
    for (ModuleRig* rig : {&loaded, &running}) {
        rig->tick(20);
        rig->setSampleRate(96000.0f);
        rig->tick();
        EXPECT_EQ(rig->state(), saved);
        rig->set("X", 0.5f);
        // Halfway between an empty cell and the stored 1. The pending input of 0.125 plays no
        // part.
        EXPECT_EQ(rig->outputs(1, 7)[0], 0.5f);
    }
}

} // namespace
