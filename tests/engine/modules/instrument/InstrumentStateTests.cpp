/*
 * Loads states and preset files into an instrument and checks what is taken over, what is refused
 * and what is written back. Most tests compare the state before and after a load, or look up
 * modules by uid to see whether the graph was rebuilt. The later tests cover the ways in and out:
 * preset files, quick slots, the user's folder and copying modules between instruments. The
 * patches below are shared, so changing one affects the expectations of several tests.
 */
#include "engine/base/json/Parser.h"
#include "engine/modules/instrument/InstrumentPresets.h"
#include "tests/support/modules/InstrumentRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using mvnjson::parseOrNull;

// Some entries are expected to be dropped: the tag 7 is no text, and no effect comes of the type
// "@Unknown". pitchBendRangeDown is absent and reads back as 12. A numClones of 2 gives three
// modules in all, for example "Env", "Env[2]" and "Env[3]".
constexpr const char* kFullPatch = R"({
    "programName": "Warm", "stash": "kept", "tags": ["pad", 7, "soft"], "comments": "Hello", "templateVersion": "2",
    "parameters": [0.8, 0.25], "pitchBendRangeUp": 5, "pitchBendSmoothSteps": 8,
    "tuningScale": {"description": "Fifths", "baseFrequency": 432.0, "tunings": [1.0, 1.5, 2.0]},
    "layers": [
        {"path": "@MvnLayer", "uid": "A", "numClones": 2,
         "oscs": [{"path": "@TestOsc", "pluginSettings": {"constant": true}, "uid": "A.osc"}],
         "mods": [{"path": "@TestLevel", "uid": "A.mod", "processingLevel": 0,
                   "links": [{"uid": "A.fx0", "p": 5, "k": 1.0}]}],
         "fxs": [{"path": "@Recorder", "uid": "A.fx0", "processingLevel": 0},
                 {"path": "@Recorder", "uid": "A.fx1", "processingLevel": 1},
                 {"path": "@Recorder", "uid": "A.fx2", "processingLevel": 2}]},
        {"path": "@MvnLayer", "uid": "B",
         "oscs": [{"path": "@TestOsc", "pluginSettings": {"constant": true}, "uid": "B.osc"}]}],
    "mods": [{"path": "@TestLevel", "uid": "Env", "numClones": 2, "links": [{"uid": "master", "p": 5, "k": 1.0}]}],
    "midiPlayers": [{"path": "@TestEcho", "uid": "echo"}],
    "fxs": {"a": [{"path": "@Recorder", "uid": "master"}, {"path": "@Unknown", "uid": "lost"}]}})";

// The templateVersion is needed where a test's product lists the versions it accepts.
constexpr const char* kOneEffect = R"({"templateVersion": "2", "fxs": [{"path": "@Recorder", "uid": "recorder"}]})";

// Only a drives a module; b and c have nothing but their defaults, which differ so that a mix-up
// would show.
constexpr const char* kThreeHostParameters = R"({"p": [
    {"id": "a", "m": {"t": "recorder", "p": 5}}, {"id": "b", "d": 0.25}, {"id": "c", "d": 0.75}]})";

// The path goes into the JSON text as it is, without escaping, so a caller has to double each
// backslash.
std::string presetNaming(const std::string& path) {
    return R"({"internalPresetPath": ")" + path + "\"}";
}

