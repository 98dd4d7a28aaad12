/*
 * Renders a whole layer and compares frames, levels and pitches with values worked out by hand.
 * The oscillator used by most tests gives a constant 1.0 for each note, so a sample shows directly
 * how many notes sound and what gains and offsets they passed through. Notes and controllers are
 * sent in between renders, and settling lets glides and endings finish before a value is read.
 * Several tests end by asking whether the layer is still active or still holds voices, links or
 * notes.
 */
#include "tests/engine/modules/layers/LayerRig.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using Mvn::MvnLayer;
using Mvn::MvnOsc;
using testing::ElementsAre;

// The content is pasted behind the oscillator as further members of the same JSON object, so it
// must begin with a key and not with a brace.
std::string withOsc(const std::string& content) {
    return LayerRig::kConstantOsc + (", " + content);
}

TEST(LayerAudio, LevelAndPanGlideToTheirGains) {
    LayerRig rig;
    rig.noteOn(60);
    rig->setParameter(MvnLayer::kLevel, 0.5f);
    rig->setParameter(MvnLayer::kPan, 0.5f);
    // The first 128 frames still end at the old gain; the glide is seen from the next render on.
    EXPECT_FLOAT_EQ(rig.render(128).back(), 1.0f);

    constexpr float kTarget = 0.5f * 0.70741f;
    // After 240 frames a share of e^-3.14159 = 0.043 of the distance is left: 0.354 + 0.646 x
    // 0.043 = 0.382.
    EXPECT_NEAR(rig.render(240).back(), kTarget + (1.0f - kTarget) * std::exp(-3.14159f), 1e-3f);
    // The glide narrows the distance by the same share at every sample, so no move is larger than the one before.
    const Signal rest = rig.render(16 * LayerRig::kPeriod);
    // Starts at frame 2 because each step is compared with the one before it; the small margin
    // allows for rounding.
    for (std::size_t frame = 2; frame < rest.size(); ++frame)
        EXPECT_LE(std::abs(rest[frame] - rest[frame - 1]), std::abs(rest[frame - 1] - rest[frame - 2]) + 1e-6f)
            << "at " << frame;
    EXPECT_NEAR(rig.settle(), kTarget, 1e-5f);
    EXPECT_NEAR(rig.settle(), 0.5f * rig->computePanGains(0.5f).left, 1e-5f);
}

TEST(LayerAudio, TheEndOfTheLastNoteStillGetsTheLevel) {
    LayerRig rig;
    rig->setParameter(MvnLayer::kLevel, 0.01f);
    rig.noteOn(60);
    rig.settle();
    rig.render(120);
    rig.noteOff(60);
    // The oscillator itself gives 1.0, so a single frame of the ending note that missed the level
    // would stand out a hundredfold.
    EXPECT_LE(peak(rig.render(512)), 0.01f);
    EXPECT_FALSE(rig->isActive());
}

TEST(LayerAudio, FadeinTakesATenthOfASecond) {
    LayerRig rig;
    rig->setParameter(MvnLayer::kFadeIn, 1.0f);
    rig.noteOn(60);
    // A tenth of a second is 4800 frames at 48 kHz. One more is rendered so that frame 4800, the
    // first at full level, can be read.
    const Signal out = rig.render(4801);
    EXPECT_NEAR(out[2399], 0.5f, 1e-3f);
    EXPECT_LT(out[4790], 1.0f);
    EXPECT_FLOAT_EQ(out[4800], 1.0f);
}

