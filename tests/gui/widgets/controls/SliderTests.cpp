/*
 * Exercises Slider from its geometry through mouse input to the pixels drawn. Most tests build on
 * the Flat or Upright template, add keys for a class S, then drive the slider through a
 * FrameDriver and read its value, the edit log or the picture. The handle travels 94 pixels (104
 * less its own 10), whereas the mouse range is 100 pixels, so a handle position and a pointer
 * position for the same value differ slightly.
 */
#include "gui/widgets/skinned/SkinnedWidgets.h"
#include "tests/gui/widgets/controls/EditLog.h"
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/skin/TestSkin.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Rect;

/// The mouse covers 0..1 from x = 12 to 112, and on the upright slider from y = 112 to 12.
constexpr std::string_view kSkin = R"(
Flat.position=10x10
Flat.size=104x20
Flat.handleSize=10x16
Upright.position=10x10
Upright.size=20x104
Upright.handleSize=16x10
Upright.isHorizontal=false
)";

class SliderTest : public testing::Test {
protected:
    // The keys go into the skin first, because the slider is created from class S straight
    // afterwards.
    Kit::Ref<Slider> add(std::string_view properties) {
        skin.add(properties);
        return ui.add<Slider>("S", &log);
    }

    // Declared first and therefore destroyed last, after the frame and the widgets in it.
    TestSkin skin{kSkin};
    EditLog log;
    FrameDriver ui{{130, 130}};
};

TEST_F(SliderTest, LaysOutTrackBarAndHandle) {
    const struct {
        const char* base;
        std::vector<const char*> keys;
        float value;
        Rect track, bar, handle;
    } cases[] = {
        {"Flat", {}, 1, {10, 18, 114, 22}, {10, 18, 109, 22}, {104, 12, 114, 28}},
        {"Flat", {"isReversed=true"}, 0.75f, {10, 18, 114, 22}, {34, 18, 109, 22}, {33, 12, 43, 28}},
        {"Flat", {"bipolar=true"}, 0.25f, {15, 18, 109, 22}, {38, 18, 62, 22}, {33, 12, 43, 28}},
        {"Flat", {"bipolar=true"}, 0.5f, {15, 18, 109, 22}, {62, 18, 62, 22}, {57, 12, 67, 28}},
        {"Flat", {"stripOffset=2", "stripInset=3"}, 0, {13, 12, 111, 15}, {13, 12, 13, 15}, {10, 12, 20, 28}},
        {"Upright", {}, 0.25f, {18, 10, 22, 114}, {18, 90, 22, 114}, {12, 81, 28, 91}},
        {"Upright", {"stripOffset=2", "bipolar=true"}, 1, {12, 15, 15, 109}, {12, 15, 15, 62}, {12, 10, 28, 20}},
    };
    std::string name = "S";
    for (const auto& each : cases) {
        // One more plus sign gives each case a class of its own, so keys from earlier cases cannot
        // leak in.
        name += '+';
        SCOPED_TRACE(name);
        skin.add(name + ".template=" + each.base);
        for (const char* key : each.keys)
            skin.add(name + '.' + key);
        const auto slider = Kit::make<Slider>(name);
        slider->setValue(each.value);
        const Slider::Layout layout = slider->layoutSlider();
        EXPECT_EQ(layout.track, each.track);
        EXPECT_EQ(layout.valueBar, each.bar);
        EXPECT_EQ(layout.handle, each.handle);
    }
}

