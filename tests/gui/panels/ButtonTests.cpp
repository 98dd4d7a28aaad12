/*
 * Checks buttons, kick buttons, radio groups and faders through their pixels, the edits sent to
 * the host and the script handlers called. Each test opens an editor from the shared skin, adds
 * views by script, then clicks, automates or evaluates code. Plain buttons step through the frames
 * of a bitmap, while radio buttons also switch off others of their group. Values set by host or
 * script change the picture without edits or handler calls.
 */
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kSkin = R"(
b.backgroundBitmap = two.png
b.hasHover = false
three.backgroundBitmap = three.png
three.backgroundBitmap.hover = hover.png
three.numFrames = 3
three.mouseableAreaInset = 4x2
)";

// Writes the bitmaps before a test opens its editor. The hover strip is one white picture, 60
// pixels high, which covers all three frames of the button that uses it.
struct Buttons : testing::Test, ScriptedEditor {
    Buttons() {
        content.write("ui/two.png", makeFilmstrip({20, 20}, {kRed, kGreen})->toPng());
        content.write("ui/three.png", makeFilmstrip({20, 20}, {kRed, kGreen, kBlue})->toPng());
        content.write("ui/hover.png", makeFilmstrip({20, 60}, {Kit::kWhite})->toPng());
    }

    /// A class of two-frame buttons in the group "g".
    static std::string radioClass(const std::string& name, std::initializer_list<std::string> keys = {}) {
        std::string text = name + ".template = b\n" + name + ".radioGroup = g\n";
        for (const std::string& key : keys)
            text += name + '.' + key + '\n';
        return text;
    }
};

TEST_F(Buttons, CycleThroughTheirFrames) {
    open("var b = listen(add(new Button('three', 1)), 'b', 'whenClick whenSet whenUnset whenChanged');", kSkin);
    EXPECT_EQ(evaluate("[b.width, b.height]"), "20,20");
    ui.click({10, 10});
    // Three frames give steps of one half, so the first click goes from 0 to 0.5.
    EXPECT_THAT(takeLog(), ElementsAre("b whenClick 10 10", "b whenSet", "b whenChanged"));
    EXPECT_THAT(takeEdits(), ElementsAre("begin 1", "1=0.5", "end 1"));
    EXPECT_EQ(ui.pixel(10, 10), Kit::kWhite);
    ui.moveTo({100, 100});
    EXPECT_EQ(ui.pixel(10, 10), kGreen);

    evaluate("delete b.whenClick; b.click(); b.click();");
    // Of the three steps only the one off the first frame calls whenSet. Going on to 1 and going
    // back to 0 both call whenUnset.
    EXPECT_THAT(takeLog(), ElementsAre("b whenUnset", "b whenChanged", "b whenUnset", "b whenChanged"));
    EXPECT_THAT(takeEdits(), ElementsAre("begin 1", "1=1", "end 1", "begin 1", "1=0", "end 1"));

    // The inset takes 4 pixels off each side, so x 3 misses the button although it is within its
    // picture.
    ui.click({3, 10});
    ui.click({10, 10}, Kit::kRightButton);
    ui.moveTo({100, 100});
    // 0.75 * 2 = 1.5 is halfway between the last two frames and goes up to the blue one.
    automate(1, 0.75f);
    EXPECT_EQ(ui.pixel(10, 10), kBlue);
    EXPECT_THAT(takeLog(), IsEmpty());
    EXPECT_THAT(takeEdits(), IsEmpty());
}

TEST_F(Buttons, ShowTheFrameNearestToTheirValue) {
    open("var b = add(new Button('b', -1));", kSkin);
    // The float just below one half is nearer to the first frame, and one half itself goes up.
    for (const auto& [value, frame] : {std::pair{"0.49999997", kRed}, {"0.5", kGreen}, {"0.25", kRed}}) {
        evaluate(std::string("b.value = ") + value);
        EXPECT_EQ(ui.pixel(5, 5), frame) << value;
    }
}