TEST(InstrumentState, AFullStateComesBackWhole) {
    InstrumentRig rig;
    EXPECT_EQ(rig.state(), parseOrNull("{}")) << "nothing is written before a load";
    ASSERT_TRUE(rig.load(kFullPatch));
    const std::string saved = rig->getStateAsString();
    // The form written with true must carry as much as the plain one: after loading it, the plain
    // text has to be the same again.
    ASSERT_TRUE(rig->setState(rig->getStateAsString(true)));
    EXPECT_EQ(rig->getStateAsString(), saved);

    for (const char* uid : {"A[3]", "A.fx2[2]", "B.osc", "Env", "Env[2]", "Env[3]", "echo"})
        EXPECT_NE(rig->findModule(uid), nullptr) << uid;
    EXPECT_EQ(rig.effectUids(), Texts{"master"});
    // A link inside a cloned layer leads to the module of the same clone, not back to the original
    // "A.fx0".
    EXPECT_EQ(rig->findModuleAs<Mvn::MvnModulator>("A.mod[3]")->getLinks().getLinkTarget(0), "A.fx0[3]");
    EXPECT_EQ(rig->tags, (Texts{"pad", "soft"}));
    EXPECT_EQ(rig->getTuning().getBaseFrequency(), 432.0f);

    const mvnjson::value state = rig.state();
    const mvnjson::value expected = parseOrNull(R"({"path": "@MvnInstrument", "pluginName": ".MvnInstrument",
        "programName": "Warm", "stash": "kept", "comments": "Hello", "templateVersion": "2", "sourceProject": "TEST",
        "pluginVersion": 1, "patchFormatVersion": 1, "pitchBendRangeUp": 5, "pitchBendRangeDown": 12,
        "pitchBendSmoothSteps": 8})");
    // Only the listed keys are compared; the modules were checked above. sourceProject and the
    // path are not in the patch, so the instrument adds them itself.
    for (const auto& [key, value] : expected.asObject())
        EXPECT_EQ(state.get(key), value) << key;

    // Entries of the wrong type are skipped and do not make the load stop halfway. The earlier
    // patch must not shine through either: its modules are gone, and the base frequency is 440
    // again instead of 432.
    rig.load(
        R"({"layers": 3, "fxs": "none", "mods": {}, "tags": "x", "comments": 1, "tuningScale": {"tunings": [0.0]}})");
    EXPECT_EQ(rig->getPluginRegistry().size(), 1u);
    EXPECT_EQ(rig->getTuning().getBaseFrequency(), 440.0f);
    EXPECT_FALSE(rig.state().contains("comments"));
}

TEST(InstrumentState, ARefusedStateLeavesThePatchPlaying) {
    // The presets a and b name each other, so following them without a check would never end.
    // outside.mvnp holds an acceptable state, so only its place outside the presets folder can be
    // the reason to refuse it.
    InstrumentRig rig({.description = R"({"isSynth": false, "compatibleTemplateVersions": [0, "2"]})",
                       .content = {{"presets/a.mvnp", presetNaming("b.mvnp")},
                                   {"presets/b.mvnp", presetNaming("<TEST>/a.mvnp")},
                                   {"outside.mvnp", InstrumentRig::stateWith(R"({"templateVersion": "2"})")}}});
    ASSERT_TRUE(rig.load(kOneEffect));
    // Moves the instrument away from the state it loaded, so that even a silent reload of the same
    // patch would be noticed.
    rig->findModule("recorder")->setParameter(Recorder::kGain, 0.5f);
    const std::string before = rig->getStateAsString();

    // In turn: text cut off halfway, an array, another module's state, the circle of presets, a
    // missing file, two spellings of a path that leads out of the folder, a path that is no text,
    // and a state without a templateVersion.
    for (const std::string& refused :
         {before.substr(0, before.size() / 2), std::string("[]"), std::string(R"({"path": "@Gain", "uid": "x"})"),
          presetNaming("a.mvnp"), presetNaming("missing.mvnp"), presetNaming("../outside.mvnp"),
          presetNaming(R"(x\\..\\..\\outside.mvnp)"), std::string(R"({"internalPresetPath": 1})"),
          InstrumentRig::stateWith("{}")})
        EXPECT_FALSE(rig->setState(refused)) << refused;

    // Nine refusals but one message: only the state with the unsuitable version is reported to the
    // user.
    EXPECT_EQ(rig.content.boxes.lines(), Texts{"Error: This preset is not compatible with this plugin version"});
    EXPECT_EQ(rig->getStateAsString(), before);
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.25f, 1e-4f);
}

TEST(InstrumentState, OlderStatesAreBroughtUpToDate) {
    InstrumentRig rig({.description = R"({"patchFormatVersion": 3})"});
    std::vector<int> upgrades;
    const auto listening = rig.hub().patchFormatUpgrade.subscribe([&](int version) { upgrades.push_back(version); });

    // The result is false although the state is applied, so false alone does not prove that
    // nothing changed.
    EXPECT_FALSE(rig->setState(R"({"path": "@MvnInstrument", "pitchBendRange": 7, "fxBuses": [[], [], []],
                                   "fxs": [{"path": "@Recorder", "uid": "last"}]})"))
        << "it has no uid, and is applied all the same";
    // Each of the three old buses becomes an effect ahead of the state's own, the highest number
    // first.
    EXPECT_EQ(rig.effectUids(), (Texts{"Bus3", "Bus2", "Bus1", "last"}));
    // The single range of the old form sets both directions, and the configuration receives it
    // too.
    EXPECT_EQ(rig->performance.bendUp, 7);
    EXPECT_EQ(rig.configuration.getInt("bendDown", 0), 7);

    rig.load(R"({"patchFormatVersion": 5})");
    // The first state has no version and passes through each step up to the product's 3, so 2 and
    // 3 are reported. The second, at 5, is already newer and adds nothing.
    EXPECT_EQ(upgrades, (std::vector{2, 3}));
}

