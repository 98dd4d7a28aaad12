/*
 * Saves modules, loads programs and presets into them and compares the values, settings, feedback
 * plug-in and events that result. A full state goes through setState and also holds identity,
 * level and bypass, while setProgramState replaces the sound and leaves the bypass alone. Results
 * are read back from the module, from its saved state or from one rendered frame. The last test
 * rewrites the uids inside a state before it is used for a copy.
 */
#include "engine/base/json/Parser.h"
#include "tests/engine/modules/core/Probe.h"

namespace {

using namespace Testing;
using mvnjson::parseOrNull;
using testing::ElementsAre;

// Gives the stored values in index order, Bypass first, to compare with a whole list at once.
std::vector<float> valuesOf(const ProbeRig& rig) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(rig->getNumParameters()));
    for (int index = 0; index < rig->getNumParameters(); ++index)
        values.push_back(rig.get(index));
    return values;
}

TEST(ModuleState, ComesBackWhole) {
    ProbeRig original({.settings = R"({"size": 4.0})", .parameters = {{"Bypass", 0.0f}, {"Shape", 0.5f}}, .level = 2});
    original->setSealed(true);
    original->setStash("notes");
    original->setProgramName("Lead");
    original->createFeedbackPlugin("@Fader")->setParameter(Probe::kOffset, 0.5f);
    original.as<Probe>().makeOwnTempoDivisions(true, [](auto& divisions) { divisions.addDivision(64.0f); });
    const mvnjson::value saved = original.state();
    // The state names its module by "uid"; "self" is another key, read by updateUids further down.
    EXPECT_FALSE(saved.contains("self"));
    EXPECT_EQ(saved.get("panelVersion"), mvnjson::value(3));
    // The version comes from the type's descriptor: 3 for the probe, while the fader has 0 and
    // leaves the key out.
    EXPECT_FALSE(saved.get("customFeedbackPlugin").contains("panelVersion"));

    ProbeRig copy({.state = saved.serialize()});
    // Comparing the whole text also covers what has no check of its own below, such as the program
    // name.
    EXPECT_EQ(copy.state().serialize(), saved.serialize());
    EXPECT_TRUE(copy->isBypassed() && copy->isSealed());
    EXPECT_EQ(copy->getProcessingLevel(), 2);
    EXPECT_EQ(copy->getNumTempoDivisions(), 27);
    EXPECT_EQ(copy.as<Probe>().options.size, 4.0f);
    // The state came back bypassed; without lifting that, the sum below would not be heard.
    copy.set("Bypass", 1.0f);
    // The default Offset 0.25 plus 0.5 from the feedback plug-in.
    EXPECT_EQ(copy.nextOutput(), 0.75f);

    // A state without a uid is refused, yet not without effect: the stash stays, but the added
    // tempo division is gone (27 to 26) and the level falls from 2 to 1.
    EXPECT_FALSE(copy->setState(R"({"stash": "no uid"})"));
    EXPECT_EQ(copy->getStash(), "notes");
    EXPECT_EQ(copy->getNumTempoDivisions(), 26);
    EXPECT_EQ(copy->getProcessingLevel(), 1);
}

TEST(ProgramState, ReplacesEverythingButTheBypass) {
    ProbeRig rig({.settings = R"({"size": 4.0})", .state = R"({"stash": "old"})"});
    const std::string feedbackUid = rig->createFeedbackPlugin("@Fader")->getUid();
    std::string deleted;
    const auto listening = rig.events().pluginDeleted.subscribe([&](auto& uid) { deleted = uid; });

    const std::string before = rig.state().serialize();
    // A list is no program. The refusal must come before anything is touched, so the state stays
    // the same to the letter.
    EXPECT_FALSE(rig->setProgramState("[1.0]"));
    EXPECT_EQ(rig.state().serialize(), before);

    // The 0 at index 0 would mean bypassed, but a program does not change that parameter, so the
    // probe still sounds at the end.
    EXPECT_TRUE(rig->setProgramState(R"({"parameters": [0.0]})"));
    // New settings reach the voice before its reset, so the reset already works with them.
    EXPECT_THAT(rig.takeLog(), ElementsAre("settings", "reset"));
    EXPECT_EQ(rig->getStash(), "");
    EXPECT_EQ(rig.as<Probe>().options.size, 1.0f);
    // The program names no feedback plug-in, so the old one is deleted and listeners are told its
    // uid.
    EXPECT_EQ(deleted, feedbackUid);
    EXPECT_EQ(rig.nextOutput(), 0.25f);
}