TEST(LayerAudio, AnOscillatorThatEndsGivesItsPlaceInTheMixToTheLastOne) {
    // Summed as 1 + 2^-24 - 1, the smallest of them is lost; summed as 1 - 1 + 2^-24, it is kept.
    LayerRig rig({}, R"("oscs": [
        {"path": "@TestOsc", "uid": "one", "pluginSettings": {"constant": true}},
        {"path": "@TestOsc", "uid": "ending", "pluginSettings": {"constant": true, "value": 0, "frames": 1}},
        {"path": "@TestOsc", "uid": "tiny", "pluginSettings": {"constant": true, "value": 5.9604644775390625e-08}},
        {"path": "@TestOsc", "uid": "minusOne", "pluginSettings": {"constant": true, "value": -1}}])");
    // Once "ending" has stopped after its single frame, the order is one, minusOne, tiny, so the
    // large values cancel before the small one is added.
    rig.noteOn(60);
    const float expected = std::ldexp(1.0f, -24) * rig->computePanGains(0.0f).left;
    EXPECT_EQ(rig.render(LayerRig::kPeriod).back(), expected) << "the last oscillator comes next in the same block";
    EXPECT_EQ(rig.render(LayerRig::kPeriod).back(), expected) << "and keeps its new place";
    EXPECT_EQ(rig.numVoicesOf("ending"), 0);
}

TEST(LayerAudio, EffectsRunPerNoteThenBeforeThenAfterTheLevel) {
    // The effects are listed out of order on purpose: the processing level decides where each one
    // runs, not its place in the list.
    LayerRig rig({}, withOsc(R"("fxs": [
        {"path": "@TestOffset", "uid": "late", "processingLevel": 200, "parameters": ["-", "-", "-", 0.125]},
        {"path": "@TestOffset", "uid": "early", "processingLevel": 1, "parameters": ["-", "-", "-", 0.5]},
        {"path": "@TestOffset", "uid": "each", "processingLevel": 0}])"));
    rig->setParameter(MvnLayer::kLevel, 0.5f);
    rig.noteOn(60);
    rig.noteOn(64);
    // Each note gives 1 and gets 1 from its own effect, so two notes make 4. Then 4 + 0.5 = 4.5,
    // halved by the level to 2.25, and 0.125 after it makes 2.375.
    EXPECT_NEAR(rig.settle(), (2.0f * 2.0f + 0.5f) * 0.5f + 0.125f, 1e-4f);

    // What the effects give after the last note keeps its level, and keeps the layer active.
    rig.send(0xB0, 123, 0);
    // Without notes only the two offsets are left: 0.5 x 0.5 + 0.125 = 0.375.
    EXPECT_NEAR(rig.settle(), 0.5f * 0.5f + 0.125f, 1e-4f);
    EXPECT_TRUE(rig->isActive());
    // With both effects fully dry the output falls silent, and only then may the layer become
    // inactive.
    rig.module("early").setParameter(Mvn::MvnEffect::kDryWet, 0.0f);
    rig.module("late").setParameter(Mvn::MvnEffect::kDryWet, 0.0f);
    rig.settle();
    EXPECT_FALSE(rig->isActive());
    EXPECT_EQ(rig.host.allocations(), 0u);
}

TEST(LayerAudio, NotesShareTheOneVoiceOfAGlobalEffectInThePerVoiceRack) {
    LayerRig rig({}, withOsc(R"("filters": [{"path": "@TestOffset", "uid": "shared", "processingLevel": 1}])"));
    for (const int note : {60, 62, 64})
        rig.noteOn(note);
    // Each note is 1 from the oscillator and 1 from the effect, 3 x 2 = 6. When one note ends the
    // others must keep the shared voice, 2 x 2 = 4.
    EXPECT_FLOAT_EQ(rig.settle(), 6.0f);
    rig.noteOff(64);
    EXPECT_FLOAT_EQ(rig.settle(), 4.0f);
    // The rebuild takes the effect's voice away from the sounding notes, which go on with the
    // oscillator alone, 2 x 1.
    rig.module("shared").rebuildVoices({.notify = false, .startGlobal = true});
    EXPECT_FLOAT_EQ(rig.settle(), 2.0f);
}

