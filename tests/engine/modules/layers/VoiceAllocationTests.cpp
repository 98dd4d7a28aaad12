/*
 * Checks which voices a layer starts, steals, suspends and ends, and how it fades between them.
 * Each sounding voice of the constant oscillator adds 1.0, so the output level counts voices and
 * reveals the shape of a fade. Fades last 144 frames, longer than one control period of 128, so
 * they run on across a tick. Tests send notes first and then render, since levels, and the pitch
 * read from the newest voice, come from rendered blocks. Several also check that the host counted
 * no allocations.
 */
#include "tests/engine/modules/layers/LayerRig.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kMono = R"("polyphony": 1)";

// The four remaining notes give 4.0 and the stolen one adds the square of what is left of its
// ramp. At frame 71 half is left, so the output is 4 + 0.25; from frame 144 on only the four are
// heard.
TEST(LayerVoices, AFifthNoteFadesTheOldestAlongASquaredRamp) {
    LayerRig rig(R"("polyphony": 4)");
    for (const int note : {60, 61, 62, 63, 64})
        rig.noteOn(note);
    EXPECT_THAT(rig.notes(), ElementsAre(61, 62, 63, 64));

    const Signal out = rig.render(200);
    for (const int frame : {0, 71, 107, 142}) {
        const float left = 1.0f - static_cast<float>(frame + 1) / 144.0f;
        EXPECT_NEAR(out[frame], 4.0f + left * left, 1e-4f) << frame;
    }
    EXPECT_FLOAT_EQ(out[144], 4.0f);
    EXPECT_EQ(rig.numVoicesOf("osc"), 4);
    EXPECT_EQ(rig.host.allocations(), 0u);
}

TEST(LayerVoices, StealingPrefersTheSameReleasedNoteThenTheEarliestReleased) {
    LayerRig rig(R"("polyphony": 4, "noEnvFadeoutTimeMs": 0)");
    for (const int note : {60, 61, 62, 63})
        rig.noteOn(note);
    // The release order differs from the order of the notes, so that the two rules can be told
    // apart.
    for (const int note : {63, 61, 62})
        rig.noteOff(note);

    // Takes the released 62, although 63 was released earlier. Note 70 has no released namesake
    // and so takes 63, the earliest released, rather than the held 60, which is the oldest.
    rig.noteOn(62);
    EXPECT_THAT(rig.notes(), ElementsAre(60, 61, 62, 63));
    rig.settle();
    rig.noteOn(70);
    EXPECT_THAT(rig.notes(), ElementsAre(60, 61, 62, 70));
}

TEST(LayerVoices, ARepeatedNoteTakesOverOnlyWhenAsked) {
    for (const bool steals : {false, true}) {
        LayerRig rig(steals ? R"("stealRepeatedVoices": true)" : "");
        rig.noteOn(60);
        rig.noteOn(60);
        EXPECT_FLOAT_EQ(rig.settle(), steals ? 1.0f : 2.0f);
    }
}

TEST(LayerVoices, FastStealingLeavesACubedTail) {
    LayerRig rig(R"("polyphony": 1, "fastVoiceStealing": true)");
    rig.noteOn(60);
    rig.render(10);
    // Comes ten frames into a control period, so the tail is split over two blocks. Its level is
    // the cube of what is left: 1 at frame 0, and 0.5 cubed = 0.125 at frame 72, on top of the new
    // note's 1.0.
    rig.noteOn(62);
    const Signal out = rig.render(200);
    EXPECT_NEAR(out[0], 2.0f, 1e-5f);
    EXPECT_NEAR(out[72], 1.125f, 1e-4f);
    EXPECT_FLOAT_EQ(out[150], 1.0f);
}

TEST(LayerVoices, ALayerFallsIdleInTheBlockWhereItsTailEnds) {
    LayerRig rig(R"("fastVoiceStealing": true)");
    rig.noteOn(60);
    rig.settle();
    rig.noteOff(60);
    EXPECT_NEAR(rig.render(LayerRig::kPeriod).front(), 1.0f, 1e-5f);
    EXPECT_TRUE(rig->isActive());

    // The tail has 16 of its 144 frames left here: frame 0 still has a ninth of the ramp, cubed,
    // and frame 20 is past the end. The layer must report itself idle after this same block.
    const Signal end = rig.render(LayerRig::kPeriod);
    EXPECT_GT(end[0], 0.0f);
    EXPECT_EQ(end[20], 0.0f);
    EXPECT_FALSE(rig->isActive());
}

TEST(LayerVoices, MonoBringsAHeldNoteBackInACrossfade) {
    LayerRig rig(kMono);
    rig.noteOn(60);
    rig.noteOn(64);
    EXPECT_FLOAT_EQ(rig.settle(), 1.0f);
    // The second voice is the suspended 60, silent but kept so that it can come back.
    EXPECT_EQ(rig.numVoicesOf("osc"), 2);

    rig.noteOff(64);
    EXPECT_THAT(rig.notes(), ElementsAre(60));
    // Both ramps are squared, so halfway through the crossfade each voice stands at 0.5 * 0.5 =
    // 0.25.
    EXPECT_NEAR(rig.render(144)[71], 0.25f + 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.settle(), 1.0f);

    rig.noteOn(67);
    rig.settle();
    // Releasing a suspended note drops its voice at once, so nothing returns when 67 ends.
    rig.noteOff(60);
    EXPECT_EQ(rig.numVoicesOf("osc"), 1);
    rig.noteOff(67);
    EXPECT_EQ(rig.settle(), 0.0f);
    EXPECT_EQ(rig.host.allocations(), 0u);
}