TEST(InstrumentState, LockedBendAndTuningSurviveALoad) {
    InstrumentRig rig({.configuration = R"({"bendLocked": true, "bendUp": 2, "tuningLocked": true,
                                            "tuningBaseFrequency": 415.0, "masterFineTune": 0.5})"});
    rig.load(kFullPatch);
    EXPECT_EQ(rig->performance.bendUp, 2);
    // The configuration holds no bendDown, so this is the instrument's default of 3, not the 12
    // that an unlocked load of this patch gives.
    EXPECT_EQ(rig->performance.bendDown, 3);
    EXPECT_EQ(rig->performance.masterFineTune, 0.5f);
    // The patch asks for 8 smoothing steps; while the lock is on, that must not reach the
    // configuration. The -1 is the fallback for a missing key.
    EXPECT_EQ(rig.configuration.getInt("bendSteps", -1), -1);
    EXPECT_FLOAT_EQ(rig->getTuning().getFrequency(69.0f), 415.0f);
}

TEST(InstrumentState, TheEditorHearsOfALoadInASafeOrder) {
    InstrumentRig rig;
    rig.load(kOneEffect);
    Texts heard;
    const auto hear = [&](std::string what) {
        // The full patch has no module "recorder", so " old" marks the events that are heard while
        // the previous graph still exists.
        return [&, what = std::move(what)](auto...) {
            heard.push_back(what + (rig->findModule("recorder") ? " old" : ""));
        };
    };
    // Declared after the rig and the list that the callbacks use, so it is destroyed before both.
    mvnevents::ScopedCallbacksHolder listener;
    listener.subscribe(rig.hub().stateTransfer, hear("transfer"));
    listener.subscribe(rig.hub().presetChanged, hear("preset"));
    listener.subscribe(rig.hub().modulesWillBeDeleted, hear("release"));
    listener.subscribe(rig.hub().modulesWereDeleted, hear("reload"));
    listener.subscribe(rig.hub().moduleListChanged, hear("list"));
    listener.subscribe(rig.hub().tuningChanged, hear("tuning"));
    const Fendrel::Lifetime lifetime;
    rig.hub().getGlobalEventsQueue().postCall(lifetime, hear("queued"), true);

    rig.load(kFullPatch);
    // The call that was already queued runs before anything is replaced. "release" is the last
    // event at which the old modules can still be found, so a listener must let go of them there.
    // "transfer" and "preset" come once on each side of the exchange.
    EXPECT_EQ(heard, (Texts{"queued old", "transfer old", "preset old", "release old", "list", "tuning", "reload",
                            "list", "preset", "transfer"}));
}

TEST(InstrumentState, TheParametersOnlyFormKeepsTheGraph) {
    // In the list of panels, "x" names no module and 1 is no text; both are passed over, and only
    // the recorder's settings are saved.
    InstrumentRig rig(
        {.description = R"({"savePresetsAsParameters": true, "saveSettingsForPanels": ["x", 1, "recorder"]})",
         .content = {{"parameters.json", kThreeHostParameters}}});
    rig.load(kOneEffect);
    const Recorder* const recorder = rig->findModuleAs<Recorder>("recorder");
    // Differs from the defaults 0.25 and 0.75, so the result shows where each value came from.
    rig.content.shell.hostParameters = {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}};

    const char* const extraSettings = R"([{"uid": "recorder", "settings": {"colour": 4}}])";
    EXPECT_TRUE(rig.load(std::string(R"({"programName": "Bright", "params": [1, "x"], "extraSettings": )") +
                         extraSettings + "}"));
    // The same object as before, not merely one with the same uid: this form must not rebuild the
    // graph.
    ASSERT_EQ(rig->findModule("recorder"), recorder);
    EXPECT_EQ(recorder->options.colour, 4);

    const mvnjson::value state = rig.state();
    // The 1 is taken over. The unusable "x" leaves the host's 0.5 in place, while the missing
    // third entry falls back to the default 0.75.
    EXPECT_EQ(state.get("params"), parseOrNull("[1.0, 0.5, 0.75]"));
    EXPECT_EQ(state.get("extraSettings"), parseOrNull(extraSettings));
    EXPECT_EQ(state.getString("programName"), "Bright");
    EXPECT_FALSE(state.contains("fxs"));
}

