/*
 * Checks how a modulator drives the parameters it is linked to, from a single scaled value up to
 * links edited while other threads run. The fixture builds a source whose link 0 goes to an
 * effect's Offset, so links added by a test start at index 1. Most tests change the source, a link
 * or a target, tick the rig once and compare the modulated value, with 0.25 x 0.8 = 0.2 as the
 * undisturbed result. The instrument's link pool is the second witness: it counts running links,
 * which can differ from the number of links the source holds.
 */
#include "engine/base/json/Parser.h"
#include "tests/engine/modules/core/Probe.h"
#include "tests/support/modules/TestModules.h"

#include <thread>

namespace {

using namespace Testing;
using Fendrel::LinkPolarity;
using Mvn::MvnModulator;
using Mvn::MvnOsc;
using Mvn::MvnPlugin;

void registerAll(Mvn::PluginFactory& factory) {
    registerTestModules(factory);
    registerProbes(factory);
}

/// A global source at 0.25, linked to a global effect's parameter at 0.8, and an oscillator that nothing drives yet.
struct Modulator : testing::Test {
    Modulator() { rig.link(source, effect, "Offset"); }

    // The tick comes first because the modulated value is read as the last tick left it.
    float modulated() {
        rig.tick();
        return effect.getModulatedParameter(Probe::kOffset);
    }
    std::size_t runningLinks() { return rig.instrument.getLinkPool().getNumInUse(); }

    // Restoring takes two passes: after pass 0 the source must hold no link, and the links are
    // back only after pass 1. A failed ASSERT here leaves this helper only, not the test that
    // called it.
    void reload(const mvnjson::value& state) {
        ASSERT_TRUE(source.setState(state));
        source.afterStateRestored(0);
        EXPECT_EQ(source.getNumLinks(), 0);
        source.afterStateRestored(1);
    }

    ModuleRig rig{registerAll, "@TestLevel", {.parameters = {{"Value", 0.25f}}, .uid = "source"}};
    MvnModulator& source = rig.as<MvnModulator>();
    MvnPlugin& effect = rig.add("@Probe", {.parameters = {{"Offset", 0.8f}}, .uid = "effect"});
    MvnPlugin& osc = rig.add("@TestOsc", {.uid = "osc"});
    Mvn::PluginEvents& hub = rig.project.shell.events;
};

TEST_F(Modulator, ScalesItsTargetThroughRenamingAndLoadingUntilTheTargetGoes) {
    EXPECT_FLOAT_EQ(modulated(), 0.2f);

    // The state is taken after the renaming, so the restored link has to find its target by the
    // new uid.
    ASSERT_TRUE(effect.renameFromOwner("renamed"));
    reload(rig.state());
    EXPECT_EQ(source.getLinks().getLinkTarget(0), "renamed");
    EXPECT_FLOAT_EQ(modulated(), 0.2f);
    // The restored link takes the place of the old one; a count of 2 would mean that both were
    // counted.
    EXPECT_EQ(rig.instrument.linkCounter, 1);

    // No count can be -1, so a 0 further down proves that the event was fired.
    int announced = -1;
    const auto subscription = source.getLinksChanged().subscribe([&](int count) { announced = count; });
    rig.remove(effect);
    EXPECT_EQ(source.getNumLinks(), 0);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(runningLinks(), 0u);
}

TEST_F(Modulator, KeepsEveryAttributeOfALinkWhenEitherEndIsRebuilt) {
    // Each attribute is given a value here so that the serialised texts can be compared as a
    // whole; one that is lost in a rebuild changes the text.
    const auto described = mvnjson::parseOrNull(R"({"uid": "effect", "p": 6, "s": 2, "e": false, "x": false, "o": true,
        "k": 0.5, "m": 0.125, "M": 0.75, "t": 5, "ls": 3, "lsa": 0.25})");
    Fendrel::ModulationLinkModel entry;
    entry.setState(described);
    source.addModulationLinkFromModel(&entry);

    // The source is rebuilt by its change of level and the effect by the explicit call, so both
    // ends of the links are replaced before anything is compared.
    source.setProcessingLevel(Mvn::kLateGlobalLevel);
    effect.rebuildVoices({.notify = true, .startGlobal = true});
    EXPECT_EQ(rig.state().get("links").at(1).serialize(), described.serialize());
    EXPECT_FLOAT_EQ(modulated(), 0.2f);
    // One running link for each of the two entries: neither rebuild may lose a link or leave an
    // old one in the pool.
    EXPECT_EQ(runningLinks(), 2u);
}