TEST(LayerVoices, WithoutMonoBehaviorNothingComesBack) {
    LayerRig rig(R"("polyphony": 1, "monoBehavior": false)");
    rig.noteOn(60);
    rig.noteOn(64);
    rig.settle();
    rig.noteOff(64);
    EXPECT_EQ(rig.settle(), 0.0f);
}

TEST(LayerVoices, TrueLegatoMovesOneVoiceAndEndsItFromAnyChannel) {
    LayerRig rig(R"("polyphony": 1, "trueLegato": true)");
    rig.noteOn(60, 0);
    rig.noteOn(64, 1);
    rig.noteOn(67, 2);
    // The level stays at exactly 1.0 in each frame because the voice is moved, not faded into
    // another.
    EXPECT_THAT(rig.render(256), testing::Each(testing::FloatEq(1.0f)));
    EXPECT_NEAR(rig.pitch(), 67.0f, 1e-3f);

    rig.noteOff(67, 2);
    rig.noteOff(60, 0);
    // One frame is enough to refresh the frequency that pitch() reads. Only 64 is still held, so
    // the voice goes there, although the note that began it has been released.
    rig.render(1);
    EXPECT_NEAR(rig.pitch(), 64.0f, 1e-3f);
    rig.noteOff(64, 1);
    EXPECT_EQ(rig.settle(), 0.0f);
}

TEST(LayerVoices, NotesThatAreNeverReleasedUseNothingUp) {
    for (const char* settings : {kMono, R"("polyphony": 1, "trueLegato": true)"}) {
        LayerRig rig(settings);
        // No note-off is sent, so held notes and suspended voices could pile up. The 160 frames
        // outlast a fade, and round 599 is odd, which leaves note 61.
        for (int round = 0; round < 600; ++round) {
            rig.noteOn(60 + round % 2);
            rig.render(160);
        }
        EXPECT_THAT(rig.notes(), ElementsAre(61));
        EXPECT_LE(rig.numVoicesOf("osc"), 3);
        EXPECT_EQ(rig.host.allocations(), 0u);

        rig->rebuildVoices({.notify = false, .startGlobal = false});
        EXPECT_EQ(rig.numVoicesOf("osc"), 0) << "a suspended voice has kept its sub-voices";
    }
}

TEST(LayerVoices, ThePedalHoldsNotesAndAllNotesOffEndsThem) {
    LayerRig rig;
    rig.send(0xB0, 64, 127);
    rig.noteOn(60);
    rig.noteOn(62);
    rig.noteOff(60);
    // Counts keys that are down: 60 sounds on through the pedal but is no longer held.
    EXPECT_EQ(rig->getNumHeldNotes(), 1);
    EXPECT_FLOAT_EQ(rig.settle(), 2.0f);
    rig.send(0xB0, 64, 0);
    EXPECT_FLOAT_EQ(rig.settle(), 1.0f);
    rig.send(0xB0, 123, 0);
    EXPECT_EQ(rig.settle(), 0.0f);
    EXPECT_EQ(rig->getNumHeldNotes(), 0);

    // As when the host suspends the plug-in, after which no note-off need come.
    rig.noteOn(60);
    rig->allNotesOff();
    EXPECT_EQ(rig.settle(), 0.0f);
    EXPECT_EQ(rig->getNumHeldNotes(), 0);
}

TEST(LayerVoices, ParametersDrivePolyphonyAndZoneWithoutTheGuiThread) {
    LayerRig rig(R"("useParametersForPolyAndTrueLegato": true, "useParameterForExclusiveZone": true)");
    EXPECT_FLOAT_EQ(rig->getParameter(Mvn::MvnLayer::kPolyphony), 15.0f / 63.0f);
    EXPECT_EQ(rig->getPolyphony(), 16);

    rig.noteOn(60);
    rig.noteOn(62);
    // The value maps to 1 + 63 * value, rounded: 0.5 gives 32.5 and so 33 voices. Rendering a full
    // period brings the control tick in which the change can take effect.
    for (const auto& [value, polyphony] : {std::pair{1.0f, 64}, {0.5f, 33}, {0.0f, 1}}) {
        rig->setParameter(Mvn::MvnLayer::kPolyphony, value);
        rig.render(128);
        EXPECT_EQ(rig->getPolyphony(), polyphony);
    }
    EXPECT_THAT(rig.notes(), IsEmpty());

    rig->setParameter(Mvn::MvnLayer::kExclusiveZone, 1.0f);
    rig.render(128);
    EXPECT_EQ(rig->getExclusiveZone(), 63u);
    EXPECT_EQ(rig->getParameterDisplay(Mvn::MvnLayer::kExclusiveZone, 1.0f), "63");
    EXPECT_EQ(rig->getParameterDisplay(Mvn::MvnLayer::kExclusiveZone, 0.0f), "None");
}

TEST(LayerVoices, ANegativePolyphonyMeansTheWholePool) {
    LayerRig rig(R"("polyphony": -1)");
    // More notes than the pool holds: 256 voices sound at 1.0 each, and the other 44 starts have
    // to steal.
    for (int round = 0; round < 300; ++round)
        rig.noteOn(round % 128);
    EXPECT_NEAR(rig.settle(), 256.0f, 0.01f);
}

} // namespace