TEST(InstrumentState, TheTemplateIsReloadedForAParameterPresetButNotForItself) {
    // A full template replaces "added" with its own recorder. A template that is itself a
    // parameters-only state must not call for the template again, which would go on for ever, so
    // "added" stays.
    for (const bool templateIsFull : {true, false}) {
        InstrumentRig rig({.description = R"({"reloadInitialTemplateWhenReceivingPreset": true})",
                           .content = {{"presets/a.mvnp",
                                        InstrumentRig::stateWith(templateIsFull ? kOneEffect : R"({"params": []})")},
                                       {"presets/b.mvnp", InstrumentRig::stateWith("{}")}}});
        rig.addRecorder("added");
        EXPECT_TRUE(rig.load(R"({"params": []})"));
        EXPECT_EQ(rig.effectUids(), Texts{templateIsFull ? "recorder" : "added"});
    }
}

TEST(InstrumentPresets, LoadFromTheContentByNameOrByAStateThatNamesThem) {
    // The name is written with a backslash but has to find the file in the Pads subfolder.
    InstrumentRig rig({.description = R"({"initialPreset": "Pads\\b.mvnp"})",
                       .content = {{"presets/A.mvnp", InstrumentRig::stateWith(R"({"stash": "a"})")},
                                   {"presets/Pads/b.mvnp", InstrumentRig::stateWith(R"({"stash": "b"})")}}});
    rig->loadInitialPreset();
    EXPECT_EQ(rig->stash, "b");
    EXPECT_TRUE(rig->setState(presetNaming("<NONE>/A.mvnp")));
    EXPECT_EQ(rig->stash, "a");
    EXPECT_EQ(rig->getPresets().currentPresetFile, "A.mvnp");
}

TEST(InstrumentPresets, SaveToQuickSlotsAndToTheUsersFolder) {
    // The round trips must give the same state with and without compression.
    for (const char* description : {"{}", R"({"useCompression": true})"}) {
        InstrumentRig rig({.description = description});
        rig.load(kFullPatch);
        rig->setProgramName("My:Patch");
        const mvnjson::value saved = rig.state();
        rig.hub().saveQuickSlotPresetRequest.fire("slot");
        rig->saveUserPreset();
        rig->getPresets().saveParamsState();
        // The slot keeps the name as it is, while the file name loses the colon.
        EXPECT_EQ(rig.configuration.getString("slot"), "My:Patch");
        EXPECT_TRUE(rig.content.folder.contains("presets/MyPatch-params.mvnp"));

        // Empties the instrument first, so that the state compared below can only come from the
        // slot; the same is done again before the file is read.
        rig.load("{}");
        EXPECT_FALSE(rig->loadInstrumentState("empty slot", nullptr, true));
        EXPECT_TRUE(rig->loadInstrumentState("slot", nullptr, true));
        EXPECT_EQ(rig.state(), saved);
        rig.load("{}");
        EXPECT_TRUE(rig->setState(presetNaming("<HOME>/MyPatch.mvnp")));
        EXPECT_EQ(rig.state(), saved);
    }
}

TEST(InstrumentPresets, ModulesCopiedFromAnotherInstrumentPlayAndKeepTheirLinks) {
    InstrumentRig rig;
    // The target has B, master and Env but no echo. Copying fills modules that exist and creates
    // none at the top level, whereas B receives its oscillator as part of the layer's state.
    rig->addLayer("B");
    rig.addRecorder("master").setParameter(Recorder::kGain, 0.1f);
    rig->addModulator("@TestLevel", "Env");
    {
        // Lives only in this block: the copies have to play on after their source is destroyed.
        const Fendrel::PluginPtr<Mvn::MvnInstrument> other(new Mvn::MvnInstrument(rig.content.project, "Instrument"));
        other->setState(InstrumentRig::stateWith(kFullPatch));
        other->findModule("Env")->setParameter(Mvn::MvnModulator::kFirstModulatorParameter, 0.5f);
        rig->copyModuleStatesFrom({"B", "Env", "master", "echo"}, *other);
    }
    EXPECT_EQ(rig->findModule("echo"), nullptr);
    rig.noteOn();
    EXPECT_NEAR(rig.settledLevel(), 0.35371f * 0.5f, 1e-4f);
}

} // namespace