TEST_F(Modulator, ObeysAmountFreezeAndBypass) {
    // Half the amount takes away half of the reduction: 0.8 x (1 - 0.5 + 0.5 x 0.25) = 0.5.
    rig.set("Mod amount", 0.5f);
    EXPECT_FLOAT_EQ(modulated(), 0.5f);
    rig.set("Mod amount", 1.0f);

    // Freeze is a switch that holds above 0.5. At 0.6 the output stays at 0.25 although Value
    // moves to 0.5; at exactly 0.5 it lets go, and 0.5 x 0.8 gives 0.4.
    rig.set("Freeze", 0.6f);
    rig.set("Value", 0.5f);
    EXPECT_FLOAT_EQ(modulated(), 0.2f);
    rig.set("Freeze", 0.5f);
    EXPECT_FLOAT_EQ(modulated(), 0.4f);
    EXPECT_EQ(source.getModulatorOutput(0), 0.5f);

    // The parameter reads the other way round from its name: 0 takes the modulator out, which
    // leaves the target at its own 0.8, and 1 puts it back to work.
    rig.set("Bypass", 0.0f);
    EXPECT_FLOAT_EQ(modulated(), 0.8f);
    rig.set("Bypass", 1.0f);
    EXPECT_FLOAT_EQ(modulated(), 0.4f);
}

TEST_F(Modulator, LinksEachNoteAndLetsGoOfThemAll) {
    rig.link(source, osc, "Pan");
    rig.link(source, osc, "Level");
    EXPECT_EQ(source.getLinks().getLinkPolarity(1), LinkPolarity::Bipolar);
    EXPECT_EQ(source.getLinks().getLinkPolarity(2), LinkPolarity::Scaled);
    // The two new links go to an oscillator without voices, so only the effect's link runs.
    EXPECT_EQ(runningLinks(), 1u);

    const auto expectLevels = [&](float level) {
        rig.tick();
        osc.forEachActiveVoice([=](auto& voice) { EXPECT_EQ(voice.getVoiceParameter(MvnOsc::kLevel), level); });
    };
    for (const int note : {60, 64, 67})
        rig.noteOn(note);
    // Two links for each of three notes, and the effect's one: 2 x 3 + 1 = 7.
    EXPECT_EQ(runningLinks(), 7u);
    // Level rests at 0.5, and 0.5 x 0.25 = 0.125, which a float holds exactly, so the lambda can
    // compare without a tolerance.
    expectLevels(0.125f);

    // Link 2 is the one to Level. Its three running copies go, 7 - 3 = 4, and the sounding voices
    // return to the unmodulated 0.5.
    source.removeLinkAt(2);
    EXPECT_EQ(runningLinks(), 4u);
    expectLevels(0.5f);
}

TEST_F(Modulator, SwitchesABypassThroughOneLinkHoweverManyNotesStart) {
    rig.link(source, osc, "Bypass");
    for (const int note : {60, 64, 67})
        rig.noteOn(note);
    // Bypass belongs to the module and not to a voice, so its link runs once beside the effect's,
    // whatever the number of notes.
    EXPECT_EQ(runningLinks(), 2u);
    // The source's 0.25 lies on the bypassed side of the switch, and the 1.0 set below on the
    // other.
    rig.tick();
    EXPECT_TRUE(osc.isBypassed());
    rig.set("Value", 1.0f);
    rig.tick();
    EXPECT_FALSE(osc.isBypassed());
}

TEST_F(Modulator, KeepsButDoesNotRunALinkToAParameterThatIsNotThere) {
    // Below the range, just past its end and far beyond it. These links count as held, 1 + 3 = 4,
    // but take nothing from the pool.
    for (const int parameter : {-1, effect.getNumParameters(), 4000})
        rig.link(source, effect, parameter);
    EXPECT_EQ(source.getNumLinks(), 4);
    EXPECT_EQ(runningLinks(), 1u);
    // The valid indices are 0 to 3, so removing link 4 has no effect.
    source.removeLinkAt(4);
    EXPECT_EQ(source.getNumLinks(), 4);
}

TEST_F(Modulator, PerVoiceDrivesOnlyTheVoicesOfItsNote) {
    MvnPlugin& perVoice = rig.add("@Probe", {.level = 0, .uid = "perVoice"});
    rig.link(source, osc, "Bypass");
    rig.link(source, osc, "Level");
    rig.link(source, perVoice, "Offset");

    // A source that runs per voice keeps only links to per-voice parameters. Those to the global
    // effect and to the oscillator's Bypass go, and 4 links become 2.
    source.setProcessingLevel(Mvn::kPerVoiceLevel);
    ASSERT_EQ(source.getNumLinks(), 2);
    // The same rule holds when the target changes: once this probe is global its link goes too,
    // and only the oscillator's Level is left.
    perVoice.setProcessingLevel(Mvn::kGlobalLevel);
    ASSERT_EQ(source.getNumLinks(), 1);
    EXPECT_EQ(source.getLinks().getLinkTarget(0), "osc");
    EXPECT_EQ(source.getLinks().getLinkTargetParameter(0), MvnOsc::kLevel);
}

