/*
 * Runs short scripts against a real instrument, published as the global "it", and compares the
 * text of each result with an expected string. The fixture binds the script classes first and sets
 * the global after them. What the scripts changed is then checked from C++ through the same rig.
 * Bend and tuning are also read back through a second instrument of the same project, to show that
 * they were stored.
 */
#include "engine/modules/layers/LayerScripts.h"
#include "engine/modules/script/ModuleScripts.h"
#include "engine/project/ProjectScripts.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/script/Scripts.h"

namespace {

using namespace Testing;

class InstrumentScripts : public ScriptTest {
protected:
    // The rig is a member with an initializer, so the instrument already exists when this body
    // publishes it.
    InstrumentScripts() {
        Mvn::bindProjectScriptApi(*context);
        Mvn::MvnInstrument::bindScriptApi(*context);
        Mvn::bindModuleScriptApi(*context);
        Mvn::bindLayerScriptApi(*context);
        context->setGlobal("it", rig.instrument.get());
    }

    // Parameter a has its own name and sits in group 0. Parameter b has neither, only a target,
    // parameter 5 of module "fx", so its name can come only from that module.
    InstrumentRig rig{{.content = {{"parameters.json", R"({"pg": ["Tone"], "p": [
        {"id": "a", "n": "Cutoff", "pg": 0}, {"id": "b", "m": {"t": "fx", "p": 5}}]})"}}}};
};

TEST_F(InstrumentScripts, OffersItsMethodsAndThenItsPropertiesInTheirOrder) {
    // The order counts as well as the names: a new method belongs among the methods, before
    // "project", and a new property among those that follow.
    EXPECT_EQ(evaluate("Object.getOwnPropertyNames(Object.getPrototypeOf(it)).join(' ')"),
              "getParameterName getParameterGroupName getParameterGroup saveParamsState getModule getModulator "
              "getOscillator getEffect getMidiPlayer getUtility getLayer removeModule addOscillator addEffect "
              "addModulator addMidiPlayer addUtility addLayer project tags numParameters numParameterGroups stash "
              "currentPresetSourceProject currentPresetExpansion tuningScale tuningDescription tuningBaseNote "
              "tuningBaseFrequency tuningLocked masterFineTune bendUp bendDown bendLocked bendSteps");
}

TEST_F(InstrumentScripts, AddFindAndRemoveModules) {
    // The rows share one instrument and run in order, so later rows rely on modules added by
    // earlier ones. The second effect asks for the taken uid "fx" and is found as "fx_". A lookup
    // through the getter of another kind gives null, and so does adding to a layer that does not
    // exist.
    expectScripts({
        {"it.addLayer('ignored', 'L') === it.getLayer('L')", "true"},
        {"it.addOscillator('@TestOsc', 'osc', 'L') === it.getOscillator('osc')", "true"},
        {"it.addEffect('@Recorder', 'fx', '') === it.getEffect('fx')", "true"},
        {"it.addEffect('@Recorder', 'fx', '') === it.getModule('fx_')", "true"},
        {"it.addModulator('@TestLevel', 'mod', 'L') === it.getModulator('mod')", "true"},
        {"it.getModulator('mod').numLinks", "0"},
        {"it.addMidiPlayer('@TestEcho', 'echo', '') === it.getMidiPlayer('echo')", "true"},
        {"[it.getEffect('osc'), it.getUtility('fx'), it.getModule('Instrument'), it.addOscillator('@TestOsc', 'o', ''),"
         " it.addEffect('@Recorder', 'p', 'no layer'), it.addUtility('@Recorder', 'u')]"
         ".every(function (each) { return each === null; })",
         "true"},
        {"it.removeModule('fx_'); it.getModule('fx_')", "null"},
    });
    // "fx_" was removed, and the refused additions left no effect behind.
    EXPECT_EQ(rig.effectUids(), Texts{"fx"});
    for (const char* uid : {"osc", "mod"})
        EXPECT_EQ(rig->findModule(uid)->getOwnerLayer(), rig->findModule("L"));
    EXPECT_NE(rig->findModule("echo"), nullptr);

    // All fifty calls pass the same arguments, yet each effect must end up with a uid it can be
    // found by: 50 and the earlier "fx" make 51.
    evaluate("for (var i = 0; i < 50; ++i) it.addEffect('@Recorder', '', '')");
    EXPECT_EQ(std::ranges::count_if(rig.effectUids(), [&](const auto& uid) { return rig->findModule(uid); }), 51);
}

TEST_F(InstrumentScripts, ReadTheProductAndThePreset) {
    rig.load(R"({"sourceProject": "OLD1", "stash": "s", "fxs": [{"path": "@Recorder", "uid": "fx"}]})");
    // Indices -1 and 2 lie just outside the two parameters and give an empty name and group -1.
    // "Gain" is the name of the loaded effect's parameter 5, borrowed by parameter b.
    expectScripts({
        {"[it.numParameters, it.numParameterGroups, it.getParameterGroupName(0), it.getParameterGroupName(1)]",
         "2,1,Tone,"},
        {"[-1, 0, 1, 2].map(function (i) { return it.getParameterName(i); })", ",Cutoff,Gain,"},
        {"[-1, 0, 1, 2].map(function (i) { return it.getParameterGroup(i); })", "-1,0,-1,-1"},
        {"[it.currentPresetSourceProject, it.project !== null, it.currentPresetExpansion !== null]", "OLD1,true,true"},
        {"it.tags = ['a', 'b']; it.stash += '!'; it.saveParamsState(); it.tags", "a,b"},
    });
    EXPECT_EQ(rig.state().getString("stash"), "s!");
    EXPECT_TRUE(rig.content.folder.contains("presets/Default-params.mvnp"));
}

TEST_F(InstrumentScripts, BendAndTuningAreKeptForTheNextSession) {
    int tuningChanges = 0;
    const auto listening = rig.hub().tuningChanged.subscribe([&](Mvn::MvnInstrument*) { ++tuningChanges; });
    // A Scala file: a description, the number of notes, then one ratio for each of them.
    context->setGlobal("scale", rig.content.folder.write("fifths.scl", "Fifths\n2\n3/2\n2/1\n"));
    const char* const all = "[it.bendUp, it.bendDown, it.bendSteps, it.bendLocked, it.masterFineTune, it.tuningLocked,"
                            " it.tuningDescription, it.tuningBaseNote, it.tuningBaseFrequency]";
    EXPECT_EQ(evaluate(all), "3,3,64,false,0,false,A440,69,440");

    evaluate("it.bendUp = 7; it.bendDown = 5; it.bendSteps = 0; it.bendLocked = true; it.masterFineTune = 0.25;"
             "it.tuningLocked = true; it.tuningScale = scale; it.tuningBaseNote = 60; it.tuningBaseFrequency = 256;"
             "it.tuningScale = 'missing.scl'; it.tuningBaseFrequency = -1");
    // One change each for the scale file, the base note and the base frequency. The missing file
    // and the negative frequency are ignored, so the values set before them are the ones read back
    // below.
    EXPECT_EQ(tuningChanges, 3);

    // Nothing is handed over directly: the second instrument can know the values only from the
    // stored configuration.
    const Fendrel::PluginPtr<Mvn::MvnInstrument> next(new Mvn::MvnInstrument(rig.content.project, "next"));
    next->loadConfiguration();
    context->setGlobal("it", next.get());
    EXPECT_EQ(evaluate(all), "7,5,0,true,0.25,true,Fifths,60,256");
    EXPECT_EQ(evaluate("it.tuningScale = ''; it.tuningScale"), "Equal Temperament");
}

} // namespace
