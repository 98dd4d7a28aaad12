/*
 * Follows voices from the building of their pool through notes, level changes, layers and feedback
 * plug-ins to the end of the module. The level decides who starts them: a global module has one
 * running voice, a module at level 0 waits for notes. Edits take the edit lock, which keeps them
 * apart from rendering, and the last test runs both at once on two threads.
 */
#include "engine/modules/core/LayerBase.h"
#include "tests/engine/modules/core/Probe.h"

#include <thread>

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

int numActiveVoices(const Mvn::MvnPlugin& module) {
    return module.readVoiceManager()->getNumActiveVoices();
}

// 3 * 2 makes a pool of six for modules that play notes.
const HostSetup kSixVoices{.description = R"({"maxPolyphony": 3, "voiceManagerPolyphonyScaling": 2})"};

// Just enough of a layer to own modules: it has a uid, "L", and a polyphony for the cost sum, but
// no voices of its own.
struct BareLayer final : Mvn::LayerBase {
    explicit BareLayer(Mvn::InstrumentBase& instrument) : LayerBase({instrument, Mvn::getPluginInfo("@Layer"), "L"}) {}
    int getPolyphony() const override { return 8; }
    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 2; }
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override { return nullptr; }
};

TEST(ModuleVoices, AGlobalModuleHasOneThatNotesDoNotEnd) {
    ProbeRig rig;
    rig->startGlobalVoice();
    // The global voice holds note 255, beyond MIDI's 0 to 127, and has to stay held through this.
    rig->noteOff(0, 127, 0);
    EXPECT_EQ(rig->readVoiceManager()->getPoolSize(), 1);
    EXPECT_EQ(rig.voice().getNote(), 255);
    EXPECT_EQ(rig.voice().getVelocity(), 127);
    EXPECT_TRUE(rig.voice().isHeld());

    Mvn::MvnPlugin& child = rig.add("@Probe");
    child.setParentModule(&rig.module());
    child.rebuildVoices({.notify = false, .startGlobal = true});
    // A module with a parent starts no global voice of its own, even when asked to.
    EXPECT_EQ(numActiveVoices(child), 0);
}

TEST(ModuleVoices, EachNoteStartsWithEveryParameterAndAReset) {
    ProbeRig rig({.level = Mvn::kPerVoiceLevel}, kSixVoices);
    EXPECT_EQ(rig->readVoiceManager()->getPoolSize(), 6);
    for (int note = 0; note < 2; ++note) {
        rig.noteOn();
        // The voice gets the full list, changed or not, and is reset last, so the reset can rely
        // on the values. The second round shows that a reused pool gives the same.
        EXPECT_THAT(rig.takeLog(), ElementsAre("0=1", "1=0", "2=0", "3=1", "4=0", "5=0.25", "6=0", "reset"));
        rig->shutup(false);
    }
}

TEST(ModuleVoices, AChangeOfLevelRebuildsThemAndIsAnnounced) {
    ProbeRig rig({}, kSixVoices);
    int announcements = 0;
    const auto listening = rig.events().effectStructureChanged.subscribe([&](Mvn::MvnEffect*) { ++announcements; });
    rig->setProcessingLevel(0);
    EXPECT_EQ(rig->readVoiceManager()->getPoolSize(), 6);
    // The pool grew from one to six, and none run until a note comes.
    EXPECT_EQ(numActiveVoices(rig.module()), 0);
    EXPECT_EQ(announcements, 1);

    // Kinds other than effects first ask whether the type supports the level.
    Mvn::MvnPlugin& globalOnly = rig.add("@Fader");
    for (const int level : {0, 1, 3})
        globalOnly.MvnPlugin::setProcessingLevel(level);
    EXPECT_EQ(announcements, 1);
    globalOnly.MvnPlugin::setProcessingLevel(2);
    EXPECT_EQ(globalOnly.getProcessingLevel(), 2);
    EXPECT_EQ(rig.instrument.moduleListChanges, 1);
}

TEST(ModuleVoices, ClearOnTransportWhenTheSettingsSaySo) {
    ProbeRig rig({.settings = R"({"clearOnTransportStop": true})"});
    rig->transportStarted();
    EXPECT_THAT(rig.takeLog(), IsEmpty());
    rig->transportStopped();
    EXPECT_THAT(rig.takeLog(), ElementsAre("reset"));
}

TEST(ModuleLife, AStoppedModuleHasNoVoicesAndHearsNoIdle) {
    ProbeRig rig;
    rig.events().uiIdle.fire();
    rig->stop();
    // Fired once before the stop and once after; the log holds a single "idle".
    rig.events().uiIdle.fire();
    EXPECT_EQ(rig.nextOutput(), 0.0f);
    EXPECT_THAT(rig.takeLog(), ElementsAre("idle"));
}

