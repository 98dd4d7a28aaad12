/*
 * Plays notes through the MIDI filter modules and compares a log of what comes out: "+60" for a
 * note-on, "-60" for a note-off and "*" for other messages. A module that chooses an articulation
 * offers its name as a group value, and a group filter further on passes notes only while that
 * value matches its own. Other tests cover learned bounds, moved ranges and the choice of a string
 * by hand position.
 */
#include "engine/midi-players/filtering/MidiLayerGroupSource.h"
#include "engine/midi-players/filtering/MidiNoteFilter.h"
#include "tests/engine/midi-players/PlayerRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;

std::string groupOf(const PlayerRig& rig) {
    return rig.as<Mvn::MidiLayerGroupSource>().getGroupValue();
}

ModuleSetup range(int lowest, int highest, std::string settings = "{}") {
    return {.settings = std::move(settings),
            .parameters = {{"Note min", midiValue(lowest)}, {"Note max", midiValue(highest)}}};
}

// Excluding keeps what lies strictly between the bounds, so 23 and 28 still pass and 24 to 27 are
// switches. 24 selects "E", 25 "A" and 26 the long name, while 27 has no name.
const ModuleSetup kKeySwitches = range(23, 28, R"({"excludeRange": true, "defaultArticulation": "A",
    "articulation": ["E", "A", "a name too long for a short string"]})");

TEST(NoteFilter, KeepsItsRangeAndCanMoveIt) {
    PlayerRig rig("@MidiNoteFilter", range(36, 60));
    rig.sendMidi(0xB0, 1, 5);
    // Key pressure follows the range of its note, so 35 is dropped and 40 passes; the controller
    // has no note and always passes here.
    rig.sendMidi(0xA0, 35, 5);
    rig.sendMidi(0xA0, 40, 5);
    EXPECT_EQ(rig.play({35, 36, 60, 61}), "*1 *40 +36 -36 +60 -60");

    // The lowest note moves to the base: 38 becomes 120 + 2 = 122. 56 would become 140 and stops
    // at 127.
    rig.applySettings(R"({"hasAutoNoteBase": true, "autoNoteBase": 120})");
    EXPECT_EQ(rig.play({38, 56}), "+122 -122 +127 -127");

    // Note-ons are no longer filtered now but the note-off of 35 still is, so only the start comes
    // out.
    rig.set("Note on", 0.0f);
    EXPECT_EQ(rig.play({35}), "+35");
}

TEST(NoteFilter, EndsANoteAsItBegan) {
    PlayerRig rig("@MidiNoteFilter", range(48, 72, R"({"hasAutoNoteBase": true})"));
    rig.noteOn(50);
    // 50 left as 36 + 2 = 38. It now lies below the range, yet its end must still go out, and
    // under the number it was started with.
    rig.set("Note min", midiValue(60));
    rig.noteOff(50);
    EXPECT_EQ(rig.takeOutput(), "+38 -38");
}

TEST(NoteFilter, SwitchesArticulationsWithTheNotesThatItExcludes) {
    PlayerRig rig("@MidiNoteFilter", kKeySwitches);
    EXPECT_EQ(rig.play({23, 28}), "+23 -23 +28 -28");
    EXPECT_EQ(groupOf(rig), "A");
    EXPECT_EQ(rig.play({26, 24, 27}), "");
    // A note-on with velocity 0 is a release and must not select "A". The 27 before it had no name
    // and left "E" in place.
    rig.sendMidi(0x90, 25, 0);
    EXPECT_EQ(groupOf(rig), "E");
    // The long name counts here: it does not fit a string's own buffer, so copying it while
    // playing would allocate.
    EXPECT_EQ(rig.allocations(), 0u);

    // The chosen articulation is not part of the state, so loading begins again with the default.
    rig->setState(rig.state());
    EXPECT_EQ(groupOf(rig), "A");
}