TEST(LayerAudio, TheMainEnvelopeShapesAndEndsTheNote) {
    const std::string content = withOsc(R"("mainEnv": "env", "mods": [{"path": "@TestEnvelope", "uid": "env",
        "parameters": ["-", "-", "-", "-", "-", "-", "-", 0.5]}])");
    LayerRig rig({}, content);
    rig.noteOn(60);
    EXPECT_FLOAT_EQ(rig.render(128).front(), 0.5f);
    // The block after the note off still ends at 0.5. The next is halfway down at its frame 64,
    // 0.25, and one more block later the note and its envelope voice are gone.
    rig.noteOff(60);
    EXPECT_FLOAT_EQ(rig.render(128).back(), 0.5f);
    EXPECT_FLOAT_EQ(rig.render(128)[64], 0.25f);
    rig.render(128);
    EXPECT_FALSE(rig->isActive());
    EXPECT_EQ(rig.numVoicesOf("env"), 0);

    // A note that loses its envelope goes on at full level.
    rig.noteOn(60);
    rig.module("env").rebuildVoices({.notify = false, .startGlobal = true});
    EXPECT_FLOAT_EQ(rig.settle(), 1.0f);
    rig.noteOn(62);
    // The layer is told while the envelope still exists; after the reset there would be nothing
    // left to pass to it. Both notes then sound at full level, 2 x 1.
    Fendrel::PluginPtr<Mvn::MvnPlugin> removed(&rig.module("env"));
    rig->pluginDeleted(*removed);
    removed.reset();
    EXPECT_FLOAT_EQ(rig.settle(), 2.0f);
    EXPECT_EQ(rig->getMainEnvelope(), nullptr);
}

TEST(LayerAudio, BendsGlideInEqualStepsOnTheirOwnChannel) {
    LayerRig rig;
    rig.host.instrument.performance.bendUp = 2;
    rig.noteOn(60);
    // Both channels are bent fully up. Channel 0 must reach 62 at its own pace, halfway after 32
    // blocks of 128 frames, and channel 2, which received nothing, stays at 0.
    rig.send(0xE1, 127, 127);
    rig.send(0xE0, 127, 127);
    rig.render(32 * 128 + 1);
    EXPECT_NEAR(rig.pitch(), 61.0f, 1e-3f);
    rig.render(32 * 128);
    EXPECT_NEAR(rig.pitch(), 62.0f, 1e-3f);
    EXPECT_EQ(rig->getLayerChannelValue(2), 0.0f);

    // The first note of a phrase does not wait for the glide.
    rig.noteOff(60);
    rig.settle();
    rig.send(0xE0, 0, 0);
    rig.noteOn(60);
    rig.render(1);
    // One frame is enough to reach the full bend down, which is 3 semitones here: 60 - 3 = 57.
    EXPECT_NEAR(rig.pitch(), 57.0f, 1e-3f);

    // Without steps there is no glide, so the centre position, 0 and 64, takes hold within one
    // frame.
    rig.host.instrument.performance.bendSteps = 0;
    rig.send(0xE0, 0, 64);
    rig.render(1);
    EXPECT_NEAR(rig.pitch(), 60.0f, 1e-3f);
}

TEST(LayerAudio, TheGlobalOscillatorParametersMoveSoundingNotes) {
    LayerRig rig(R"("globalTransposeRange": 24, "quantizeGlobalPitch": true, "fineTuneRange50": true)");
    MvnOsc& global = *rig->getGlobalOscParameters();
    rig.noteOn(60);
    // In a range of 24 semitones either way 0.75 is +12. Tune at its top adds 50 cents, and the
    // pitch shift is rounded to one whole semitone, so 60 becomes 73.5.
    global.setParameter(MvnOsc::kPitch, 0.75f);
    global.setParameter(MvnOsc::kTune, 1.0f);
    global.setParameter(MvnOsc::kPitchShift, 0.56f);
    rig.settle();
    EXPECT_NEAR(rig.pitch(), 60.0f + 12.0f + 0.5f + 1.0f, 0.01f);
    EXPECT_EQ(global.getParameterDisplay(MvnOsc::kTune, 0.25f), "-25");
}

