/*
 * Plays a MidiPadPlayer through its Trigger parameter, incoming MIDI, saved state and scripts, and
 * checks the messages and outputs that result. What the pad emits comes back from the rig as a
 * short text, and reading it clears it, so an expected text covers the whole stretch since the
 * last read. The first test also reads the shell's own list, where messages arrive that do not
 * pass through the rig's output.
 */
#include "engine/midi-players/pad/MidiPadPlayer.h"
#include "engine/modules/script/ModuleScripts.h"
#include "tests/engine/midi-players/PlayerRig.h"
#include "tests/support/script/Scripts.h"

namespace {

using namespace Testing;
using Mvn::MidiPadPlayer;

class PadPlayer : public ScriptTest {
protected:
    std::vector<float> outputs() const { return {pad.getQmodValue(0), pad.getQmodValue(1), pad.getQmodValue(2)}; }

    // Without values this just runs two ticks, which shows that nothing is still waiting to be
    // played.
    std::string trigger(std::initializer_list<float> values) {
        for (const float value : values)
            rig.set("Trigger", value);
        rig.tick(2);
        return rig.takeOutput();
    }

    PlayerRig rig{"@MidiPadPlayer"};
    MidiPadPlayer& pad = rig.as<MidiPadPlayer>();
};

TEST_F(PadPlayer, PlaysAtTheTopWithoutWaitingForTheGuiThread) {
    using Sent = std::vector<TestShell::SentMidi>;
    TestShell& shell = rig.project.shell;
    trigger({1.0f, 0.0f});
    EXPECT_EQ(shell.takeSentMidi(), (Sent{{0x90, 255, 64, 127, true}, {0x90, 255, 64, 0, true}}));

    rig.set("Mode", 0.74f);
    EXPECT_EQ(rig.get("Mode"), 0.5f);
    // In this mode the rig's output stays empty and the note goes to the shell, with velocity 64
    // since 0.5 x 127 = 63.5 rounds up. Removing the pad ends the note.
    EXPECT_EQ(trigger({0.5f}), "");
    rig.remove(pad);
    EXPECT_EQ(shell.takeSentMidi(), (Sent{{0x90, 255, 64, 64, false}, {0x90, 255, 64, 0, false}}));
}

TEST_F(PadPlayer, PlaysEveryWriteButNoValueThatIsLoadedOrSentAgain) {
    rig.set("Mode", 0.75f);
    EXPECT_EQ(trigger({1.0f, 1.0f}), "+64 +64");
    const mvnjson::value held = rig.state();
    rig.setSampleRate(44100.0f);
    rig.set("Note", midiValue(50));
    // The note-off still names 64, the note that was started, though Note has moved to 50 in
    // between.
    EXPECT_EQ(trigger({0.0f}), "-64");

    pad.setProgramState(held, false);
    EXPECT_EQ(trigger({}), "");
    pad.afterStateRestored(0);
    EXPECT_EQ(trigger({}), "");
}

TEST_F(PadPlayer, RenamesItsOwnNoteAndReportsIt) {
    rig.set("Remap Enabled", 1.0f);
    rig.set("Output Note", midiValue(60));
    EXPECT_EQ(rig.play({60}), "+60 -60");
    rig.noteOn(64);
    rig.sendMidi(0xA0, 64, 127);
    EXPECT_EQ(outputs(), (std::vector{1.0f, 1.0f, 1.0f}));
    rig.sendMidi(0x90, 64, 0);
    EXPECT_EQ(outputs(), (std::vector{0.0f, 1.0f, 1.0f}));

    rig.set("Filter Enabled", 1.0f);
    // The first three entries are left from the steps above. Key 65 loses its note-on to the
    // filter but not its note-off, and key 64 comes out as 60.
    EXPECT_EQ(rig.play({65, 64}), "+60 *60 -60 -65 +60 -60");
    EXPECT_EQ(pad.getQmodValue(MidiPadPlayer::kToggle), 0.0f);
}

TEST_F(PadPlayer, LearnsBothNotesAndIsFoundByItsOwn) {
    std::string learned;
    const auto listener = rig.hub().padLearned.subscribe([&](const std::string& uid) { learned += uid; });
    rig.set("Remap Enabled", 1.0f);
    rig.set("Remap Learn", 1.0f);
    EXPECT_EQ(rig.play({50}), "+50 -50");
    EXPECT_EQ(rig.get("Remap Learn"), 0.0f);

    rig.set("Learn", 1.0f);
    rig.noteOn(40);
    rig.set("Learn", 0.0f);
    rig.noteOff(40);
    // The first pair is the learning press itself, which is not renamed. After it, key 40 comes
    // out as 50.
    EXPECT_EQ(rig.play({40}), "+40 -40 +50 -50");
    EXPECT_EQ(learned, "module");

    std::string found;
    rig.hub().findPadByNote.fire(64, found);
    EXPECT_EQ(found, "");
    rig.hub().findPadByNote.fire(40, found);
    EXPECT_EQ(found, "module");
}

TEST_F(PadPlayer, ServesScripts) {
    Mvn::bindModuleScriptApi(*context);
    MidiPadPlayer::bindScriptApi(*context);
    context->setGlobal("pad", &rig.module());
    rig.set("Mode", 1.0f);
    expectScripts({
        {"pad.triggerNote = 48; pad.trigger(99); pad.triggerNote", "48"},
        {"pad.setQmodValue(5, 0.5); pad.getQmodValue(5)", "0"},
        {"pad.setQmodValue(1, 2); pad.getQmodValue(1)", "1"},
    });
    rig.tick(2);
    EXPECT_EQ(rig.midiOut, (std::vector<TimedMidi>{{128, 0x90, 48, 99}}));
}

} // namespace
