/*
 * Exercises text boxes, drop-down menus and parameter displayers in a scripted editor: where their
 * text lands, which background they show, how they are edited in place and how menu entries map to
 * values. Placement is judged by the bounds of the drawn pixels and backgrounds by single pixels,
 * while behaviour is read from the script log, the host edits and evaluated expressions. The
 * shared skin draws no border or background, so the text is the sole ink unless a test adds more.
 */
#include "engine/base/json/Parser.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "gui/panels/text/CustomDropDownMenu.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kSkin = R"(
t.size = 200x30
t.borderColor = none
t.backgroundColor = none
t.foregroundColor = #FFFFFF
t.align = left
)";

struct TextItems : testing::Test, ScriptedEditor {
    // Runs the script first and then measures whatever differs from the black backdrop in the
    // fresh picture. With nothing drawn the result is an empty rectangle.
    Kit::Rect inkAfter(std::string_view script) {
        evaluate(script);
        return getInkBounds(ui.picture(), Kit::kBlack);
    }
};

TEST_F(TextItems, PlaceAndTrimTheirText) {
    // show() destroys the previous box before it adds the next, so the measured ink belongs to one
    // control. Each result is compared with a plain "12.5".
    open(R"(var box = add(new TextBox('t', -1));
            function show(kind, skin, text) {
                box.destroy();
                box = new kind(skin, -1);
                box.text = text;
                add(box);
            })",
         kSkin + "t.text = 12.5\n"
                 "trim.template = t\ntrim.rightTrim = 3\n"
                 "long.template = t\nlong.rightTrim = 10\n"
                 "moved.template = t\nmoved.textPosition = 7x10\nmoved.horizontalPadding = 5\n"
                 "faint.template = t\nfaint.foregroundColor = #FFFFFF01\n"
                 "clear.template = t\nclear.foregroundColor = none");
    const Kit::Rect plain = inkAfter("");
    EXPECT_NEAR(plain.right, std::stod(evaluate("box.getStringWidth('12.5')")), 2);
    EXPECT_EQ(inkAfter("show(TextBox, 'trim', '12.5 dB')"), plain);
    // The three characters to trim take five bytes in UTF-8, so trimming has to count characters:
    // cutting three bytes would leave part of the unit behind.
    EXPECT_EQ(inkAfter("show(TextBox, 'trim', '12.5 \\u00B5\\u00B0')"), plain);
    // A trim of 10 exceeds the four characters and is ignored, whereas below a trim of 3 removes
    // all of "abc".
    EXPECT_EQ(inkAfter("show(TextBox, 'long', '12.5')"), plain);
    // An alpha of 1 out of 255 still draws the text, unlike the colour none further down.
    EXPECT_EQ(inkAfter("show(TextBox, 'faint', '12.5')"), plain);
    // Horizontally the position 7 and the padding 5 add up to 12. Vertically the text moves by 5,
    // half of the 10, as text centred in the height that remains would.
    EXPECT_EQ(inkAfter("show(TextBox, 'moved', '12.5')"), plain.movedBy({12, 5}));
    // The prefix stays out of the trim: cutting three characters from the joined "12.5" would
    // leave just "1".
    EXPECT_EQ(inkAfter("show(DropDown, 'trim', '.5'); box.prefix = '12'"), plain);
    EXPECT_TRUE(inkAfter("show(TextBox, 'trim', 'abc')").isEmpty());
    EXPECT_TRUE(inkAfter("show(TextBox, 'clear', 'abc')").isEmpty());
}

