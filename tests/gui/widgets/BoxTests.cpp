/*
 * Tests widget base classes below the script layer: a box that shows frames of a bitmap, a box
 * that draws a shape with a border, and the tracker that tells views about a drag passing over
 * them. Small subclasses supply the overrides these need and expose their state, and a frame
 * driver paints them and moves the mouse. Results are mostly read as pixels; the drag test reads a
 * log in which every callback leaves a short mark.
 */
#include "gui/widgets/AbstractBitmapBox.h"
#include "gui/widgets/AbstractVectorBox.h"
#include "gui/widgets/DropTargetTracker.h"
#include "tests/support/kit/FrameDriver.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::kBlack;
using Kit::kWhite;
using Kit::Rect;

struct StripBox : AbstractBitmapBox {
    explicit StripBox(const std::vector<Kit::Color>& frames, double height = 10)
        : AbstractBitmapBox(Rect::at({5, 5}, {10, height})), strip(makeFilmstrip({10, 10}, frames)) {
        // Has to run here: while the base class is being constructed the strip does not exist yet
        // and getBitmap would not reach this override.
        updateFrameCount();
    }
    const Kit::Bitmap* getBitmap() const override { return strip.get(); }
    bool blendFrames() const override { return blends; }
    bool hitTestOpaqueOnly() const override { return true; }

    std::unique_ptr<Kit::Bitmap> strip;
    bool blends = false;
};

TEST(BitmapBox, FrameAndValueFollowEachOther) {
    FrameDriver ui({20, 20});
    const auto box = ui.add<StripBox>(std::vector{kRed, kGreen, kBlue, kWhite});
    EXPECT_EQ(ui.pixel(8, 8), kRed);
    // With four frames, 0.5 * 3 = 1.5 goes up to frame 2, blue. Frames out of range are clamped,
    // so 7 gives the last frame with value 1, and -2 the first with value 0.
    box->setValue(0.5f);
    EXPECT_EQ(ui.pixel(8, 8), kBlue);
    box->setFrame(7);
    EXPECT_EQ(ui.pixel(8, 8), kWhite);
    EXPECT_EQ(box->getValue(), 1.0f);
    box->setFrame(-2);
    EXPECT_EQ(box->getValue(), 0.0f);
}

TEST(BitmapBox, BlendsTheNextFrameIn) {
    FrameDriver ui({20, 20});
    const auto box = ui.add<StripBox>(std::vector{kWhite, kWhite, kRed, kBlue, kGreen});
    box->blends = true;
    // 0.6 * 4 = 2.4 lies between frame 2, red, and frame 3, blue. Mixing 60 and 40 percent gives
    // 255 * 0.6 = 153 red and 255 * 0.4 = 102 blue. The value 1 has no following frame and shows
    // the last one unmixed.
    box->setValue(0.6f);
    EXPECT_THAT(ui.pixel(8, 8), isNear({153, 0, 102}));
    box->setValue(1);
    EXPECT_EQ(ui.pixel(8, 8), kGreen);
}

TEST(BitmapBox, WithFewerThanTwoFramesShowsTheFirst) {
    // A box 14 high is taller than the strip of 10, so not even one whole frame fits. Both heights
    // must stay on frame 0, and setFrame must leave the value at 0.5, since there is no range to
    // derive it from.
    for (const double height : {10, 14}) {
        FrameDriver ui({20, 20});
        const auto box = ui.add<StripBox>(std::vector{kRed}, height);
        box->blends = true;
        box->setValue(0.5f);
        box->setFrame(3);
        EXPECT_EQ(box->getCurrentFrame(), 0);
        EXPECT_EQ(box->getValue(), 0.5f);
        EXPECT_EQ(ui.pixel(5, 5), kRed);
    }
}

TEST(BitmapBox, TheMousePassesThroughClearPixels) {
    const auto box = Kit::make<StripBox>(std::vector{kRed}, 14);
    // Clears column 1 of row 2, which lies at (6, 7) because the box starts at (5, 5). The point
    // (7, 17) is inside the box but below the 10-pixel strip and counts as clear too.
    box->strip->row(2)[1] = 0;
    EXPECT_TRUE(box->hitTest({7, 7}));
    EXPECT_FALSE(box->hitTest({6, 7}));
    EXPECT_FALSE(box->hitTest({7, 17}));
}

struct ShapeBox : AbstractVectorBox {
    explicit ShapeBox(const IProperties& plainLook) : AbstractVectorBox({10, 10, 50, 50}), plain(plainLook) {}
    // The variant is compared by address, and the pointers returned refer to members of this box,
    // so they are valid as long as it is.
    const IProperties* getPropertiesFor(Variant variant) const override {
        return variant == VARIANT_HOVER ? &hover : &plain;
    }

    IProperties plain;
    IProperties hover{.backgroundColor = kGreen};
};

