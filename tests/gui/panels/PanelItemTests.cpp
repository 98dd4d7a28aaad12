/*
 * Checks what scripts can do with panels, knobs and the window: arguments, layout, mouse events,
 * hover, drag and drop, timers, modal dialogs and desktop services. Each test opens an editor with
 * a script and perhaps skin text, plays the user through ui or the clock through time, and reads
 * the outcome from the log, from evaluated expressions or from pixels. Steps within a test build
 * on one another, since script variables and items persist between evaluate() calls.
 */
#include "engine/base/json/Value.h"
#include "platform/os/Shell.h"
#include "tests/support/Desktop.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

struct PanelItems : testing::Test, ScriptedEditor {};

TEST_F(PanelItems, RefuseWrongArguments) {
    open("");
    // Argument numbers in the messages count from 0. Null views are ignored rather than refused,
    // so the last row runs on to its final expression.
    expectScripts({
        {"Knob('k', 3)", "Error: Constructor must be called with new T()."},
        {"new Knob(1, 'x')", "Error: Argument 1: expected int32_t, got string"},
        {"new Panel(1)", "Error: Argument 0: expected string, got number"},
        {"new MouseObserver(new Panel('p'), null)", "Error: Argument 0: wrong type of native object"},
        {"window.addView(plugin)", "Error: Argument 0: wrong type of native object"},
        {"window.initialWidth = 1", "TypeError: Property does not have getter or setter."},
        {"window.addView(null); window.removeView(null); window.registerView(null); window.initialWidth", "400"},
    });
}

TEST_F(PanelItems, TakeTheirSettingsWhenTheyJoinAUi) {
    open("var k = new Knob('k', 2.7); k.wantAutomationNotifications = true;",
         "k.template = base\nbase.size = 30x20\nk.position = 10x5\nbase.note = hello");
    // Joining the window is the moment when settings take hold: before it the parameter reads -1,
    // after it 2, the whole part of 2.7. Both notification flags are then overwritten by the
    // window's default, even the one the script had set. The last row shows that a child added
    // before its panel joined is not listed by getControls.
    expectScripts({
        {"[k.vstParameter, k.wantChangesNotifications, window.getControls('k').length]", "-1,true,0"},
        {"window.defaultWantChangesNotifications = false; window.addView(k);"
         "[k.vstParameter, k.wantChangesNotifications, k.wantAutomationNotifications]",
         "2,false,false"},
        {"[k.x, k.y, k.width, k.height, k.getProperty('note'), k.getProperty('none')]", "10,5,30,20,hello,"},
        {"window.getControls('k')[0] === k && k.getParent() === window", "true"},
        {"window.removeView(k); window.getControls('k').length", "0"},
        {"var loose = new Panel('p'); loose.addView(new Knob('k', 1)); window.addView(loose);"
         "window.getControls('k').length",
         "0"},
    });
}

TEST_F(PanelItems, MoveResizeAndHide) {
    open("var p = add(new Panel('p'), 100, 50, 200, 100), k = add(new Knob('k', -1), 10, 20, 25, 31, p);");
    // Halves are rounded down: 10 + 25 / 2 gives 22 and 20 + 31 / 2 gives 35. Setting a centre
    // reverses this, 50 - 12 = 38 and 50 - 15 = 35, and leaves the size alone. Alpha is held to at
    // most 1, a centre beyond the 32-bit range stops at its limit, and a panel ignores value and
    // parameter.
    expectScripts({
        {"[k.xcenter, k.ycenter, k.toFrameX(k.x), k.toFrameY(k.y)]", "22,35,110,70"},
        {"k.xcenter = 50; k.ycenter = 50; [k.x, k.y, k.width, k.height]", "38,35,25,31"},
        {"k.alpha = 7; [k.alpha, k.visible]", "1,true"},
        {"k.alpha = 0; k.visible", "false"},
        {"k.x = 2147483647; k.width = 2147483647; k.xcenter", "2147483647"},
        {"p.value = 1; p.vstParameter = 3; [p.value, p.defaultValue, p.vstParameter]", "0,0,-1"},
    });
}