TEST(LayerAudio, LinksReachEachNoteOnceAndTheLayerAsAWhole) {
    LayerRig rig({}, withOsc(R"("fxs": [{"path": "@TestOffset", "uid": "each", "processingLevel": 0}], "mods": [
        {"path": "@TestLevel", "uid": "global", "parameters": ["-", "-", "-", "-", "-", "-", "-", 0.5], "links": [
            {"uid": "each", "p": 3, "k": 1}, {"uid": "layer", "p": 3, "k": 1}, {"uid": "layer.oscGlobalParameters", "p": 7, "k": 1}]},
        {"path": "@TestLevel", "uid": "own", "processingLevel": 0,
         "parameters": ["-", "-", "-", "-", "-", "-", "-", 0.25], "links": [{"uid": "each", "p": 3, "k": 1}]}])"));
    // The global source's links run without any note, so the count to return to is taken before
    // the first one.
    const std::size_t idleLinks = rig.host.instrument.getLinkPool().getNumInUse();
    rig.noteOn(60);
    rig.noteOn(60);
    // The offset of 1 is scaled by both sources, 0.5 x 0.25 = 0.125. The same key played twice
    // gives two voices of 1.125, and the layer's level, scaled to 0.5, brings 2.25 to 1.125.
    EXPECT_NEAR(rig.settle(), 2.0f * (1.0f + 0.5f * 0.25f) * 0.5f, 1e-4f);
    // The global Pitch goes from 0.5 to 0.25, which is 6 semitones down in a range of 12 either
    // way.
    EXPECT_NEAR(rig.pitch(), 54.0f, 1e-3f);

    // One note off ends both voices of the key, and their links must all go back to the pool.
    rig.noteOff(60);
    rig.settle();
    EXPECT_EQ(rig.host.instrument.getLinkPool().getNumInUse(), idleLinks);
    EXPECT_EQ(rig.host.allocations(), 0u);
}

TEST(LayerAudio, PlayersFilterNotesAndPlayTheirOwnAtTheirFrames) {
    LayerRig rig({}, withOsc(R"("midiPlayers": [{"path": "@TestEcho", "uid": "echo",
        "pluginSettings": {"delay": 138, "refuse": 40}}])"));
    // The player refuses note 40, so no voice may start. It lets 60 through and adds a note of its
    // own, which must enter at frame 138 exactly and not at the start of a block.
    rig.noteOn(40);
    EXPECT_FALSE(rig->isActive());
    rig.noteOn(60);
    const Signal out = rig.render(256);
    EXPECT_FLOAT_EQ(out[137], 1.0f);
    EXPECT_FLOAT_EQ(out[138], 2.0f);
}

TEST(LayerAudio, TheAutomaticNoteComesWheneverThereIsNoVoice) {
    const std::string content =
        withOsc(R"("midiPlayers": [{"path": "@TestEcho", "uid": "echo", "pluginSettings": {"transpose": 7}}])");
    for (const bool skips : {false, true}) {
        LayerRig rig(std::string(R"("autoTriggerNoteNum": 60, "autoTriggerNoteNumChannel": 2,
            "autoTriggerNoteNumSkipMidiPlayers": )") +
                         (skips ? "true" : "false"),
                     content);
        EXPECT_FLOAT_EQ(rig.settle(), 1.0f);
        // Controller 123 ends all notes on channel 2, where the automatic note plays. The layer
        // has no voice for a moment, and the next render has to bring the note back.
        rig.send(0xB2, 123, 0);
        EXPECT_THAT(rig.notes(), testing::IsEmpty());
        rig.settle();
        // Sent through the player the note is transposed, 60 + 7 = 67; when it skips the players
        // it stays at 60.
        EXPECT_THAT(rig.notes(), ElementsAre(skips ? 60 : 67));
    }
}

} // namespace