TEST_F(Buttons, AKickLastsAsLongAsThePress) {
    open("listen(add(new KickButton('b', 2)), 'k', 'whenSet whenUnset whenDrag whenRelease whenRightClick');", kSkin);
    ui.press({5, 5});
    EXPECT_EQ(ui.pixel(5, 5), kGreen);
    // Leaving the button while it is held does not end the kick. Only the release brings the value
    // back to 0.
    ui.moveTo({50, 5});
    ui.release();
    EXPECT_EQ(ui.pixel(5, 5), kRed);
    ui.click({5, 5}, Kit::kRightButton);
    EXPECT_THAT(takeEdits(), ElementsAre("begin 2", "2=1", "2=0", "end 2"));
    EXPECT_THAT(takeLog(), ElementsAre("k whenSet", "k whenDrag 50 5", "k whenRelease 50 5", "k whenUnset",
                                       "k whenRightClick 5 5"));
}

TEST_F(Buttons, ABoundGroupSharesOneParameter) {
    std::string skin = kSkin;
    // In a bound group each button stands for radioIndex / (radioSize - 1) of the shared
    // parameter, here 0, 0.5 and 1.
    for (const std::string index : {"0", "1", "2"})
        skin += radioClass('r' + index, {"radioSize = 3", "radioIndex = " + index});
    open(R"([0, 1, 2].forEach(function (i) {
                listen(add(new Button('r' + i, 3), 20 * i, 0), i, 'whenSet whenUnset whenChanged');
            });
            var knobs = [add(new Knob('k', 3), 0, 100), add(new Knob('k', 3), 50, 100)];)",
         skin);
    const auto lights = [this] { return std::vector{ui.pixel(10, 10), ui.pixel(30, 10), ui.pixel(50, 10)}; };
    EXPECT_THAT(lights(), ElementsAre(kGreen, kRed, kRed));

    ui.click({30, 10});
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0.5", "end 3"));
    // All other members are told to unset, even the third, which was off already.
    EXPECT_THAT(takeLog(), ElementsAre("1 whenSet", "0 whenUnset", "2 whenUnset"));
    EXPECT_EQ(evaluate("[knobs[0].value, knobs[1].value]"), "0.5,0.5");
    EXPECT_THAT(lights(), ElementsAre(kRed, kGreen, kRed));

    ui.click({30, 10});
    // A click on the button that is already lit opens and closes a gesture but sets no value and
    // calls no handler.
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "end 3"));
    EXPECT_THAT(takeLog(), IsEmpty());

    // The range is cut into three equal parts, not rounded to the nearest button. 0.7 * 3 = 2.1
    // lights the third one, where rounding 0.7 * 2 = 1.4 would light the second.
    automate(3, 0.7f);
    EXPECT_THAT(lights(), ElementsAre(kRed, kRed, kGreen));
    ui.click({10, 10});
    ui.click({50, 10});
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0", "end 3", "begin 3", "3=1", "end 3"));
    tick();
    EXPECT_THAT(lights(), ElementsAre(kRed, kRed, kGreen));
}

TEST_F(Buttons, APlainGroupUnsetsTheOthersWhateverTheirValue) {
    open(R"(var a = listen(add(new Button('a', 4), 0, 0), 'a', 'whenSet whenUnset');
            var b = listen(add(new Button('b', 5), 20, 0), 'b', 'whenSet whenUnset');)",
         kSkin + radioClass("a") + radioClass("b"));
    // Nearer to the first frame, which the button shows already.
    evaluate("a.value = 0.3");
    ui.click({30, 10});
    EXPECT_EQ(evaluate("[a.value, b.value]"), "0,1");
    // The other button goes from 0.3 to 0 and is told so, although its picture does not change.
    // The host hears nothing about its parameter.
    EXPECT_THAT(takeLog(), ElementsAre("b whenSet", "a whenUnset"));
    EXPECT_THAT(takeEdits(), ElementsAre("begin 5", "5=1", "end 5"));
}

