/*
 * Drives a skinned knob with mouse drags and clicks and reads back its value, its edit reports and
 * its pixels. The fixture writes skin properties, creates the knob from them, and sets 200 steps
 * and a value of 0.3. Drag cases then count pixels as steps, while drawing cases look at points
 * whose angle follows from the value. An angle is 120 + 300 * value degrees, clockwise from the
 * right, so 0.5 points straight up.
 */
#include "gui/widgets/skinned/SkinnedWidgets.h"
#include "tests/gui/widgets/controls/EditLog.h"
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/skin/TestSkin.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Point;

// The middle of a knob of 100 by 100 at (10, 10).
constexpr Point kCentre{60, 60};

class KnobTest : public testing::Test {
protected:
    // The properties go into the skin before the knob is made, so that they are there when it is
    // created by name.
    Kit::Ref<VectorKnob> add(std::string_view properties = {}) {
        skin.add(properties);
        auto knob = ui.add<VectorKnob>("K", &log);
        knob->setNumSteps(200);
        knob->setValue(0.3f);
        return knob;
    }

    // Resets the value first, so that each drag is measured from 0.3.
    float dragFromStart(VectorKnob& knob, Point by, Kit::Buttons modifiers = 0) {
        knob.setValue(0.3f);
        ui.drag(kCentre, kCentre + by, Kit::kLeftButton | modifiers);
        return knob.getValue();
    }

    TestSkin skin{"K.position=10x10\nK.size=100x100\nK.hasHover=false"};
    // Declared before the frame, so that it outlives the knob in it, which is given a pointer to
    // this log.
    EditLog log;
    FrameDriver ui{{120, 120}};
};

TEST_F(KnobTest, TurnsUpToTheRightAndUpward) {
    const auto knob = add();
    // 20 pixels of 200 steps are 0.1. Both axes add up, and Shift makes the movement ten times
    // finer.
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {0, -20}), 0.4f);
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {20, 0}), 0.4f);
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {20, -20}), 0.5f);
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {0, -20}, Kit::kShift), 0.31f);

    knob->setMin(0.1f);
    knob->setMax(0.9f);
    EXPECT_EQ(dragFromStart(*knob, {0, 500}), 0.1f);
    knob->setInvertedDrag(true);
    EXPECT_EQ(dragFromStart(*knob, {0, 500}), 0.9f);
    knob->setNumSteps(0);
    // With no steps there is nothing to divide the distance by, and the drag leaves the value
    // alone.
    EXPECT_EQ(dragFromStart(*knob, {5, 5}), 0.3f);
}

TEST_F(KnobTest, CountsBothAxesOnceItsDirectionIsMet) {
    const auto knob = add("K.dragDirection=1\nK.dragScale=0.5");
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {20, 0}), 0.3f);
    // A purely sideways drag did nothing above. With some upward movement both axes count: (20 +
    // 20) / 200 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(dragFromStart(*knob, {20, -20}), 0.4f);
}

TEST_F(KnobTest, ReportsEachChangeOrOnlyTheLast) {
    const auto knob = add("K.mouseableAreaInset=10x10");
    const auto dragTwice = [&] {
        ui.press(kCentre);
        ui.moveTo({60, 50});
        ui.moveTo({60, 40});
        ui.release();
        return log.take();
    };
    EXPECT_EQ(dragTwice(), "(vv)");
    knob->setNotifyOnEndEditOnly(true);
    // The single value still arrives inside the bracket, before the edit ends.
    EXPECT_EQ(dragTwice(), "(v)");

    knob->setDefaultValue(0.75f);
    // This point is on the knob but within the inset of 10 pixels, so it is ignored. Only the
    // second click resets the value to its default and is logged.
    ui.click({15, 60}, Kit::kLeftButton | Kit::kControl);
    ui.click(kCentre, Kit::kLeftButton | Kit::kControl);
    EXPECT_EQ(log.take(), "(v)");
    EXPECT_EQ(knob->getValueText(), "75");
}

TEST_F(KnobTest, DrawsTheArcOfItsMode) {
    const auto knob = add("K.arcColor=#FF0000\nK.arcLineWidth=8\nK.arcInsetX=10\nK.arcInsetY=10");
    // Which of the points at 135, 180, 225, 270, 315 and 360 degrees the arc covers.
    const auto covered = [&](int mode, float value) {
        knob->setValue(value);
        knob->setKnobMode(mode);
        std::string marks;
        for (const auto& [x, y] : {std::pair{31, 88}, {20, 60}, {31, 31}, {60, 20}, {88, 31}, {100, 60}})
            marks += ui.pixel(x, y) == kRed ? '#' : '.';
        return marks;
    };
    // Bipolar arcs start from the top, 270 degrees. A value of 0.25 reaches back to 120 + 75 = 195
    // and so covers only 225. The pixel at (60, 20) lies just right of the centre line and belongs
    // to the upper half of the range, as the case with value 1 shows.
    EXPECT_EQ(covered(VectorKnob::kBipolar, 0.25f), "..#...");
    EXPECT_EQ(covered(VectorKnob::kBipolar, 0.5f), "......");
    EXPECT_EQ(covered(VectorKnob::kBipolar, 1), "...###");
    EXPECT_EQ(covered(VectorKnob::kDot, 0.2f), ".#....");
    EXPECT_EQ(covered(VectorKnob::kUnipolar, 0.4f), "###...");
}

