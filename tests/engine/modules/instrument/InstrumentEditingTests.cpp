/*
 * Edits an instrument through InstrumentRig, then renders and compares either the settled level or
 * the Recorder's log with what the edit should have caused. Gains are chosen so that a module that
 * was kept, replaced or removed by mistake changes the level. The log is taken once before the
 * step under test where only later entries matter. The last test makes such edits on the main
 * thread while a second thread plays notes and renders.
 */
#include "tests/support/modules/InstrumentRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Testing;
using Mvn::MvnModulator;

TEST(InstrumentEditing, AddingReplacesInPlaceAndAnUnknownTypeChangesNothing) {
    InstrumentRig rig({.description = R"({"isSynth": false})"});
    rig.addRecorder("first").setParameter(Recorder::kGain, 0.0f);
    rig.addRecorder("second");

    // A refused add returns null and leaves the chain alone: the gain of 0 in "first" still mutes
    // the output.
    EXPECT_EQ(rig->addEffect("@Unknown", "first"), nullptr);
    EXPECT_EQ(rig->addOscillator("@TestOsc", "osc"), nullptr);
    EXPECT_EQ(rig.settledLevel(1.0f), 0.0f);

    // A level of 0.5, the default "Level", shows that a new recorder replaced the one with gain 0.
    // The order of the uids shows that it took the old place, ahead of "second".
    rig.addRecorder("first");
    EXPECT_EQ(rig.effectUids(), (Texts{"first", "second"}));
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.5f, 1e-4f);
    // Uids are shared between kinds of module. A modulator cannot replace an effect, so it gets a
    // changed uid instead.
    EXPECT_EQ(rig->addModulator("@TestLevel", "first")->getUid(), "first_");
}

TEST(InstrumentEditing, ALinkOutlivesARenameAndAReloadButNotItsTarget) {
    InstrumentRig rig({.description = R"({"isSynth": false})"});
    rig.load(R"({"parameters": [1.0]})");
    Recorder& target = rig.addRecorder();
    auto* source = static_cast<MvnModulator*>(rig->addModulator("@TestLevel", "source"));
    rig.hub().moduleParameterChangeRequest.fire("recorder", Recorder::kGain, 0.8f);
    source->setParameter(MvnModulator::kFirstModulatorParameter, 0.25f);

    // With "Level" at 1, a working link gives 0.8 x 0.25 = 0.2, and a lost one would give 0.8.
    rig.hub().createLinkRequest.fire(source, &target, Recorder::kGain, 0);
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.2f, 1e-4f);
    target.renameFromOwner("renamed");
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.2f, 1e-4f);
    rig->setState(rig->getStateAsString());
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.2f, 1e-4f);

    // Pointers from before setState are not used after it, so the source is looked up again.
    source = rig->findModuleAs<MvnModulator>("source");
    // The link is copied by value because the original is removed before the copy is sent back.
    // The request to add it names no source module, so the label carries the source's uid.
    Fendrel::ModulationLinkModel link = *source->getLinks().getLink(0);
    link.label = "source";
    rig.hub().removeLinkRequest.fire(source, 0);
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.8f, 1e-4f);
    rig.hub().addLinkRequest.fire(&link);
    EXPECT_NEAR(rig.settledLevel(1.0f), 0.2f, 1e-4f);

    rig->removeModule("renamed");
    EXPECT_EQ(source->getNumLinks(), 0);
    EXPECT_NEAR(rig.settledLevel(1.0f), 1.0f, 1e-4f);
}