TEST(ProgramState, BuildsTheVoicesOfItsFeedbackPluginOnce) {
    ProbeRig rig;
    // Stored by a host at another level, which the new one does not take.
    const char* program = R"({"customFeedbackPlugin": {"path": "@Probe", "uid": "echo", "processingLevel": 0,
        "parameters": [1.0, 0.0, 0.0, 1.0, 0.0, 1.0]}})";
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(rig->setProgramState(program));
        auto& feedback = dynamic_cast<Probe&>(*rig->getFeedbackPlugin());
        // The stored level 0 must give way to the host's before the voices are built, or the pool
        // would be built twice. The second load makes a new plug-in, so its count is 1 again.
        EXPECT_EQ(feedback.numVoiceBuilds, 1);
        EXPECT_EQ(feedback.getProcessingLevel(), rig->getProcessingLevel());
        EXPECT_EQ(rig.nextOutput(), 0.25f + 1.0f);
        EXPECT_EQ(feedback.readVoiceManager()->getNumActiveVoices(), 1);
    }
    mvnjson::value reloaded(mvnjson::Kind::Object);
    rig->getProgramState(reloaded, false);
    // Six values went in and seven come out: the missing Shape was filled with its default 0.
    EXPECT_EQ(reloaded.get("customFeedbackPlugin").get("parameters"),
              parseOrNull("[1.0, 0.0, 0.0, 1.0, 0.0, 1.0, 0.0]"));
}

// Presets all but Bypass to 0.9, so a kept value differs from a default. Without a list all are
// kept. "-" gives the default, while "x" and a whole 0 keep the old value; entries past the end of
// a list take defaults, and surplus ones are ignored. With a whole "ncpp" of 2, index 2 gets 0 and
// the stored 0.7 moves on to index 3.
TEST(ProgramState, ReadsParameterListsOfEveryAge) {
    const std::vector<float> unmigrated = {1.0f, 0.0f, 0.7f, 1.0f, 0.0f, 0.25f, 0.0f};
    const std::pair<const char*, std::vector<float>> cases[] = {
        {R"({})", {1.0f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}},
        {R"({"parameters": [1.0, "-", "x", 0]})", {1.0f, 0.0f, 0.9f, 0.9f, 0.0f, 0.25f, 0.0f}},
        {R"({"parameters": [1.0, 0.0, 0.7], "ncpp": 2})", {1.0f, 0.0f, 0.0f, 0.7f, 0.0f, 0.25f, 0.0f}},
        {R"({"parameters": [1.0, 0.0, 0.7], "ncpp": 2.0})", unmigrated},
        {R"({"parameters": [1.0, 0.0, 0.7], "ncpp": -1})", unmigrated},
        {R"({"parameters": [1.0, 0.0, 0.7], "ncpp": 4})", unmigrated},
        {R"({"parameters": [1.0], "ncpp": 2})", {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f, 0.0f}},
        {R"({"parameters": [1.0, 0.0, 0.7, 1.0, 0.0, 0.25, 0.0, 0.1, 0.1]})", unmigrated},
    };
    for (const auto& [program, expected] : cases) {
        SCOPED_TRACE(program);
        ProbeRig rig;
        // Starts at 1, as bypassing the module would silence the check at the end.
        for (int index = 1; index < rig->getNumParameters(); ++index)
            rig.set(index, 0.9f);
        rig->setProgramState(program);
        EXPECT_EQ(valuesOf(rig), expected);
        EXPECT_GT(rig.nextOutput(), 0.0f) << "the voice is gone";
    }
}