TEST_F(PanelItems, FillAGridThatRemovalsDoNotRewind) {
    open(R"(var p = add(new Panel('p'));
            function next() { var k = new Knob('k', -1); p.addView(k); return k.x + '/' + k.y; })",
         "p.size = 200x100\np.grid = 2x2\np.paddingLeft = 10\nk.size = 20x20");
    // A cell is 100 by 50, and the left padding narrows it to 90, so x is 10 + (90 - 20) / 2 = 45
    // and y is (50 - 20) / 2 = 15. After removeAll() the next knob takes the fourth cell, because
    // the count goes on.
    EXPECT_EQ(evaluate("[next(), next(), next()]"), "45/15,145/15,45/65");
    EXPECT_EQ(evaluate("p.removeAll(); next()"), "145/65");
}

TEST_F(PanelItems, FireMouseEventsOnlyWhereNoChildTakesThem) {
    open(R"(var events = 'whenClick whenDoubleClick whenRightClick whenDrag whenRelease whenRightRelease';
            var p = listen(add(new Panel('p'), 100, 100, 100, 100), 'p', events);
            listen(add(new Knob('k', -1), 0, 0, 20, 20, p), 'k', events);
            listen(window, 'window', events);)");
    // Coordinates are those of the item's parent: p in the window reports 150, while the knob
    // inside p reports 106 - 100 = 6. The window listens throughout, so its absence from the log
    // shows that events do not travel up.
    ui.drag({150, 150}, {160, 170}, Kit::kLeftButton | Kit::kShift);
    EXPECT_THAT(takeLog(), ElementsAre("p whenClick 150 150", "p whenDrag 160 170", "p whenRelease 160 170"));
    ui.click({150, 150}, Kit::kRightButton);
    EXPECT_THAT(takeLog(), ElementsAre("p whenRightClick 150 150", "p whenRightRelease 150 150"));
    ui.click({150, 150}, Kit::kLeftButton | Kit::kDoubleClick);
    EXPECT_THAT(takeLog(), ElementsAre("p whenDoubleClick 150 150", "p whenRelease 150 150"));
    ui.click({150, 150}, Kit::kMiddleButton);
    EXPECT_THAT(takeLog(), IsEmpty());
    // The knob uses the press and the drag for itself, so its script hears of the release alone,
    // and p hears nothing.
    ui.drag({105, 105}, {106, 105});
    EXPECT_THAT(takeLog(), ElementsAre("k whenRelease 6 5"));

    // A scripted click lands on the centre of p and consists of a press and a release. The release
    // must follow even though the press handler throws.
    evaluate("p.whenClick = function () { throw new Error('dropped'); }; p.click()");
    EXPECT_THAT(takeLog(), ElementsAre("p whenRelease 150 150"));
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(PanelItems, ShowTheVariantOfTheHoverOrOfTheScript) {
    open("var p = listen(add(new Panel('p')), 'p', 'whenEnter whenLeave');",
         "p.size = 50x50\np.hasHover = true\np.backgroundColor = #FF0000\np.backgroundColor.hover = #00FF00\n"
         "p.backgroundColor.lit = #0000FF");
    EXPECT_EQ(ui.pixel(10, 10), kRed);
    ui.moveTo({10, 10});
    EXPECT_EQ(ui.pixel(10, 10), kGreen);
    // A variant set by the script wins over the hover state, although the pointer is still inside.
    // Enter and leave are reported all the same.
    evaluate("p.variant = 'lit'");
    EXPECT_EQ(ui.pixel(10, 10), kBlue);
    ui.moveTo({100, 100});
    EXPECT_THAT(takeLog(), ElementsAre("p whenEnter", "p whenLeave"));
}

TEST_F(PanelItems, OfTheDefaultClassTakeTheBorderOfThatClass) {
    open("var plain = add(new Panel(''), 10, 10, 50, 50), own = add(new Panel('p'), 100, 10, 50, 50);",
         ".hasHover = true\n"
         "CustomClass.border = 2\nCustomClass.borderColor = #FF0000\n"
         "CustomClass.border.hover = 2\nCustomClass.borderColor.hover = #00FF00\n"
         "p.border = 1\np.borderColor = #0000FF");
    // The border is 2 wide and starts at 10, so 11 is still within it. On the other panel the
    // width is 1, so 101 already shows the same colour as the bare window.
    EXPECT_EQ(ui.pixel(11, 11), kRed);
    EXPECT_EQ(ui.pixel(100, 10), kBlue);
    EXPECT_EQ(ui.pixel(101, 11), ui.pixel(300, 250));
    ui.moveTo({30, 30});
    EXPECT_EQ(ui.pixel(11, 11), kGreen);
    ui.moveTo({300, 250});
    EXPECT_EQ(ui.pixel(11, 11), kRed);
}

TEST_F(PanelItems, AreWatchedByMouseObserversUntilEitherIsGone) {
    open(R"(var k = add(new Knob('k', -1), 0, 0, 50, 50);
            var stays = listen(new MouseObserver(window, k), 'stays', 'whenEnter whenLeave');
            var once = new MouseObserver(window, k);
            once.whenEnter = function () { log('once'); this.forget(); };
            new MouseObserver(null, null);)");
    // Going in and out twice tells the observers apart: one that forgot itself inside its own
    // handler must stay silent on the second entry, without disturbing the other.
    for (const Kit::Point point : {Kit::Point{10, 10}, {100, 100}, {10, 10}, {100, 100}})
        ui.moveTo(point);
    EXPECT_THAT(takeLog(),
                ElementsAre("stays whenEnter", "once", "stays whenLeave", "stays whenEnter", "stays whenLeave"));

    // The new knob has the same name and place, so silence shows that an observer is bound to the
    // item and not to its name.
    evaluate("k.destroy(); add(new Knob('k', -1), 0, 0, 50, 50)");
    ui.moveTo({10, 10});
    EXPECT_THAT(takeLog(), IsEmpty());
    closeEditor();
    EXPECT_EQ(evaluate("stays.forget(); once.forget()"), "Error: Invalid native object for 'this'");
}

TEST_F(PanelItems, AreDraggedOntoOneAnother) {
    open(R"(var source = add(new Panel('source'), 0, 0, 50, 50);
            source.whenClick = function () { this.startDrag(); };
            var events = 'whenDragEnter whenDragLeave whenItemDropped';
            var a = listen(add(new Panel('a'), 100, 0, 50, 50), 'a', events);
            listen(add(new Knob('b', -1), 200, 0, 50, 50), 'b', events);
            a.acceptDrop = true;)");
    ui.press({10, 10});
    // Two of the points lie in a, which must report a single enter. Without acceptDrop, b hears of
    // no entering but still receives the drop.
    for (const double x : {110, 120, 210})
        ui.moveTo({x, 10});
    ui.release();
    EXPECT_THAT(takeLog(), ElementsAre("a whenDragEnter source", "a whenDragLeave source", "b whenItemDropped source"));

    // Ends both the dragged item and the target in the middle of the drag. The click on b
    // afterwards must not be taken for a drop left over from it.
    evaluate("a.whenDragEnter = function (item) { item.destroy(); this.destroy(); }");
    ui.drag({10, 10}, {110, 10});
    ui.click({210, 10});
    EXPECT_THAT(takeLog(), IsEmpty());
}

TEST_F(PanelItems, RunOneTimerWhileItAnswersTrue) {
    // The second addTimer replaces the first, so 25 time units hold two ticks, at 10 and 20. The
    // third call answers 3 < 3, which is false, and stops the timer.
    open(R"(var p = add(new Panel('p')), ticks = 0;
            p.onTimer = function () { return ++ticks < 3; };
            p.addTimer(1); p.addTimer(10);)");
    time.run(25);
    EXPECT_EQ(evaluate("ticks"), "2");
    time.run(50);
    EXPECT_EQ(evaluate("ticks"), "3");

    // No answer and an exception both stop the timer, and so do removal and destruction, even when
    // the handler then returns true. The destroying body has to come last, since p is gone after
    // it.
    for (const char* body : {"", "throw 1", "this.removeTimer(); return true", "this.destroy(); return true"}) {
        evaluate(std::string("ticks = 0; p.addTimer(10); p.onTimer = function () { ++ticks; ") + body + "}");
        time.run(50);
        EXPECT_EQ(evaluate("ticks"), "1") << body;
    }
}

TEST_F(PanelItems, IdleOnRequest) {
    open("var p = listen(add(new Panel('p')), 'p', 'whenIdle'); p.wantIdle = true;");
    time.run(250);
    evaluate("p.wantIdle = false");
    time.run(250);
    EXPECT_THAT(takeLog(), ElementsAre("p whenIdle", "p whenIdle"));
}

TEST_F(PanelItems, ComeToTheFrontAndGoModal) {
    open(R"(var red = add(new Panel('red')); listen(add(new Panel('green')), 'green', 'whenClick');
            var dialog = new Panel('red'); window.registerView(dialog);)",
         "red.size = 50x50\nred.backgroundColor = #FF0000\ngreen.size = 60x60\ngreen.backgroundColor = #00FF00");
    EXPECT_EQ(ui.pixel(10, 10), kGreen);
    evaluate("red.toFront()");
    EXPECT_EQ(ui.pixel(10, 10), kRed);

    // The dialog is centred in the 400 by 300 window, hence the look at 200, 150. The point 55, 55
    // is on green but outside red, and the modal dialog must keep the click from it. Destroying
    // comes second because the first round still needs the dialog.
    for (const char* ending : {"dialog.clearModal()", "dialog.destroy()"}) {
        evaluate("dialog.setModal()");
        EXPECT_EQ(ui.pixel(200, 150), kRed);
        ui.click({55, 55});
        EXPECT_THAT(takeLog(), IsEmpty());
        evaluate(ending);
        EXPECT_NE(ui.pixel(200, 150), kRed);
        ui.click({55, 55});
        EXPECT_THAT(takeLog(), ElementsAre("green whenClick 55 55")) << ending;
    }
}