TEST(InstrumentEditing, RemovesModulesAtAnyDepthButNotALayersOwnOscillator) {
    InstrumentRig rig;
    rig.addSoundingLayer("layer").addEffect("@Recorder", "inLayer")->setParameter(Recorder::kGain, 0.0f);
    Texts removed;
    const auto listening = rig.hub().moduleRemoved.subscribe([&](const std::string& uid) { removed.push_back(uid); });

    for (const char* uid : {"layer.oscGlobalParameters", "nobody", "inLayer"})
        rig->removeModule(uid);
    // The refused removal is not announced, while a uid that nobody has still is.
    EXPECT_EQ(removed, (Texts{"nobody", "inLayer"}));
    rig.noteOn();
    EXPECT_NEAR(rig.settledLevel(), 0.35371f, 1e-4f);

    rig->removeModule(rig->findModule("layer")->getUid());
    // Removing a layer also announces the oscillator inside it, and only once.
    EXPECT_EQ(std::ranges::count(removed, "layer.osc"), 1);
    EXPECT_EQ(rig->getPluginRegistry().size(), 1u);
    EXPECT_EQ(rig.settledLevel(), 0.0f);
}

TEST(InstrumentEditing, ACopySoundsLikeItsOriginalAndIsUnsealed) {
    InstrumentRig rig;
    Recorder& effect = rig.addRecorder();
    effect.setParameter(Recorder::kGain, 0.5f);
    effect.setSealed(true);
    EXPECT_FALSE(effect.duplicate()->isSealed());
    EXPECT_NE(rig.addSoundingLayer("layer").duplicate(), nullptr);

    rig.noteOn();
    // Two layers sound, and the effect and its copy follow each other, each with gain 0.5: 0.5 x
    // 0.5 = 0.25.
    EXPECT_NEAR(rig.settledLevel(), 2 * 0.35371f * 0.25f, 1e-4f);
}

TEST(InstrumentEditing, ABusIsPreparedOnceWhereverItLivesAndNoLongerThanItLives) {
    InstrumentRig rig;
    auto& bus = dynamic_cast<Recorder&>(*rig->addLayer("layer")->addEffect("@FxBus", "bus"));
    // Naming the owner again must not enter the bus twice, or one render would prepare it twice.
    bus.setOwnerInstrument(*rig.instrument);
    bus.takeLog();
    rig.render(8);
    EXPECT_EQ(std::ranges::count(bus.takeLog(), "prepare"), 1);

    // A bus that stays when another goes is still prepared.
    auto& kept = dynamic_cast<Recorder&>(*rig->addEffect("@FxBus", "kept"));
    rig->removeModule("layer");
    kept.takeLog();
    rig.render(8);
    EXPECT_EQ(std::ranges::count(kept.takeLog(), "prepare"), 1);

    rig->removeModule("kept");
    EXPECT_TRUE(rig->getGraph().fxBusList.get()->empty());
}

TEST(InstrumentEditing, ANewSampleRateReachesEveryModuleOnce) {
    InstrumentRig rig;
    auto& recorder = dynamic_cast<Recorder&>(*rig->addLayer()->addEffect("@Recorder", {}));
    recorder.takeLog();
    rig->setSampleRate(96000.0f);
    // The second call brings no new rate, so it must not reach the modules.
    rig->setSampleRate(96000.0f);
    EXPECT_EQ(recorder.takeLog(), Texts{"rate 96000"});
}

TEST(InstrumentEditing, WarnsOfANewerPanelOnlyAfterTheFirstTimeAndThenKeepsQuietForTwoSeconds) {
    InstrumentRig rig;
    const char* const newer = R"({"fxs": [{"path": "@Recorder", "uid": "p", "panelVersion": 9, "numClones": 2}]})";
    const std::string warning = "Warning: This preset requires an update to the Recorder panel";
    // No other test of this program warns, so this is the first time in the process: it only starts the quiet time.
    rig.load(newer);
    rig.content.shell.advance(2000);
    rig.load(newer);
    EXPECT_EQ(rig.content.boxes.lines(), Texts{});
    // At exactly 2000 ms it is still quiet, at 2001 the next load warns. The load kept quiet at
    // 2000 therefore did not restart the time, but the warning does.
    rig.content.shell.advance(1);
    rig.load(newer);
    rig.load(newer);
    EXPECT_EQ(rig.content.boxes.lines(), Texts{warning});
    rig.content.shell.advance(2001);
    rig.load(newer);
    EXPECT_EQ(rig.content.boxes.lines(), (Texts{warning, warning}));
}