TEST_F(TextItems, ShowTheirValueAsAVariantOrAFrame) {
    content.write("ui/strip.png", makeFilmstrip({200, 30}, {kRed, kRed, kGreen, kRed, kRed})->toPng());
    // The boxes at 50, 100 and 150 all have the value 1, but just the text box of the class lit
    // turns green. The drop-down of that class ignores useSelectedVariant, and t does not set it.
    open(R"(add(new TextBox('strip', 1));
            var box = add(new TextBox('lit', -1), 0, 50);
            box.value = add(new DropDown('lit', -1), 0, 100).value = add(new TextBox('t', -1), 0, 150).value = 1;)",
         kSkin + "t.backgroundColor.selected = #00FF00\nt.backgroundColor.selected.hover = #0000FF\n"
                 "t.backgroundColor.mine = #FF0000\n"
                 "lit.template = t\nlit.useSelectedVariant = true\n"
                 "strip.template = t\nstrip.backgroundBitmap = strip.png\nstrip.numFrames = 5");
    // Five frames give 0.375 * 4 = 1.5, which goes up to frame 2, the one green frame. Splitting
    // the range into five equal parts would give frame 1.
    automate(1, 0.375f);
    EXPECT_THAT((std::vector{ui.pixel(5, 5), ui.pixel(5, 55), ui.pixel(5, 105), ui.pixel(5, 155)}),
                ElementsAre(kGreen, kGreen, Kit::kBlack, Kit::kBlack));
    ui.moveTo({5, 55});
    EXPECT_EQ(ui.pixel(5, 55), kBlue);
    // A variant named by the script wins over the selected look, even with the mouse still over
    // the box.
    evaluate("box.variant = 'mine'");
    EXPECT_EQ(ui.pixel(5, 55), kRed);
}

TEST_F(TextItems, PickTheFrameNearestToTheirValue) {
    content.write("ui/pair.png", makeFilmstrip({200, 30}, {kRed, kGreen})->toPng());
    open("var box = add(new TextBox('pair', -1));", kSkin + "pair.template = t\npair.backgroundBitmap = pair.png\n"
                                                            "pair.numFrames = 2");
    // The float just below one half is nearer to the first frame, and one half goes up.
    for (const auto& [value, frame] : {std::pair{"0.49999997", kRed}, {"0.5", kGreen}, {"0.25", kRed}}) {
        // In single precision 0.49999997 + 0.5 rounds to 1.0, so rounding by adding one half and
        // cutting off would wrongly pick the second frame. The value is inserted as text so that
        // the script parses it.
        evaluate(std::string("box.value = ") + value);
        EXPECT_EQ(ui.pixel(5, 5), frame) << value;
    }
}

TEST_F(TextItems, AreEditedInPlaceWhenTheScriptAsks) {
    open(R"(var box = listen(add(new TextBox('t', -1), 10, 10), 'box', 'whenClick whenDrag whenRelease');
            box.whenKeyPressed = function () { log(this.text); this.text = this.text.toUpperCase(); };
            box.whenTextEntered = function () { log('entered', this.text); };
            box.whenDoubleClick = function () { this.editText(); };)",
         kSkin + "t.editorBackgroundColor = #0000FF");
    // Outside of editing, a mouse gesture reports its three steps and typed keys have no effect.
    ui.drag({20, 20}, {30, 20});
    ui.type("x");
    EXPECT_THAT(takeLog(), ElementsAre("box whenClick 20 20", "box whenDrag 30 20", "box whenRelease 30 20"));

    ui.doubleClick({20, 20});
    // Discards the mouse lines of the double click, so the next check sees editing alone.
    takeLog();
    EXPECT_EQ(ui.pixel(150, 20), kBlue);
    // The handler runs after the character is in the text and may replace it: "a" becomes "A", the
    // next key makes "Ab", which becomes "AB", and Return enters that.
    ui.type("ab");
    ui.key(Kit::Key::Return);
    EXPECT_THAT(takeLog(), ElementsAre("a", "Ab", "entered AB"));
    EXPECT_EQ(ui.pixel(150, 20), Kit::kBlack);

    // Typing replaces the old text, hence "c" and not "ABc". Escape brings "AB" back and calls
    // whenKeyPressed once more, but not whenTextEntered.
    evaluate("box.editText()");
    ui.type("c");
    ui.key(Kit::Key::Escape);
    EXPECT_THAT(takeLog(), ElementsAre("c", "AB"));
}