TEST_F(SliderTest, JumpsToThePointerInsideOneBracket) {
    const auto slider = add("S.template=Flat");
    ui.press({32, 20});
    // (32 - 12) / 100 = 0.2. The later move to x = 500 is far past the end and is held at 1.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    ui.moveTo({500, 90});
    ui.release();
    EXPECT_EQ(slider->getValue(), 1);
    // One bracket encloses the two value changes, v, and the release adds no third.
    EXPECT_EQ(log.take(), "(vv)");

    // y = 11 is inside the slider but above the handle's band of 12 to 28, so not even an empty
    // bracket is opened.
    ui.click({50, 11});
    ui.click({50, 20}, Kit::kRightButton);
    EXPECT_EQ(log.take(), "");

    slider->setValue(0.2f);
    ui.click({92, 20}, Kit::kLeftButton | Kit::kShift);
    // With Shift the value goes a tenth of the way to the pointer: 0.2 + (0.8 - 0.2) / 10.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.26f);

    log.take();
    slider->setDefaultValue(0.7f);
    ui.press({50, 20}, Kit::kLeftButton | Kit::kControl);
    // Control goes to 0, not to the default of 0.7 set just before, and the bracket is closed
    // without waiting for the release.
    EXPECT_EQ(slider->getValue(), 0);
    EXPECT_EQ(log.take(), "(v)");
}

TEST_F(SliderTest, SnapsToStepsWhateverTheShiftKey) {
    const auto slider = add("S.template=Upright\nS.numSteps=5");
    ui.click({20, 52});
    // Five steps leave 0, 0.25, 0.5, 0.75 and 1. The pointer at (112 - 52) / 100 = 0.6 snaps to
    // 0.5, and y = 47 gives 0.65, which snaps to 0.75.
    EXPECT_EQ(slider->getValue(), 0.5f);
    ui.click({20, 47}, Kit::kLeftButton | Kit::kShift);
    EXPECT_EQ(slider->getValue(), 0.75f);
    // A single step switches snapping off, so 0.6 is kept.
    slider->setNumSteps(1);
    ui.click({20, 52});
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
}

TEST_F(SliderTest, KeepsItsValueWithoutRoomToDrag) {
    // A range 4 wide cannot hold a handle 10 wide, so there is no travel to turn into a value; the
    // click still opens and closes its bracket.
    const auto slider = add("S.template=Flat\nS.handleRange.size=4x20");
    slider->setValue(0.5f);
    ui.click({11, 20});
    EXPECT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(log.take(), "()");
}

TEST_F(SliderTest, DrawsItsPartsInOrderAndFollowsTheHover) {
    const auto slider = add("S.template=Flat\nS.borderColor=#FF0000\nS.backgroundColor=#000000\nS.fillColor=#00FF00\n"
                            "S.handleBorderColor=#FFFFFF\nS.handleBackgroundColor=#0000FF");
    slider->setValue(0.5f);
    EXPECT_EQ(ui.pixel(10, 10), kRed);
    EXPECT_EQ(ui.pixel(100, 20), Kit::kBlack);
    EXPECT_EQ(ui.pixel(30, 20), kGreen);
    EXPECT_EQ(ui.pixel(57, 20), Kit::kWhite);
    EXPECT_EQ(ui.pixel(58, 20), kBlue);

    ui.moveTo({30, 20});
    // The hover look does not inherit fillColor, so the background shows through, but the handle
    // keeps its colour.
    EXPECT_EQ(ui.pixel(30, 20), Kit::kBlack);
    EXPECT_EQ(ui.pixel(58, 20), kBlue);
}

TEST_F(SliderTest, UncoversAnUprightFillBitmapFromTheBottom) {
    skin.addBitmap("fill.png", {4, 52}, {kRed, kGreen});
    skin.addBitmap("shadow.png", {18, 14}, {kBlue});
    const auto slider = add("S.template=Upright\nS.fillBitmap=fill.png\nS.handleBitmapShadow=shadow.png");
    slider->setValue(0.75f);
    // The strip is as tall as the track, 104, and stays fixed to it: its green half starts at 10 +
    // 52 = 62, whatever the value uncovers.
    EXPECT_EQ(ui.pixel(19, 62), kGreen);
    EXPECT_EQ(ui.pixel(19, 61), kRed);
    // The shadow is centred on the handle at 12,34: 1 wider on each side and 2 taller, it starts
    // at 11,32.
    EXPECT_EQ(ui.pixel(11, 32), kBlue);
    EXPECT_EQ(countPixels(ui.picture(), kBlue), 18 * 14);
}

} // namespace
} // namespace Fendrel