TEST_F(PanelItems, ReachTheDesktop) {
    open("var p = add(new Panel('p'));");
    ui.desktop.clipboard = "copied";
    ui.desktop.modifiers = Kit::kControl | Kit::kAlt;
    EXPECT_EQ(evaluate("[p.getClipboardText(), p.isCommandDown, p.isShiftDown, p.isAltDown, new Panel('').isAltDown]"),
              "copied,true,false,true,false");

    // The user's time in the dialog is not the script's, which goes on with the answer.
    GuiTime time;
    // The filter list holds name and extension in pairs, so the unpaired 'odd' is dropped and one
    // filter is left. The dot of '.wav' is gone too, or the answer would be "/a..wav".
    ui.desktop.fileDialog = [&time](const Kit::FileDialog& dialog) {
        EXPECT_EQ(dialog.filters.size(), 1u);
        time.skip(60000);
        return std::vector<std::string>{"/a." + dialog.filters.at(0).extension};
    };
    EXPECT_EQ(evaluate("var chosen = window.showFileSelector('Open', '', 0, ['Waves', '.wav', 'odd'], false);"
                       "for (var i = 0; i < 1e4; i++) {} chosen"),
              "/a.wav");

    Lines opened;
    const auto former = Fendrel::interceptShellOpen([&opened](const std::string& target) {
        opened.push_back(target);
        return 0;
    });
    evaluate("p.openFile('the manual.pdf')");
    // The interceptor refers to the local list of opened targets, so the former one must be back
    // before this test returns.
    Fendrel::interceptShellOpen(former);
    EXPECT_THAT(opened, ElementsAre("the manual.pdf"));
}