TEST_F(TextItems, MayDestroyThemselvesInAnyHandler) {
    open("", kSkin);
    for (const std::string handler :
         {"whenShowing", "onMenuClosed", "whenChanged", "whenRightClick", "whenKeyPressed", "whenTextEntered"}) {
        SCOPED_TRACE(handler);
        evaluate("var d = add(new DropDown('t', 1)); d.addEntry('a', 1); d.menuButton = 2; d.editButton = 8; d." +
                 handler + " = function () { this.destroy(); };");
        // The menu choice is set up before the click that opens the menu. The second round repeats
        // the input after a handler may already have destroyed the control.
        for (int round = 0; round < 2; ++round) {
            ui.chooseInMenu({0});
            ui.click({5, 5});
        }
        ui.click({5, 5}, Kit::kRightButton);
        ui.type("x");
        ui.key(Kit::Key::Return);
        // The error text proves that the handler ran and the control is gone. The focus check then
        // makes sure that no text editor outlives its control.
        EXPECT_THAT(evaluate("d.text"), testing::HasSubstr("Invalid native object for 'this'"));
        EXPECT_EQ(ui.frame().getFocusView(), nullptr);
    }
}

TEST_F(TextItems, ADisplayerFollowsItsParameter) {
    open(R"(var gain = add(new ParameterDisplayer('t', 0)), raw = add(new ParameterDisplayer('raw', 0));
            raw.whenChanged = function (value) { log(value, this.text); };)",
         kSkin + "raw.showRawValue = true");
    // The raw displayer shows its value times 100, so the parameter's 0.5 reads "50".
    EXPECT_EQ(evaluate("raw.text"), "50");
    // The skin is read after the value that joining the UI sets, so that value is shown as the parameter's text.
    EXPECT_EQ(
        evaluate("var late = add(new ParameterDisplayer('raw', 0)); [late.text === gain.text, late.showRawValue]"),
        "true,true");
    const std::string before = evaluate("gain.text");
    takeLog();
    automate(0, 1.0f);
    EXPECT_NE(evaluate("gain.text"), before);
    EXPECT_EQ(evaluate("gain.text"), engine().getParameterDisplayText(0));
    // Setting the same value twice notifies once, and -12.5 is shown as -12. NaN is set with
    // notifications off, so it leaves no line.
    evaluate("raw.value = -0.125; raw.value = -0.125; raw.wantChangesNotifications = false; raw.value = NaN;");
    EXPECT_THAT(takeLog(), ElementsAre("1 100", "-0.125 -12"));

    // Each call sets a value one higher and so calls itself again. A result above 3 needs at least
    // two nested calls, 2 to 3 to 4, and that the evaluation returns at all shows that the
    // recursion is stopped.
    evaluate("gain.whenChanged = function (value) { this.value = value + 1; }; gain.value = 2;");
    EXPECT_EQ(evaluate("gain.value > 3"), "true") << "endless recursion ends as a script error";
}

TEST_F(TextItems, ADropDownKeepsEntriesWithValues) {
    open("var d = add(new DropDown('t', -1));", kSkin);
    // The rows build on each other. Entries without a label are dropped. A value selects the
    // nearest entry: 0.7 gives Low at 0.5, and 0.25, equally far from 0 and 0.5, gives the earlier
    // Off. Setting current leaves value alone, and an index out of range is kept while the text
    // stays and currentValue reads 0. The length 7 shows that getEntry returns "\x01* High" with
    // its three marker characters, which text leaves out.
    expectScripts({
        {"[d.current, d.currentValue, d.numItemsPerColumn, d.menuButton, d.editButton]", "-1,0,16,-1,0"},
        {"d.addEntry('', 0.6); d.value = 0.6; [d.numEntries, d.current]", "0,-1"},
        {"d.addEntry('Off', 0); d.addEntry('Low', 0.5); d.addEntry('', 9); d.addEntry('\\x01* High', 1); d.numEntries",
         "3"},
        {"d.value = 0.7; [d.current, d.text, d.currentValue]", "1,Low,0.5"},
        {"d.value = 0.25; [d.current, d.text]", "0,Off"},
        {"d.current = 2; [d.text, d.value, d.getEntry(2).length]", "High,0.25,7"},
        {"d.current = 7; [d.current, d.text, d.currentValue, d.getEntry(7), d.getEntry(-1)]", "7,High,0,,"},
        {"d.clearEntries(); d.addEntry('New', 0.75); d.value = NaN; [d.numEntries, d.currentValue]", "1,0.75"},
    });
}