TEST_F(Modulator, ClearsItsLinksEvenWhenNobodyServesTheRequest) {
    // The request event stays disabled until the end of the scope, so clearing must work without a
    // listener that removes the links.
    const mvnevents::ScopedDisable unserved(hub.removeLinkRequest);
    source.clearLinks();
    EXPECT_EQ(source.getNumLinks(), 0);
    EXPECT_FLOAT_EQ(modulated(), 0.8f);
}

TEST_F(Modulator, ReadsPolarityAndOutputNames) {
    // Booleans and numbers are both read as polarity, and a string counts as 0.
    for (const auto& [stored, polarity] : {std::pair{"true", 1}, {"1", 1}, {"2", 2}, {"false", 0}, {"\"x\"", 0}}) {
        mvnjson::value state = rig.state();
        state["bp"] = mvnjson::parseOrNull(stored);
        state["o"] = 3;
        // The 7 is no name and takes no place in the list, so "Second" becomes output 1. The empty
        // name at 0 and the index -1 both fall back to "Out".
        state["customOutputs"] = mvnjson::parseOrNull(R"(["", 7, "Second"])");
        reload(state);
        EXPECT_EQ(rig.state().getInt("bp"), polarity) << stored;
        EXPECT_EQ(source.isParameterBipolar(MvnModulator::kModAmount), polarity != 0) << stored;
    }
    EXPECT_EQ(rig.state().getInt("o"), 3);
    EXPECT_EQ(source.getOutputName(0), "Out");
    EXPECT_EQ(source.getOutputName(1), "Second");
    EXPECT_EQ(source.getOutputName(-1), "Out");
}

TEST_F(Modulator, TellsWhatItsLinksDo) {
    rig.link(source, effect, "Shape", 1);
    rig.link(source, osc, "Level", 2);
    // The displayed value is the target's own value scaled by the one asked about: 1.0 x 0.5 lands
    // on the middle choice, "B".
    effect.setParameter(Probe::kShape, 1.0f);
    EXPECT_EQ(source.getLinkedTargetValue(1, 0.5f), "B");
    EXPECT_EQ(source.getLinkedTargetValue(2, 0.5f), "") << "No note sounds, so that link is not running.";
    source.setLinkEnabled(1, false);
    EXPECT_EQ(source.getLinkedTargetValue(1, 0.5f), "");

    std::vector<Fendrel::ModulationLinkModel> found;
    // Parameter -1 asks for the links to every parameter of the module, here Offset and Shape.
    hub.linkQuery.fire("effect", -1, &found);
    EXPECT_EQ(found.size(), 2u);
    // The query appends to the vector, so the single link to Shape comes third, after the two
    // already found.
    hub.linkQuery.fire("effect", Probe::kShape, &found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].label, "source");
    EXPECT_EQ(found[2].output, 1);
    EXPECT_FALSE(found[2].enabled);
}

using ModulatorThreads = Modulator;

TEST_F(ModulatorThreads, LinksAreEditedWhileAudioAndAutomationRun) {
    std::jthread audio([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const Mvn::EditLock::Render render(rig.instrument.getEditLock());
            // The lock can be refused while an edit is under way; the loop then skips this round
            // instead of waiting.
            if (render) {
                source.controlRateTick();
                effect.controlRateTick();
            }
        }
    });
    std::jthread automation([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const float output = source.getModulatorOutput(0);
            // The other thread adds and removes link 1 all the time, so the index may name no link
            // when the amount is set.
            if (const Mvn::EditLock::Visit visit{rig.instrument.getEditLock()})
                source.setLinkAmount(1, output);
            std::this_thread::yield();
        }
    });

    // Each round ends with the links it began with, so link 0 must have a value to show every
    // time, even right after the rebuild.
    for (int round = 0; round < 100; ++round) {
        rig.link(source, effect, "Dry/Wet");
        source.rebuildVoices({.notify = true, .startGlobal = true});
        EXPECT_NE(source.getLinkedTargetValue(0, 0.5f), "");
        source.removeLinkAt(1);
    }
    // Assigning an empty jthread asks the old thread to stop and joins it. Both must be gone
    // before the last check, which ticks the modules from this thread.
    audio = {};
    automation = {};
    EXPECT_FLOAT_EQ(modulated(), 0.2f);
}

} // namespace