TEST_F(PanelItems, LetScriptsChangeFilesWhereTheUserChoseInAFileDialog) {
    open("");
    const TemporaryFolder elsewhere;
    // Answers are used up one per dialog, so the order here must match the order of the
    // showFileSelector calls below, and a further dialog would find the list empty.
    std::vector<std::string> answers{elsewhere.path("songs"), elsewhere.path("take.txt")};
    ui.desktop.fileDialog = [&](const Kit::FileDialog&) {
        std::vector<std::string> chosen{answers.front()};
        answers.erase(answers.begin());
        return chosen;
    };
    // Serializing the path as JSON gives a valid script string, even where the path contains
    // backslashes.
    evaluate("var out = " + mvnjson::value(elsewhere.path()).serialize() +
             "; var there = plugin.createFilesystem(out);");
    // Leave to write comes from the user's choice, so the first save fails. A chosen folder opens
    // the files in it, while a chosen file opens that file alone: the same object can then save
    // take.txt but still not other.txt.
    expectScripts({
        {"there.save('take.txt', 'x')", "false"},
        {"var folder = window.showFileSelector('Where', '', 2, [], false)[0];"
         "plugin.createFilesystem(folder).save('a.txt', 'in the folder')",
         "true"},
        {"window.showFileSelector('Save', '', 1, [], false); there.save('take.txt', 'the file')", "true"},
        {"there.save('other.txt', 'x')", "false"},
    });
    EXPECT_EQ(elsewhere.read("songs/a.txt"), "in the folder");
    EXPECT_EQ(elsewhere.read("take.txt"), "the file");
}

} // namespace