TEST_F(TextItems, ADropDownWritesTheChosenEntry) {
    open(R"(var d = listen(add(new DropDown('t', 2)), 'd', 'whenShowing onMenuClosed whenChanged whenRightClick');
            d.separators = '/';
            d.addEntry('Off', 0); d.addEntry('On/Low', 0.5); d.addEntry('On/Also low', 0.5);)",
         kSkin);
    ui.chooseInMenu({1, 1});
    ui.click({5, 5});
    EXPECT_THAT(takeLog(), ElementsAre("d whenShowing", "d whenChanged 0.5"));
    EXPECT_THAT(takeEdits(), ElementsAre("2=0.5"));
    // Both items of the submenu have the value 0.5, so looking the entry up by value would give
    // index 1. The chosen index has to be kept.
    EXPECT_EQ(evaluate("[d.current, d.text]"), "2,On/Also low");

    ui.chooseInMenu({1, 1});
    ui.click({5, 5}, Kit::kRightButton);
    EXPECT_THAT(takeLog(), ElementsAre("d whenShowing", "d onMenuClosed"));
    ui.click({5, 5});
    EXPECT_THAT(takeLog(), ElementsAre("d whenShowing"));

    // The entries vanish while the menu is open, so the choice that comes back refers to nothing.
    // It must change no value and write no edit.
    ui.inMenu([this] { evaluate("d.clearEntries()"); });
    ui.chooseInMenu({0});
    ui.click({5, 5});
    EXPECT_THAT(takeLog(), ElementsAre("d whenShowing"));
    EXPECT_THAT(takeEdits(), IsEmpty());

    evaluate("d.menuButton = 2; d.editButton = 8;");
    ui.click({5, 5}, Kit::kMiddleButton);
    ui.click({5, 5}, Kit::kRightButton);
    ui.type("mine");
    EXPECT_THAT(takeLog(), ElementsAre("d onMenuClosed", "d whenRightClick 5 5"));
    // The typed text is readable at once, before Return is pressed.
    EXPECT_EQ(evaluate("d.text"), "mine");
}

TEST_F(TextItems, ADropDownShowsNoFlagMarker) {
    open("var d = add(new DropDown('t', 2)); d.addEntry('Off', 0); d.addEntry('\\x01* Loud', 1);", kSkin);
    // The marker must be left out on both routes to an entry: a choice in the menu, and a value
    // set by the script.
    ui.chooseInMenu({1});
    ui.click({5, 5});
    EXPECT_EQ(evaluate("[d.current, d.text]"), "1,Loud");
    EXPECT_EQ(evaluate("d.value = 0; d.value = 1; d.text"), "Loud");
}

TEST_F(TextItems, ADropDownTakesEntriesFromItsDescription) {
    open("", kSkin);
    // The parameter is set before the control exists, so the new menu has to pick the present
    // value up: 0.9 is nearest to High at 1.
    automate(2, 0.9f);
    Fendrel::PanelItemFactory::instance().add(
        "menu", []() -> Kit::Ref<Kit::View> { return Kit::make<Fendrel::CustomDropDownMenu>(); });
    // The label 7 is no text and is dropped together with its value 3, so High keeps 1; if the
    // values slid along, High would get 3 and 0.9 would select Low. Off has no value in the list
    // and gets 0.
    Fendrel::addDescribedItem(mvnjson::parseOrNull(R"({"type": "menu", "class": "t", "parameter": 2,
                                                       "labels": ["Low", 7, "High", "Off"], "values": [0.5, 3, 1]})"),
                              window());
    expectScripts({
        {"var d = window.getControls('t')[0]; [d.numEntries, d.text]", "3,High"},
        {"d.current = 2; [d.text, d.currentValue]", "Off,0"},
    });
}

} // namespace