// The product's overrides are keyed by type id and win setting by setting: size 3 beats the stored
// 6, while the stored mode 5 stays. An entry for "@Fader" does not touch the probe. A size of 99
// is held to 10, and a mode of the wrong kind leaves the default 2.
TEST(ProgramState, LaysTheProductsSettingsOverTheStoredOnes) {
    struct Case {
        const char* overrides;
        const char* stored;
        float size;
        int mode;
    };
    const Case cases[] = {
        {"{}", "", 1.0f, 0},
        {"{}", "{}", 1.0f, 2},
        {"{}", R"({"size": 6, "mode": 4.0})", 6.0f, 2}, // A whole number with a decimal point is no count.
        {"{}", R"({"size": 99.0, "mode": "x"})", 10.0f, 2},
        {R"({"@Probe": {"size": 3.0}})", "", 3.0f, 2},
        {R"({"@Probe": {"size": 3.0}})", R"({"size": 6.0, "mode": 5})", 3.0f, 5},
        {R"({"@Fader": {"size": 3.0}})", R"({"size": 6.0})", 6.0f, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.overrides << " over " << each.stored);
        const ProbeRig rig({.settings = each.stored},
                           {.description = std::string(R"({"overrideSettings": )") + each.overrides + "}"});
        EXPECT_EQ(rig.as<Probe>().options.size, each.size);
        EXPECT_EQ(rig.as<Probe>().options.mode, each.mode);
    }
}

TEST(ProgramState, WarnsOfANewerPanelAndRunsItsScriptLater) {
    ProbeRig rig;
    std::vector<std::string> heard;
    const auto warnings = rig.events().panelUpdateWarning.subscribe([&](auto& name) { heard.push_back(name); });
    const auto scripts = rig.events().evaluateScriptRequest.subscribe([&](auto& code) { heard.push_back(code); });

    rig->setProgramState(R"({"panelVersion": 3})");
    rig->setProgramState(R"({"panelVersion": 4, "js": "go();"})");
    // Version 3 is the probe's own and gives no warning; 4 is newer and gives one at once. The
    // script waits in the queue until it is drained.
    EXPECT_THAT(heard, ElementsAre("Probe"));
    rig.project.shell.globalEvents.drain();
    EXPECT_THAT(heard, ElementsAre("Probe", "go();"));
}

TEST(PresetParameters, AreAppliedAndRemembered) {
    ProbeRig rig({.parameters = {{"Offset", 1.0f}}});
    rig->setPresetParameters(0);
    rig->setPresetParameters(1); // does not parse
    // Offset began at 1 and is back at 0.25, since the preset's four values end before it.
    EXPECT_THAT(valuesOf(rig), ElementsAre(1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f));
    EXPECT_EQ(rig->getProgramName(), "Bright");
    // Still 0: the failed preset 1 did not become the current one.
    EXPECT_EQ(rig.state().get("currentPresetParameters"), mvnjson::value(0));
}

TEST(UpdateUids, GivesACopyItsOwnNames) {
    ProbeRig rig;
    // Takes the prefix "_1_", so the copy below gets "_2_".
    rig.add("@Probe", {.uid = "_1_loaded"});
    mvnjson::value state = parseOrNull(R"({"uid": "root", "mainEnv": "Env", "instanceName": "Env",
        "mods": [{"uid": "Env"}, {"uid": "_7_Lfo"}, {"uid": "_x_y"}, {"uid": "_3"}, {"uid": "root"}]})");
    // The state's own uid becomes the module's, "module", wherever it appears. Other uids get the
    // new prefix, in place of an old one like "_7_", and references such as mainEnv follow. The
    // instance name is left alone although it has the same text, as are "_x_y" and "_3".
    rig->updateUids(state, "");
    EXPECT_EQ(state, parseOrNull(R"({"uid": "module", "mainEnv": "_2_Env", "instanceName": "Env",
        "mods": [{"uid": "_2_Env"}, {"uid": "_2_Lfo"}, {"uid": "_x_y"}, {"uid": "_3"}, {"uid": "module"}]})"));

    state = parseOrNull(R"({"self": "me", "links": [{"uid": "me"}, {"uid": "other"}]})");
    rig->updateUids(state, "new.");
    // "self" marks the module's own name just as "uid" does, and a prefix given by the caller
    // replaces the numbered one.
    EXPECT_EQ(state.get("links"), parseOrNull(R"([{"uid": "module"}, {"uid": "new.other"}])"));
}

} // namespace
