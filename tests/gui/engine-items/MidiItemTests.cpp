// The keyboard, the pads, the wheels and the two MIDI buttons.
#include "engine/base/json/Value.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using Messages = std::vector<Host::MidiMessage>;

// The second frame of both strips is red and shows a held key. Hover is off, so that the mouse
// resting on a key does not change the pixel under test.
constexpr const char* kKeys = "k.whiteKey.backgroundBitmap = white.png\nk.whiteKey.hasHover = false\n"
                              "k.blackKey.backgroundBitmap = black.png\nk.blackKey.hasHover = false\n";
// Below the black keys of a default keyboard.
constexpr Kit::Point kNote60{163, 35};
// White keys are 7 pixels apart. The default keyboard starts at note 21, which makes note 60 its
// 24th white key: it begins at 23 * 7 = 161, and each further white key adds 7.
constexpr Kit::Point kNote62{170, 35};
constexpr Kit::Point kNote64{177, 35};

struct MidiItems : testing::Test, ScriptedEditor {
    MidiItems() {
        content.write("ui/white.png", makeFilmstrip({7, 40}, {Kit::kWhite, kRed})->toPng());
        content.write("ui/black.png", makeFilmstrip({4, 25}, {kBlue, kRed})->toPng());
    }

    // The order matters: the block carries the MIDI messages through the engine, and the tick then
    // lets the items show the result.
    void runBlockAndTick() {
        render(Signal(512));
        tick();
    }

    void receive(Host::MidiMessage message) {
        host->sendMidi(message);
        runBlockAndTick();
    }

    // Runs a block first, because notes played in the editor reach the host's output through
    // rendering.
    Messages takeSent() {
        runBlockAndTick();
        Messages sent;
        for (const VstMidiEvent& event : host->takeMidiOutput())
            sent.push_back({event.midiData[0], event.midiData[1], event.midiData[2]});
        return sent;
    }
};

// The default range has 52 + 36 = 88 keys. From note 120 on only 8 of the 30 keys asked for exist,
// as 127 is the last MIDI note, and a negative number of keys gives none.
TEST_F(MidiItems, KeyboardHasTheKeysOfItsRangeThatAreMidiNotes) {
    open("var k = add(new Keyboard('k')); add(new Keyboard('top')); add(new Keyboard('empty'));",
         std::string(kKeys) + "top.firstNote = 120\ntop.numKeys = 30\nempty.numKeys = -4");
    evaluate(R"(['k', 'top', 'empty'].forEach(function (name) {
                    log(window.getControls(name + '.whiteKey').length, window.getControls(name + '.blackKey').length);
                });
                log(k.width, k.height);)");
    EXPECT_EQ(takeLog(), (Lines{"52 36", "5 3", "0 0", "363 40"}));
}

TEST_F(MidiItems, KeyboardPlaysAGlissandoWithoutEditingParameters) {
    open("add(new Keyboard('k'));", kKeys);
    // Moving on to another key ends the old note before the new one starts; the end is sent as
    // 0x90 with velocity 0. Leaving the keyboard at the bottom keeps note 64 held until the button
    // goes up.
    ui.press(kNote60);
    ui.moveTo(kNote62);
    ui.moveTo(kNote64);
    ui.moveTo({177, 200});
    EXPECT_EQ(takeSent(), (Messages{{0x90, 60, 100}, {0x90, 60, 0}, {0x90, 62, 100}, {0x90, 62, 0}, {0x90, 64, 100}}));
    EXPECT_TRUE(engine().getKeyboardState()->isHeld(64));
    ui.release();
    ui.click(kNote60, Kit::kRightButton);
    EXPECT_EQ(takeSent(), (Messages{{0x90, 64, 0}}));

    // With Shift the note stays on after the click, so only its start is sent and the key stays
    // red. A plain click on the same key starts it once more and then ends it.
    ui.click({2, 35}, Kit::kLeftButton | Kit::kShift);
    EXPECT_EQ(takeSent(), (Messages{{0x90, 21, 100}}));
    EXPECT_EQ(ui.pixel(2, 35), kRed);
    ui.click({2, 35});
    EXPECT_EQ(takeSent(), (Messages{{0x90, 21, 100}, {0x90, 21, 0}}));
    EXPECT_EQ(takeEdits(), Lines{});

    // Closing the editor while a key is pressed must still send the end of the note.
    ui.press(kNote60);
    closeEditor();
    EXPECT_EQ(takeSent(), (Messages{{0x90, 60, 100}, {0x90, 60, 0}}));
}