TEST_F(Buttons, AGroupReachesAsFarAsItsDepth) {
    // The window holds left, right, the list and the button uncle, and inner is inside right. All
    // members start at 1, then the four that are clicked later go back to 0. A button searches
    // from its parent, or from radioDepth levels further up, and goes down by the same number of
    // levels.
    open(R"(function member(kind, skin, name, parent) {
                var button = listen(new kind(skin, -1), name, 'whenUnset');
                parent.addView(button);
                button.value = 1;
                return button;
            }
            var left = add(new Panel('p')), right = add(new Panel('p')), inner = new Panel('p');
            var list = add(new ScrollingPanel('s')), row = new Panel('p');
            right.addView(inner);
            list.addView(row);
            var near = member(Button, 'near', 'near', left), far = member(Button, 'far', 'far', left);
            var uncle = member(Button, 'near', 'uncle', window), cousin = member(Button, 'near', 'cousin', right);
            member(Button, 'near', 'too deep', inner);
            member(KickButton, 'near', 'kick', left);
            member(Button, 'b', 'no member', left);
            var lost = member(Button, 'lost', 'lost', left), scrolled = member(Button, 'scrolled', 'scrolled', list);
            near.value = far.value = lost.value = scrolled.value = 0;)",
         kSkin + radioClass("near") + radioClass("far", {"radioDepth = 1"}) + radioClass("lost", {"radioDepth = 99"}) +
             radioClass("scrolled", {"radioDepth = 2"}));
    evaluate("lost.click(); near.click()");
    // A depth of 99 leads past the top of the tree, so the click on lost reaches nobody. Both
    // lines come from near, whose depth of 0 covers its siblings only.
    EXPECT_THAT(takeLog(), ElementsAre("far whenUnset", "lost whenUnset"));
    EXPECT_EQ(evaluate("far.click(); [far.value, near.value, uncle.value, cousin.value]"), "1,0,0,0");
    // Depth 1 starts at the window, so it finds the members in left and right and then uncle. The
    // one in inner is a level too deep, and the kick button and the button without a group are
    // left alone.
    EXPECT_THAT(takeLog(), ElementsAre("near whenUnset", "lost whenUnset", "cousin whenUnset", "uncle whenUnset"));
    EXPECT_EQ(evaluate("scrolled.click(); far.value"), "0");
}

TEST_F(Buttons, MayDestroyThemselvesInAnyHandler) {
    open("", kSkin + radioClass("radio"));
    for (const std::string kind : {"Button('b'", "Button('radio'", "KickButton('b'"})
        for (const std::string handler : {"whenClick", "whenSet"})
            for (const std::string victim : {"this", "panel"}) {
                SCOPED_TRACE(kind + ' ' + handler + ' ' + victim);
                // The parameter still has its value from the round before. Setting the button to 0
                // makes sure that the click turns it on.
                evaluate("var panel = add(new Panel('p'), 0, 0, 50, 50), b = add(new " + kind +
                         ", 1), 0, 0, 20, 20, panel); b.value = 0; b." + handler + " = function () { " + victim +
                         ".destroy(); };");
                ui.click({5, 5});
                EXPECT_THAT(evaluate("b.x"), testing::HasSubstr("Invalid native object for 'this'"));
                const Lines heard = takeEdits();
                // Whether a gesture was begun before the button went away depends on the handler.
                // If it was, it must also be ended.
                EXPECT_EQ(std::ranges::count(heard, "begin 1"), std::ranges::count(heard, "end 1"));
                // The edit is completed even though the button is gone: a kick returns to 0 and
                // the others stay at 1.
                EXPECT_EQ(engine().getParameter(1), kind.starts_with("Kick") ? 0.0f : 1.0f);
            }
}

TEST_F(Buttons, AFaderSnapsToItsStepsAndReportsEachMove) {
    open("var f = listen(add(new Fader('f', 3)), 'f', 'whenChanged whenClick'), gain = add(new Fader('other', 0));",
         "f.position = 0x100\nf.size = 104x20\nf.handleSize = 4x20\nf.numSteps = 5");
    // The handle is 4 wide and leaves 100 pixels of travel, counted from its middle. (27 - 2) /
    // 100 is 0.25, and 0.65 snaps to 0.75, the nearest of the five steps.
    ui.drag({27, 110}, {67, 110});
    EXPECT_THAT(takeEdits(), ElementsAre("begin 3", "3=0.25", "3=0.75", "end 3"));
    automate(3, 0.1f);
    EXPECT_THAT(takeLog(), ElementsAre("f whenChanged 0.25", "f whenChanged 0.75"));
    EXPECT_EQ(evaluate("gain.defaultValue"), "0.5");
}

} // namespace