TEST(VectorBox, DrawsItsShapeAndSides) {
    struct Case {
        int radius = 0;
        int sides = 0;
        Kit::Color corner, top, left, nearCorner;
    };
    // The third row asks for a top border alone and still expects red on the left: a rounded shape
    // draws its border all the way round. A radius of -1 makes the box a circle, which leaves the
    // corner region black.
    const Case cases[] = {
        {0, kAllSides, kRed, kRed, kRed, kBlue},
        {0, kTopSide | kBottomSide, kRed, kRed, kBlue, kBlue},
        {10, kTopSide, kBlack, kRed, kRed, kBlue},
        {-1, kAllSides, kBlack, kRed, kRed, kBlack},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.radius);
        FrameDriver ui({60, 60});
        ui.add<ShapeBox>(AbstractVectorBox::IProperties{.borderWidth = 4,
                                                        .borderColor = kRed,
                                                        .backgroundColor = kBlue,
                                                        .radius = each.radius,
                                                        .borderSides = each.sides});
        EXPECT_EQ(ui.pixel(10, 10), each.corner);
        // The tolerance allows for softened edges of the rounded shapes.
        EXPECT_THAT(ui.pixel(30, 11), isNear(each.top, 40));
        EXPECT_THAT(ui.pixel(11, 30), isNear(each.left, 40));
        // The circle is probed nearer to the corner, where it is clearly outside; (15, 15) would
        // be close to its edge.
        EXPECT_EQ(each.radius < 0 ? ui.pixel(13, 13) : ui.pixel(15, 15), each.nearCorner);
        EXPECT_EQ(ui.pixel(30, 30), kBlue);
    }
}

TEST(VectorBox, ShowsItsHoverLookOnlyWhileHoverIsEnabled) {
    FrameDriver ui({60, 60});
    const auto box = ui.add<ShapeBox>(AbstractVectorBox::IProperties{.backgroundColor = kBlue});
    EXPECT_EQ(ui.pixel(30, 30), kBlue);
    ui.moveTo({30, 30});
    EXPECT_EQ(ui.pixel(30, 30), kGreen);
    ui.moveTo({2, 2});
    EXPECT_EQ(ui.pixel(30, 30), kBlue);
    box->setHoverEnabled(false);
    ui.moveTo({30, 30});
    // With hover disabled, entering the box must not even cause a repaint.
    EXPECT_TRUE(ui.paint().empty());
}

struct DropZone : Kit::Container, IDropable {
    DropZone(const Rect& rect, std::string zoneName, std::string& sharedLog)
        : Container(rect), name(std::move(zoneName)), log(sharedLog) {}
    bool acceptsDrop() const override { return accepts; }
    void onDragEnter(const Kit::DataPackage&, Kit::Point) override { log += name + "+ "; }
    void onDragMove(const Kit::DataPackage&, Kit::Point) override { log += name + "~ "; }
    void onDragLeave(const Kit::DataPackage&, Kit::Point) override { log += name + "- "; }
    bool onDrop(const Kit::DataPackage&, Kit::Point) override {
        log += name + "! ";
        return accepts;
    }

    std::string name;
    std::string& log;
    // Answers both acceptsDrop and onDrop, so a zone that refuses to be a target also declines the
    // drop itself.
    bool accepts = true;
};

TEST(DropTargetTracker, TellsTargetsAndForgetsOneThatIsDestroyed) {
    std::string log;
    FrameDriver ui({100, 20});
    const auto source = ui.add<DropZone>(Rect{0, 0, 20, 20}, "source", log);
    const auto outer = ui.add<DropZone>(Rect{20, 0, 40, 20}, "a", log);
    const auto inner = Kit::make<DropZone>(Rect{0, 0, 10, 20}, "inner", log);
    // The inner zone covers the left half of "a" and refuses, so a drag over it has to be passed
    // on to its parent.
    inner->accepts = false;
    outer->addView(inner);
    Kit::View& doomed = *ui.add<DropZone>(Rect{40, 0, 60, 20}, "b", log);

    DropTargetTracker tracker;
    const Kit::DataPackage package;
    // The source is no target of its own drag, so 5 logs nothing. 25 is over the refusing inner
    // zone and enters a, 35 moves within a, 45 goes from a to b, 80 is over no zone and leaves b,
    // and the last step enters b again.
    for (const double x : {5, 25, 35, 45, 80, 45})
        tracker.onDragMove(*source, {x, 5}, package);
    EXPECT_EQ(std::exchange(log, {}), "a+ a~ a- b+ b- b+ ");

    // The current target is removed in the middle of the drag. The tracker has to forget it: the
    // next move enters a without a leave mark for b.
    ui.frame().removeView(doomed);
    tracker.onDragMove(*source, {25, 5}, package);
    // The drop is offered to the innermost zone first, although it refused to be a target, and
    // goes to its parent when declined. Afterwards the target is cleared without a leave call.
    tracker.onDrop(*source, {25, 5}, package);
    EXPECT_EQ(log, "a+ inner! a! ");
    EXPECT_EQ(tracker.getDropTarget(), nullptr);
}

} // namespace
} // namespace Fendrel