TEST_F(MidiItems, KeysAreBoundToNoParameterOfTheirNote) {
    open("add(new Keyboard('k'));", std::string(kKeys) + "k.firstNote = 0\nk.numKeys = 8");
    // The keys are made when the keyboard is shown, so only a second binding finds them.
    window().CustomPluginUI::loadPanel({});
    // The range starts at note 0 here, so note 2 is the second white key and begins at pixel 7.
    constexpr Kit::Point kNote2{9, 35};
    // A key bound to parameter 2 would turn red at this value, and the click on it would show up
    // among the edits.
    automate(2, 1.0f);
    EXPECT_EQ(ui.pixel(kNote2.x, kNote2.y), Kit::kWhite);
    ui.click(kNote2);
    EXPECT_EQ(takeSent(), (Messages{{0x90, 2, 100}, {0x90, 2, 0}}));
    EXPECT_EQ(takeEdits(), Lines{});
}

// Each change reports first the notes that ended and then all that are held, in ascending order;
// that is why 60 is announced again when 5 arrives. Note 5 is reported although it lies below the
// first key, 21.
TEST_F(MidiItems, KeyboardShowsAndReportsHeldNotes) {
    open("var k = listen(add(new Keyboard('k')), 'k', 'whenNoteOn whenNoteOff'); k.notifyNotes = true;", kKeys);
    receive({0x90, 60, 1});
    EXPECT_EQ(ui.pixel(163, 35), kRed);
    receive({0x90, 5, 1});
    receive({0x80, 60, 0});
    EXPECT_EQ(ui.pixel(163, 35), Kit::kWhite);
    EXPECT_EQ(takeLog(),
              (Lines{"k whenNoteOn 60", "k whenNoteOn 5", "k whenNoteOn 60", "k whenNoteOff 60", "k whenNoteOn 5"}));

    // The handler destroys the keyboard in the middle of a report. Note 5 is still held and comes
    // first in it; the message after that finds the item gone.
    evaluate("k.whenNoteOn = function (note) { log(note); this.destroy(); }");
    receive({0x90, 62, 1});
    receive({0x90, 64, 1});
    EXPECT_EQ(takeLog().front(), "5");
    EXPECT_THAT(evaluate("k.notifyNotes"), testing::HasSubstr("Invalid native object"));
}

TEST_F(MidiItems, KeyboardFindsThePadPlayerOfANote) {
    content.writePreset("Init.mvnp", R"({"midiPlayers": [{"path": "@MidiPadPlayer", "uid": "kick"}]})");
    open("var k = add(new Keyboard('k')); plugin.getMidiPlayer('kick').triggerNote = 36;");
    // 36 + 256 has the same low eight bits as 36, so it would find the pad if the number were cut
    // to a byte. A keyboard that was never added finds no pad either.
    expectScripts({{"k.findPadByNote(36)", "kick"},
                   {"k.findPadByNote(37)", ""},
                   {"k.findPadByNote(36 + 256)", ""},
                   {"new Keyboard('k').findPadByNote(36)", ""}});
}

