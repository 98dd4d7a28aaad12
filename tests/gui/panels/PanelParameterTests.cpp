/*
 * Drives knobs on a scripted panel with a simulated mouse and a host that automates parameters,
 * then compares what reached the host, the script and the controls. Each test opens an editor with
 * a script and, where needed, skin text, acts on it, and reads the results back. takeEdits and
 * takeLog drain what they return, so a later expectation covers just what happened since the
 * previous call.
 */
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

struct PanelParameters : testing::Test, ScriptedEditor {};

TEST_F(PanelParameters, AKnobDragIsOneGestureOfTheHost) {
    // Both knobs are bound to parameter 3. Dragging one moves the other, whose value reads 0.4,
    // but its whenChanged stays silent: the log has no "twin" line.
    open(R"(var k = listen(add(new Knob('k', 3), 0, 100, 50, 50), 'k', 'whenChanged');
            var twin = listen(add(new Knob('k', 3), 100, 100, 50, 50), 'twin', 'whenChanged');)");
    automate(3, 0.3f);
    // Moving up 20 pixels adds 0.1 to the automated 0.3. With shift held, as below, the same
    // travel adds a tenth of that, 0.01.
    ui.drag({20, 130}, {20, 110});
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0.4", "end 3"));
    evaluate("log(twin.value)");
    EXPECT_THAT(takeLog(), ElementsAre("k whenChanged 0.4", "0.4"));

    automate(3, 0.3f);
    ui.drag({20, 130}, {20, 110}, Kit::kLeftButton | Kit::kShift);
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0.31", "end 3"));
}

TEST_F(PanelParameters, AKnobCanReportOnlyTheEndOfItsDrag) {
    open("var k = listen(add(new Knob('k', 3), 0, 100, 50, 50), 'k', 'whenChanged'); k.notifyOnEndEditOnly = true;",
         "k.numSteps = 100");
    ui.press({20, 130});
    ui.moveTo({20, 120});
    // The value passed at the first move is reported to neither the host nor the script; both get
    // just the final 0.2.
    ui.moveTo({20, 110});
    ui.release();
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0.2", "end 3"));
    EXPECT_THAT(takeLog(), ElementsAre("k whenChanged 0.2"));
}

TEST_F(PanelParameters, AControlClickRestoresTheParametersDefault) {
    // A parameter index of -1 leaves a knob unbound. The bound knob returns to its parameter's
    // default, 0.5, despite its own defaultValue of 0.75; the unbound one uses its 0.75 and sends
    // no edit.
    open("var k = add(new Knob('k', 0), 0, 0, 50, 50), free = add(new Knob('k', -1), 50, 0, 50, 50);"
         "k.defaultValue = free.defaultValue = 0.75;");
    automate(0, 0.1f);
    ui.click({10, 10}, Kit::kLeftButton | Kit::kControl);
    ui.click({60, 10}, Kit::kLeftButton | Kit::kControl);
    EXPECT_THAT(takeEdits(), ElementsAre("begin 0", "0=0.5", "end 0"));
    EXPECT_EQ(evaluate("free.value"), "0.75");
}

TEST_F(PanelParameters, ScriptsWriteToTheHostOnlyWhenTheySaySo) {
    open("var k = add(new Knob('k', 2));");
    evaluate("k.value = 0.25");
    EXPECT_THAT(takeEdits(), IsEmpty());
    // The knob already holds 0.25, yet the call still writes to the host, and without the begin
    // and end that a mouse gesture sends.
    evaluate("k.setValueAutomated(0.25)");
    EXPECT_THAT(takeEdits(), ElementsAre("2=0.25"));
}

TEST_F(PanelParameters, LateControlsFollowTheHostOnceTheyAreRebound) {
    open("");
    // The knob joins after the editor has opened and ignores automation of its parameter, so its
    // value is still 0 after the 0.5 below.
    evaluate("var k = listen(add(new Knob('k', 1)), 'k', 'whenAutomated'); k.wantAutomationNotifications = true;");
    automate(1, 0.5f);
    automate(5, 0.75f);
    EXPECT_EQ(evaluate("k.value"), "0");
    // Rebinding makes the knob follow parameter 2 + 3 = 5 and take up its present 0.75 at once.
    // That does not call whenAutomated, since the log later holds just the 0.25.
    EXPECT_EQ(evaluate("k.vstParameterOffset = 2; k.vstParameter = 3; [k.value, k.vstParameterOffset]"), "0.75,2");
    automate(3, 1.0f);
    automate(5, 0.25f);
    EXPECT_THAT(takeLog(), ElementsAre("k whenAutomated 0.25"));
}

TEST_F(PanelParameters, HandlersMayUnbindTheControlsThatComeAfterThem) {
    open(R"(var knobs = ['first', 'moved', 'destroyed', 'last'].map(function (name) {
                var k = add(new Knob(name, 1));
                k.vstParameter = 1;
                return k;
            });)");
    evaluate(R"(knobs.forEach(function (k) {
                    listen(k, k.className, 'whenAutomated').wantAutomationNotifications = true;
                });
                knobs[0].whenAutomated = function () { knobs[1].vstParameter = 2; knobs[2].destroy(); };)");
    // One automation must survive its own listeners changing: the first handler, which logs
    // nothing, rebinds the second knob and destroys the third while the value is being handed out,
    // and the last must still hear it.
    automate(1, 0.5f);
    EXPECT_THAT(takeLog(), ElementsAre("last whenAutomated 0.5"));
}

TEST_F(PanelParameters, KnobsTakeTheirShapeFromTheirClass) {
    content.write("ui/strip.png", makeFilmstrip({20, 20}, {kRed, kGreen, kBlue})->toPng());
    open(R"(var k = add(new Knob('k', 1)), other = add(new Knob('k', -1), 100, 100);
            listen(k, 'k', 'whenSecondaryArcStartChanged');)",
         "k.backgroundBitmap = strip.png\nk.numFrames = 3\nk.position = 10x10\nk.bipolar = true\nk.arcLineWidth = 0");
    // Of three frames, 0.5 selects the middle one, green. The knob is 20 high because a frame is.
    automate(1, 0.5f);
    EXPECT_EQ(ui.pixel(20, 20), kGreen);
    // Both knobs have the class k, for which the skin sets a width of 0. Writing 4 through one is
    // read back through the other.
    EXPECT_EQ(evaluate("k.arcLineWidth = 4; k.secondaryArcStart = 0.25; [k.height, k.knobMode, other.arcLineWidth]"),
              "20,1,4");
    EXPECT_THAT(takeLog(), ElementsAre("k whenSecondaryArcStartChanged 0.25"));
}

} // namespace
