/*
 * Runs short scripts against an effect, a modulator and a content folder bound as globals, and
 * compares each result as text. The rows of a test share one context and run in order, so later
 * rows build on names, variables and links left by earlier ones. Arrays print joined by commas,
 * which is why an empty or missing element shows as nothing between or after them. Wrong input
 * mostly has to be ignored: the tests write a bad value and then read the old one back.
 */
#include "engine/modules/script/ModuleScripts.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/ProjectScripts.h"
#include "tests/engine/modules/core/Probe.h"
#include "tests/support/modules/TestModules.h"
#include "tests/support/script/Scripts.h"

namespace {

using namespace Testing;

struct ModuleScripts : ScriptTest {
    ModuleScripts() {
        // The module types have to be registered before the next line can add one of them by its
        // key.
        registerTestModules(Mvn::PluginFactory::instance());
        source = &static_cast<Mvn::MvnModulator&>(rig.add("@TestLevel", {.uid = "source"}));

        Mvn::bindExpansionScriptApi(*context);
        Mvn::bindModuleScriptApi(*context);
        context->setGlobal("effect", &rig.as<Mvn::MvnEffect>());
        context->setGlobal("source", source);
        context->setGlobal("content", rig.project.project.getExpansion(0));
    }

    // Being a member, the rig is complete before the constructor body runs, which adds the source
    // to it and binds its modules.
    ProbeRig rig{{}, {.content = {{"panelPresets/@Probe/Keys/Soft.json", R"({"programName": "Soft"})"}}}};
    Mvn::MvnModulator* source = nullptr;
};

TEST_F(ModuleScripts, NameAndFindModules) {
    // This gives the effect the one child that the search below finds, by an empty text and by
    // "Fader" but not by "x".
    rig->createFeedbackPlugin("@Fader")->setUid("inner");
    // A uid already in use is refused, so "source" leaves "module" in place, while the free
    // "other" is taken. The row with forget comes last because the script's effect cannot be used
    // after it.
    expectScripts({
        {"[effect.uid, effect.pluginName, effect.pluginKey, effect.processingLevel]", "module,Probe,@Probe,1"},
        {"effect.uid = 'source'; effect.uid", "module"},
        {"effect.uid = 'other'; effect.instanceName = 'Mine'; effect.uid + effect.instanceName", "otherMine"},
        {"try { effect.pluginKey = 'x'; } catch (error) { error.name }", "TypeError"},
        {"effect.processingLevel = 2; effect.processingLevel", "2"},
        {"[effect.getChildModules(''), effect.getChildModules('Fader'), effect.getChildModules('x')]", "inner,inner,"},
        {"effect.getLayer() === null && effect.getOwnerInstrument() === null", "true"},
        {"effect.forget(); try { effect.uid } catch (error) { 'gone' }", "gone"},
    });
}

// The saved program must bring back parameters, stash and name but leave the bypass alone: the
// script bypasses the effect after saving, and it is still bypassed, with parameter 0 at 0, once
// the program is set.
TEST_F(ModuleScripts, ChangeParametersSettingsAndPrograms) {
    // Settings that do not parse leave the old ones standing, so size is still 4 after the broken
    // text. An unknown parameter index such as 99 gives an empty name.
    expectScripts({
        {"effect.setParameter(5, 0.5); [effect.getParameter(5), effect.getModulatedParameter(5)]", "0.5,0.5"},
        {"[effect.getParameterName(6), effect.getParameterDisplay(6, 1), effect.getParameterName(99)]", "Shape,C,"},
        {"effect.stash = 'kept'; effect.presetName = 'One'; var saved = effect.getProgramState(); 0", "0"},
        {"effect.presetParameters = 0; [effect.presetParameters, effect.getPanelPresetName()]", "0,Bright"},
        {"[effect.getNumPresetParameters(), effect.getPresetParametersName(0)]", "2,Bright"},
        {"effect.bypassed = true; effect.stash = ''; effect.setProgramState(saved);"
         "[effect.bypassed, effect.getParameter(0), effect.getParameter(5), effect.stash, effect.presetName]",
         "true,0,0.5,kept,One"},
        {"effect.settings = '{\"size\": 4}'; effect.settings = '{broken'; JSON.parse(effect.settings).size", "4"},
        {"source.settings = '{\"size\": 4}'; source.settings", "{}"},
    });
}

TEST_F(ModuleScripts, UsePanelPresets) {
    // Saving uses the current program name as the file name, hence "Mine/Soft". The last row
    // clears the name first, so that "Soft" can only have come from the loaded preset.
    expectScripts({
        {"effect.getPanelPresets(content, 'Keys')", "Soft"},
        {"effect.setPanelPreset(content, 'Keys/Soft'); effect.presetName", "Soft"},
        {"effect.saveUserPanelPreset('Mine'); effect.getUserPanelPresets('')", "Mine/Soft"},
        {"effect.presetName = ''; effect.setUserPanelPreset('Mine/Soft'); effect.presetName", "Soft"},
    });
}

TEST_F(ModuleScripts, EditLinks) {
    // Collects the link index of each range event, so that both missing and surplus events show.
    std::vector<std::size_t> changedRanges;
    const auto subscription = rig.events().linkRangeChanged.subscribe(
        [&](Mvn::MvnModulator*, std::size_t link) { changedRanges.push_back(link); });
    // A successful createLink gives 1 here although the new link has index 0, and an unknown
    // target gives -1. A minimum above the maximum, 1 and 0, is stored as it is. The indices 7 and
    // -1 name no link: writes to them do nothing, and the amount reads as 0.
    expectScripts({
        {"[source.createLink(0, 'nobody', 5), source.createLink(2, 'module', 5), source.numLinks]", "-1,1,1"},
        {"[source.getLinkSource(0), source.getLinkTarget(0), source.getLinkTargetParameter(0)]", "2,module,5"},
        {"source.setLinkRange(0, 0.25, 0.5); [source.getLinkMin(0), source.getLinkMax(0)]", "0.25,0.5"},
        {"source.setLinkMin(0, 1); source.setLinkMax(0, 0); [source.getLinkMin(0), source.getLinkMax(0)]", "1,0"},
        {"source.setLinkAmount(0, 0.5); source.enableLink(0, false); [source.getLinkAmount(0), "
         "source.isLinkEnabled(0)]",
         "0.5,false"},
        {"source.setLinkRange(7, 0, 1); source.removeLink(-1); [source.getLinkAmount(7), source.numLinks]", "0,1"},
        {"[source.getModulatorOutput(0), source.getOutputName(0)]", "1,Out"},
    });
    // Only the one setLinkRange on link 0 announces itself; setting minimum and maximum singly, or
    // the range of link 7, does not.
    EXPECT_THAT(changedRanges, testing::ElementsAre(0u));

    // The flag alone decides whether a script may remove the link: the same call first leaves the
    // count at 1 and then brings it to 0.
    source->getLinks().getLink(0)->removable = false;
    EXPECT_EQ(evaluate("source.removeLink(0); source.numLinks"), "1");
    source->getLinks().getLink(0)->removable = true;
    EXPECT_EQ(evaluate("source.removeLink(0); source.numLinks"), "0");
}

} // namespace