TEST(ModuleLife, InALayerItTakesItsNameAndCostsPerNote) {
    ProbeRig rig({.level = 0, .state = R"({"instanceName": "[$].echo"})"}, kSixVoices);
    BareLayer layer(rig.instrument);
    std::string renaming;
    const auto listening = rig.events().moduleRenamed.subscribe([&](auto& from, auto& to) { renaming = from + to; });

    rig->setOwnerLayer(&layer);
    // The module was called "module"; "[$]" in its instance name stands for the layer's uid, which
    // gives "L.echo". Asking again changes nothing and returns false.
    EXPECT_EQ(renaming, "moduleL.echo");
    EXPECT_EQ(rig.instrument.findModule("L.echo"), &rig.module());
    EXPECT_FALSE(rig->renameFromOwner("L"));

    rig->createFeedbackPlugin("@Fader");
    // The probe costs 0.5 and its feedback plug-in 0.25, both once for each of the layer's 8
    // notes: 6 in all.
    EXPECT_EQ(rig->getTotalCpuCost(), 8 * (0.5f + 0.25f));
    EXPECT_FALSE(layer.hasDirtyParameters());
    rig->getFeedbackPlugin()->setParameter(Probe::kOffset, 1.0f);
    EXPECT_TRUE(layer.hasDirtyParameters());
    // The layer is destroyed before the rig, so the module must let go of it here.
    rig->setOwnerLayer(nullptr);
}

TEST(FeedbackPlugin, GetsAVoiceForEachOfItsHost) {
    ProbeRig rig({.level = 0}, kSixVoices);
    rig.noteOn(60);
    EXPECT_EQ(rig->createFeedbackPlugin("@Nothing"), nullptr);
    Mvn::MvnPlugin* feedback = rig->createFeedbackPlugin("@Fader");
    ASSERT_NE(feedback, nullptr);
    // A feedback plug-in can't have one itself, which rules out chains.
    EXPECT_EQ(feedback->createFeedbackPlugin("@Probe"), nullptr);
    EXPECT_EQ(feedback->getInstanceName(), "Fader");
    // The note was already sounding, so the new plug-in had to get a voice for it at once: 0.25 +
    // 0.25.
    EXPECT_EQ(rig.nextOutput(), 0.5f);

    rig.noteOn(64, 90, 3);
    EXPECT_EQ(numActiveVoices(*feedback), 2);
    const Mvn::MvnVoice* voice = rig.voice().findVoiceOfPlugin(feedback->getInstanceNumber());
    ASSERT_NE(voice, nullptr);
    // The feedback voice carries the note, velocity and channel of its host voice, and goes back
    // to the pool together with it.
    EXPECT_EQ(std::tuple(voice->getNote(), voice->getVelocity(), voice->getChannel()), std::tuple(64, 90, 3));
    rig.voice().returnToPool();
    EXPECT_EQ(numActiveVoices(*feedback), 1);

    feedback->setParameter(Probe::kOffset, 0.5f);
    rig.tick();
    EXPECT_EQ(rig.nextOutput(), 0.75f);

    // The host has to drop the plug-in before it is deleted, or its voices would go on using it.
    rig->pluginDeleted(*feedback);
    feedback->deletePlugin();
    EXPECT_EQ(rig.nextOutput(), 0.25f);
    EXPECT_EQ(rig.instrument.moduleListChanges, 1);
}

TEST(EditLock, SilencesBlocksAndNests) {
    ProbeRig rig;
    {
        const auto outer = rig->lockForEdit();
        // Takes the lock a second time on the same thread, so this would hang if it did not nest.
        rig->rebuildVoices({.notify = false, .startGlobal = true});
        EXPECT_EQ(rig.nextOutput(), 0.0f);
    }
    EXPECT_EQ(rig.nextOutput(), 0.25f);

    const Mvn::EditLock::Render render(rig.instrument.getEditLock());
    rig->resetVoices(); // would wait for ever if the lock did not know its own thread
}

TEST(ModuleThreads, EditsAndAutomationMeetARunningAudioThread) {
    ProbeRig rig({}, {}, "@Probe");
    Mvn::MvnPlugin& fader = rig.add("@Fader", {.uid = "fader"});
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        // allFinite stands first so that rendering goes on even after a bad block; finite, once
        // false, stays false.
        while (!done)
            finite = allFinite(rig.processSilence(64).left) && finite;
    });

    // Each round switches both bypasses in opposite ways, replaces the feedback plug-in and
    // rebuilds voices, program and settings while the other thread renders.
    for (int round = 0; round < 300; ++round) {
        const auto toggle = static_cast<float>(round % 2);
        fader.setParameter(Probe::kBypass, toggle);
        rig->setParameter(Probe::kBypass, 1.0f - toggle);
        rig->createFeedbackPlugin("@Probe");
        rig->rebuildVoices({.notify = true, .startGlobal = true});
        rig->setProgramState(R"({"parameters": [1.0, 1.0], "pluginSettings": {"size": 3}})");
        rig.applySettings("{}");
        std::this_thread::yield();
    }
    // Must come before the join, which would otherwise wait for ever. After it, finite no longer
    // changes.
    done = true;
    audio.join();
    EXPECT_TRUE(finite);
    // The last round is 299, an odd number, so the fader's final value was 1.
    EXPECT_FALSE(fader.isBypassed());
}

} // namespace