TEST_F(KnobTest, TurnsTextureAndMarkButNotTheLighting) {
    skin.addBitmap("halves.png", {100, 50}, {kRed, kGreen});
    skin.addBitmap("gleam.png", {100, 10}, {kBlue});
    const auto knob = add("K.textureBitmap=halves.png\nK.textureAlpha=1\nK.lightingBitmap=gleam.png\n"
                          "K.lightingAlpha=1\nK.markColor=#FFFFFF\nK.markWidth=4\nK.markLength=30\n"
                          "K.markLengthCoeff=0.5");
    knob->setValue(0.5f);
    EXPECT_EQ(ui.pixel(30, 90), kRed);
    EXPECT_EQ(ui.pixel(90, 30), kGreen);
    // The gleam is 10 pixels high, and blue at row 15 shows it still lying along the top edge
    // while the texture has turned.
    EXPECT_EQ(ui.pixel(90, 15), kBlue);
    EXPECT_EQ(ui.pixel(60, 35), Kit::kWhite);
    EXPECT_NE(ui.pixel(60, 50), Kit::kWhite);
}

TEST_F(KnobTest, ShowsAFilmstripInPlaceOfTheDisc) {
    skin.addBitmap("strip.png", {100, 100}, {kRed, kGreen, kBlue});
    const auto knob = add("K.backgroundBitmap=strip.png\nK.discBackgroundColor=#FFFFFF");
    // Three frames have two steps between them: 0.3 * 2 = 0.6 is nearest to the second.
    EXPECT_EQ(ui.pixel(60, 60), kGreen);
    knob->setValue(1.5f);
    // A value beyond 1 is limited for choosing the frame, but stays as it was set.
    EXPECT_EQ(ui.pixel(60, 60), kBlue);
    EXPECT_EQ(knob->getValue(), 1.5f);
}

TEST_F(KnobTest, DragsTheEndsOfItsSecondArcByTheirHandles) {
    const auto knob = add("K.secondaryArcLineWidth=2\nK.secondaryArcInsetX=20\nK.secondaryArcInsetY=20\n"
                          "K.secondaryArcHandleStartLength=10\nK.secondaryArcHandleEndLength=10\n"
                          "K.secondaryArcHandleEndColor=#00FF00");
    knob->setSecondaryArcStart(0.2f);
    knob->setSecondaryArcEnd(0.5f);
    // The second arc has a radius of 50 - 20 = 30, and its handle reaches 10 further out. At 270
    // degrees the handle's middle is therefore 35 above the centre.
    EXPECT_EQ(ui.pixel(60, 25), kGreen);

    // The start handle's middle is at (25, 60), at 180 degrees. The press is 9 pixels away and
    // still takes hold of it, and 20 pixels down lower the start by 0.1.
    ui.drag({25, 69}, {25, 89});
    ui.drag({60, 25}, {80, 25});
    EXPECT_FLOAT_EQ(knob->getSecondaryArcStart(), 0.1f);
    EXPECT_FLOAT_EQ(knob->getSecondaryArcEnd(), 0.6f);
    EXPECT_EQ(knob->getValue(), 0.3f);

    knob->setSecondaryArcEnd(0.5f);
    // Without a line the second arc has no handles to grab, so the same drag now turns the knob
    // itself.
    editSkinRecord<ClassLook::knob>("K").secondaryArcLineWidth = 0;
    ui.drag({60, 25}, {80, 25});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);
}

TEST_F(KnobTest, ReachesAHandleFromTenPixelsOfWhereItsSinglePrecisionAngleDrawsIt) {
    const auto knob = add("K.secondaryArcLineWidth=2\nK.secondaryArcInsetX=20\nK.secondaryArcInsetY=20\n"
                          "K.secondaryArcHandleEndLength=10");
    knob->setSecondaryArcEnd(1);
    // The handle's middle, 35 pixels out at 420 degrees, with the angle worked out in float and pi as 3.1415925.
    const float angle = (1.0f * 300 + 120) * 3.1415925f / 180;
    const Point outward{std::cos(double{angle}), std::sin(double{angle})};
    const Point middle = (kCentre + outward * 30 + kCentre + outward * 40) * 0.5;
    // At right angles to the handle, so that moving along it changes the distance from the middle
    // by exactly that amount.
    const Point along{-outward.y, outward.x};

    for (const auto& [distance, grabs] : {std::pair{10 - 1e-6, true}, {10 + 1e-6, false}}) {
        knob->setSecondaryArcEnd(1);
        knob->setValue(0.3f);
        ui.drag(middle + along * distance, middle + along * distance + Point{0, 20});
        // Exactly one of the two must change: the arc's end if the press reached the handle,
        // otherwise the knob's value.
        EXPECT_EQ(knob->getSecondaryArcEnd() != 1, grabs) << distance;
        EXPECT_EQ(knob->getValue() != 0.3f, !grabs) << distance;
    }
}

} // namespace
} // namespace Fendrel