TEST(NoteFilter, LearnsItsBoundsAndTellsTheEditor) {
    PlayerRig rig("@MidiNoteFilter");
    std::string heard;
    const auto min = rig.hub().midiNoteFilterMinNoteLearned.subscribe([&](auto& uid) { heard += " min " + uid; });
    const auto max = rig.hub().midiNoteFilterMaxNoteLearned.subscribe([&](auto& uid) { heard += " max " + uid; });
    // Any value above zero that is this small already switches learning on.
    rig.set("Learn min", 0.1f);
    onOtherThread([&] { rig.noteOn(60); });
    // The note came on another thread, so the listeners stay silent until the shell's own time
    // moves on.
    EXPECT_EQ(heard, "");
    rig.project.shell.advance(100);
    rig.set("Learn min", 0.0f);
    rig.set("Learn max", 1.0f);
    rig.noteOn(70);
    EXPECT_EQ(heard, " min module max module");

    // Both learned bounds have to survive in the state, and both are inside the range.
    rig->setState(rig.state());
    rig.tick();
    rig.takeOutput();
    EXPECT_EQ(rig.play({59, 60, 70, 71}), "+60 -60 +70 -70");
}

TEST(NoteFilter, TestsTheNoteThatItLearnsFromAgainstTheOldBound) {
    PlayerRig rig("@MidiNoteFilter", range(0, 127, R"({"hasAutoNoteBase": true})"));
    rig.set("Learn min", 1.0f);
    // Learning sets the bound to 60, but this note is still measured from 0: 60 - 0 + 36 = 96.
    // With the new bound it would leave as 36.
    EXPECT_EQ(rig.play({60}), "+96 -96");
    EXPECT_EQ(rig->getParameter(Mvn::MidiNoteFilter::kNoteMin), midiValue(60));
}

TEST(GroupFilter, FollowsItsSourceUntilThatIsDeleted) {
    PlayerRig rig("@MidiNoteFilter", kKeySwitches);
    Mvn::MvnPlugin& filter = rig.add("@MidiLayerGroupFilter",
                                     {.state = R"({"layerGroupSource": "module", "filterValue": "E"})", .uid = "f"});
    rig.sendMidi(0x90, 61, 0);
    // The group is still "A" when 60 starts, so only its note-off passes. 24 then switches to "E"
    // and is swallowed, and 62 passes whole.
    EXPECT_EQ(rig.play({60, 24, 62}), "-61 -60 +62 -62");

    // The filter must follow the new name, as it finds its source by it and saves it.
    rig->renameFromOwner("switches");
    mvnjson::value program;
    filter.getProgramState(program, false);
    EXPECT_EQ(program.getString("layerGroupSource"), "switches");
    program["filterValue"] = "A";
    filter.setProgramState(program, false);
    EXPECT_EQ(rig.play({60}), "-60");

    // Without a source the filter has nothing to compare and lets every note through.
    rig.remove(rig.module());
    EXPECT_EQ(rig.play({60}), "+60 -60");
    EXPECT_FALSE(rig.state().contains("filterValue"));
}

// The position of the last note decides: 45 goes to "A" after 40 but to "G" after 28. Notes that
// no string reaches, 27 and 67, are withheld and do not move the hand, so 45 still gives "G" after
// them. With no strings at all nothing passes.
TEST(StringArticulation, ChoosesTheStringNearestTheHand) {
    const struct {
        const char* settings;
        std::vector<int> notes;
        const char* groups;
    } cases[] = {
        {"{}", {40, 45}, "EA"},
        {"{}", {28, 45}, "EG"},
        {"{}", {28, 27, 67, 45}, "E--G"},
        {R"({"notes": [30, 26]})", {40}, "E"},
        {R"({"notes": [0, 50], "articulation": ["x"]})", {5, 60}, "xx"},
        {R"({"notes": []})", {40}, "-"},
    };
    for (const auto& [settings, notes, groups] : cases) {
        PlayerRig rig("@MidiStringArticulation", {.settings = settings});
        std::string chosen;
        for (const int note : notes)
            chosen += rig.play({note}).starts_with('+') ? groupOf(rig) : "-";
        EXPECT_EQ(chosen, groups) << settings;
    }
}

TEST(StringArticulation, ForgetsTheHandAfterAPauseCountedInSeconds) {
    // A setting of 1 lasts for 375 ticks inclusive. One tick more and the hand left by 28 is
    // forgotten, so 45 goes to "A".
    for (const auto& [ticks, group] : {std::pair{375, "G"}, {376, "A"}}) {
        PlayerRig rig("@MidiStringArticulation", {.settings = R"({"resetMs": 1})"});
        rig.play({28});
        rig.tick(ticks);
        rig.play({45});
        EXPECT_EQ(groupOf(rig), group);
    }
}

} // namespace