TEST(InstrumentThreads, PlaysThroughLoadsAndEdits) {
    const char* const patch = R"({
        "layers": [{"path": "@MvnLayer", "uid": "A", "numClones": 1,
                    "oscs": [{"path": "@TestOsc", "pluginSettings": {"constant": true}, "uid": "osc"}],
                    "mods": [{"path": "@TestLevel", "uid": "mod", "processingLevel": 0,
                              "links": [{"uid": "fx", "p": 5, "k": 1.0}]}],
                    "fxs": [{"path": "@Recorder", "uid": "fx", "processingLevel": 0}]}],
        "mods": [{"path": "@TestLevel", "uid": "global",
                  "links": [{"uid": "master", "p": 5, "k": 1.0}, {"uid": "fx", "p": 5, "k": 1.0}]}],
        "fxs": [{"path": "@Recorder", "uid": "master"}, {"path": "@FxBus", "uid": "bus"}]})";

    for (const char* description :
         {R"({"maxPolyphony": 8})",
          R"({"maxPolyphony": 8, "exclusiveLayerSolo": false, "savePresetsAsParameters": true, "isSynth": false})"}) {
        InstrumentRig rig({.description = description});
        std::atomic<bool> editing{true};
        std::atomic<int> numBlocks{0};
        // A plain bool is enough: only the audio thread writes it while it runs, and it is read
        // after the join.
        bool finite = true;
        std::thread audio([&] {
            for (int note = 0; editing; note = (note + 1) % 12) {
                // This releases the note begun three blocks earlier, so at most three keys are
                // down at once.
                rig.noteOff(60 + (note + 9) % 12);
                rig.noteOn(60 + note);
                rig->transportStarted();
                finite &= allFinite(rig.render(200).left);
                ++numBlocks;
                std::this_thread::yield();
            }
            // Every key goes up before the thread ends, or the check for silence below would hear
            // held notes.
            for (int note = 60; note < 72; ++note)
                rig.noteOff(note);
        });

        // The order matters: lambdas that dereference findModule need the "fx" and "A" which the
        // first load brings, so "fx" may be removed only after its last use.
        const std::function<void()> edits[] = {
            [&] { rig.load(patch); },
            [&] { rig.addSoundingLayer("solo").setSolo(true); },
            [&] { rig->findModule("fx")->setProcessingLevel(Mvn::kLateGlobalLevel); },
            [&] { rig->removeModule("solo"); },
            [&] { rig->findModule("fx")->setProcessingLevel(Mvn::kPerVoiceLevel); },
            [&] { rig.addRecorder("master"); },
            [&] { rig->findModule("A")->duplicate(); },
            [&] { rig->findModule("A")->addEffect("@FxBus", "layerBus"); },
            [&] { rig->setParameter(Mvn::MvnInstrument::kLevel, 1.0f); },
            [&] { rig->getStateAsString(); },
            [&] { rig->removeModule("fx"); },
            [&] { rig.load(R"({"params": []})"); },
            [&] { rig->removeModule("mod[2]"); },
            [&] { rig->allSoundOff(); },
            [&] { rig->removeModule("osc"); },
            [&] { rig->removeModule("global"); },
            [&] { rig->removeModule("bus"); },
        };
        for (int round = 0; round < 12; ++round) {
            for (const auto& edit : edits) {
                edit();
                // Rounds wait for 0, 1 or 2 finished blocks after each edit, so edits come both
                // back to back and with audio between them.
                for (const int seen = numBlocks; numBlocks < seen + round % 3;)
                    std::this_thread::yield();
            }
        }
        // The flag must fall before the join, since the audio loop has no other end.
        editing = false;
        audio.join();

        EXPECT_TRUE(finite);
        EXPECT_EQ(rig.settledLevel(), 0.0f);
        rig.noteOn();
        EXPECT_GT(rig.settledLevel(), 0.0f);
    }
}

} // namespace