TEST_F(MidiItems, PadFollowsItsNoteAndTheMouse) {
    content.write("ui/off.png", makeFilmstrip({20, 20}, {Kit::kBlack})->toPng());
    content.write("ui/on.png", makeFilmstrip({20, 20}, {kRed})->toPng());
    open(R"(var p = listen(add(new Pad('p')), 'p', 'whenSet whenUnset whenTriggered whenReleased whenPadLearned');
            p.note = 36; p.activeBackground = 'lit'; p.internalPad = 'kick';)",
         "p.backgroundBitmap = off.png\np.lit = on.png");

    // The velocity sets how strongly the active picture covers the black one: 64 / 127 of 255 is
    // about 128. Note 40 belongs to another pad and changes nothing.
    receive({0x90, 36, 64});
    receive({0x90, 40, 64});
    EXPECT_THAT(ui.pixel(10, 10), isNear({128, 0, 0}));
    receive({0x80, 36, 0});
    EXPECT_EQ(ui.pixel(10, 10), Kit::kBlack);
    EXPECT_EQ(takeLog(), (Lines{"p whenTriggered", "p whenReleased"}));

    ui.click({10, 10}, Kit::kRightButton);
    ui.press({10, 10});
    EXPECT_EQ(ui.pixel(10, 10), kRed);
    receive({0x80, 40, 0});
    ui.release();
    EXPECT_EQ(takeLog(), (Lines{"p whenSet", "p whenReleased", "p whenUnset"}));

    // Without the blending, even a velocity of 1 shows the active picture in full.
    evaluate("p.useAlphaVelocity = false");
    receive({0x90, 36, 1});
    EXPECT_EQ(ui.pixel(10, 10), kRed);

    // Only the uid that matches internalPad is passed on, so "snare" leaves no entry in the log.
    engine().getPluginEvents().padLearned.fire("snare");
    engine().getPluginEvents().padLearned.fire("kick");
    EXPECT_EQ(takeLog(), (Lines{"p whenTriggered", "p whenPadLearned"}));
    // The note is kept in a signed byte, so 200 reads back as 200 - 256 = -56.
    EXPECT_EQ(evaluate("p.note = 200; p.note"), "-56");
}

TEST_F(MidiItems, WheelsSendTheUsersMovesAndFollowTheHost) {
    open(R"(var mod = listen(add(new Modwheel('w'), 0, 200), 'mod', 'whenChanged');
            var bend = add(new Pitchwheel('w'), 50, 200);)",
         "w.size = 40x40\nw.numSteps = 100");
    // Fifty pixels at 100 steps move the wheel by 0.5, and 127 * 0.5 = 63.5 is sent as 0x3F.
    ui.drag({20, 220}, {20, 170});
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 1, 0x3F}}));
    // The upward drag is longer than the wheel's way and ends at the highest value, both data
    // bytes 0x7F. Afterwards the wheel is back at its centre, 0x40 * 128 = 8192.
    ui.drag({70, 220}, {70, 100});
    ui.click({70, 220});
    EXPECT_EQ(takeSent(), (Messages{{0xE0, 0x7F, 0x7F}, {0xE0, 0, 0x40}}));
    EXPECT_EQ(takeLog(), Lines{"mod whenChanged 0.5"});

    // Moves that come from the host change the wheels, but they are neither sent back nor reported
    // through whenChanged.
    receive({0xB0, 1, 127});
    receive({0xE0, 0, 0});
    EXPECT_EQ(evaluate("[mod.value, bend.value].join()"), "1,0");
    EXPECT_EQ(takeSent(), Messages{});
    EXPECT_EQ(takeLog(), Lines{});
    // Wheels added later start at the values received last and not at their defaults.
    EXPECT_EQ(evaluate("[add(new Modwheel('w')).value, add(new Pitchwheel('w')).value].join()"), "1,0");
}

TEST_F(MidiItems, LedBlinksForInputAndLearnButtonPassesOnTheUid) {
    open(R"(listen(add(new MidiInputLed('b')), 'led', 'whenClick whenChanged');
            listen(add(new MidiLearnButton('b'), 50, 0), 'learn',
                   'whenMidiNoteFilterMinNoteLearned whenMidiNoteFilterMaxNoteLearned');)",
         "b.backgroundBitmap = white.png\nb.hasHover = false");
    receive({0x90, 60, 1});
    EXPECT_EQ(ui.pixel(3, 3), kRed);
    // One more tick puts the LED out although the note is still held. The click then neither
    // lights it nor leaves a line in the log.
    tick();
    ui.click({3, 3});
    EXPECT_EQ(ui.pixel(3, 3), Kit::kWhite);

    engine().getPluginEvents().midiNoteFilterMinNoteLearned.fire("low");
    engine().getPluginEvents().midiNoteFilterMaxNoteLearned.fire("high");
    EXPECT_EQ(takeLog(),
              (Lines{"learn whenMidiNoteFilterMinNoteLearned low", "learn whenMidiNoteFilterMaxNoteLearned high"}));
}

} // namespace
