/*
 * Checks the layout strategies and the two container classes by reading child bounds or drawn
 * pixels back against exact numbers. Strategy cases add views to a container, which places them
 * during addView, so the bounds can be read straight away. The Panels cases share a fixture that
 * holds one 40 by 40 panel at (10, 10) in a drawn frame, and they change its look between pixel
 * reads. The last case asks a scrolling container for its scrollbars' wheel steps.
 */
#include "gui/widgets/layout/ConstraintLayoutStrategy.h"
#include "gui/widgets/layout/GridLayoutStrategy.h"
#include "gui/widgets/layout/IScrollingContainer.h"
#include "gui/widgets/layout/OverlayedContainer.h"
#include "gui/widgets/layout/StrategyContainer.h"
#include "tests/support/kit/FrameDriver.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::kBlack;
using Kit::kWhite;
using Kit::Point;
using Kit::Rect;
using Kind = ConstraintLayoutStrategy::Kind;
using Grid = StrategyContainer<GridLayoutStrategy, Kit::Container>;
using Tied = StrategyContainer<ConstraintLayoutStrategy, Kit::Container>;

// The returned reference keeps the view alive even after the container lets go of it. Its bounds
// may already differ from the ones passed in, because a strategy can move it during addView.
Kit::Ref<Kit::View> addTo(Kit::Container& container, const Rect& bounds) {
    auto view = Kit::make<Kit::View>(bounds);
    container.addView(view);
    return view;
}

TEST(GridLayout, CentresViewsInCellAfterCell) {
    // With no setGrid call the 200 by 100 area has columns of 100 and rows of 50. The first view,
    // 20 wide, starts at 50 - 10 = 40 and 25 - 10 = 15. The fifth goes to a third row below the
    // container's bottom edge. The grid's own origin of 7 does not enter, as child bounds are
    // relative to it.
    const auto grid = Kit::make<Grid>(Rect{7, 7, 207, 107});
    for (const Point place : {Point{40, 15}, {140, 15}, {40, 65}, {140, 65}, {40, 115}})
        EXPECT_EQ(addTo(*grid, {0, 0, 20, 20})->getBounds(), Rect::at(place, {20, 20}));
    grid->getStrategy().setEnabled(false);
    EXPECT_EQ(addTo(*grid, {1, 2, 3, 4})->getBounds(), (Rect{1, 2, 3, 4}));
}

TEST(GridLayout, SpacingAndPaddingNarrowTheCells) {
    const auto grid = Kit::make<Grid>(Rect{0, 0, 101, 40});
    GridLayoutStrategy& strategy = grid->getStrategy();
    strategy.setSpacing({5, 0});
    strategy.setGrid(3, 1);
    strategy.setPadding(1, 2, 3, 4);
    // The numbers fit a spacing of 5 on both sides of each column, the outer ones included: (101 -
    // 1 - 3 - 4 * 5) / 3 = 25.67 wide, so this column runs from 36.67 to 62.33, cut to whole
    // pixels. The height is 40 - 2 - 4 = 34.
    EXPECT_EQ(strategy.getCellRect(1, 0), (Rect{36, 2, 62, 36}));
    // Leaves the first cell empty, so that the next view lands in the cell measured above.
    strategy.skipCell();
    EXPECT_EQ(addTo(*grid, {0, 0, 5, 4})->getBounds(), (Rect{47, 17, 52, 21}));
}

TEST(ConstraintLayout, EachKindPlacesItsTarget) {
    // Spacing (2, 3) counts only for the four kinds that put the target beside the other view:
    // RightOf gives 150 + 2 + 4 = 156, LeftOf ends at 100 - 2 + 4 = 102. AlignRight and
    // AlignBottom take the offset of 4 inwards, and Centre ignores it. The later kinds move one
    // edge and leave the opposite one, so left may end up beyond right, as in LeftToRight.
    const std::pair<Kind, Rect> cases[] = {
        {Kind::RightOf, {156, 20, 176, 50}},     {Kind::Below, {10, 267, 30, 297}},
        {Kind::LeftOf, {82, 20, 102, 50}},       {Kind::Above, {10, 171, 30, 201}},
        {Kind::AlignLeft, {104, 20, 124, 50}},   {Kind::AlignRight, {126, 20, 146, 50}},
        {Kind::AlignTop, {10, 204, 30, 234}},    {Kind::AlignBottom, {10, 226, 30, 256}},
        {Kind::Centre, {115, 215, 135, 245}},    {Kind::RightToLeft, {10, 20, 104, 50}},
        {Kind::LeftToRight, {154, 20, 30, 50}},  {Kind::BottomToTop, {10, 20, 30, 196}},
        {Kind::TopToBottom, {10, 264, 30, 50}},  {Kind::ExtendRight, {10, 20, 154, 50}},
        {Kind::ExtendBottom, {10, 20, 30, 264}}, {Kind::ExtendLeft, {34, 20, 30, 50}},
        {Kind::ExtendTop, {10, 54, 30, 50}},
    };
    for (const auto& [kind, expected] : cases) {
        const auto container = Kit::make<Tied>();
        const auto target = addTo(*container, {10, 20, 30, 50});
        container->getStrategy().setSpacing({2, 3});
        container->getStrategy().addConstraint(kind, *target, *addTo(*container, {100, 200, 150, 260}), 4);
        EXPECT_EQ(target->getBounds(), expected) << static_cast<int>(kind);
    }
}

TEST(ConstraintLayout, AChainFollowsResizingDetachingAndDestruction) {
    const auto container = Kit::make<Tied>();
    container->getStrategy().setChaining(true);
    const auto first = addTo(*container, {0, 0, 10, 10});
    // Held as a plain reference, so the container owns the only lasting one and removing this view
    // destroys it.
    Kit::View& middle = *addTo(*container, {0, 0, 10, 10});
    const auto last = addTo(*container, {0, 0, 10, 10});
    container->getStrategy().setChaining(false);

    first->setBounds({0, 0, 30, 10});
    // The resized first view ends at 30 and the middle one is 10 wide, so the change has passed
    // through both links.
    EXPECT_EQ(last->getBounds().left, 40);
    container->removeView(*first);
    EXPECT_EQ(last->getBounds().left, 10);
    // Chaining is off by now, so a result of 40 shows that the old link to this view outlived its
    // removal.
    container->addView(first);
    EXPECT_EQ(last->getBounds().left, 40);

    // Closes the chain to a ring of three. Destroying the middle view opens it again, and only the
    // link from last to first remains.
    container->getStrategy().addConstraint(Kind::RightOf, *first, *last);
    container->removeView(middle);
    last->setBounds({100, 0, 110, 10});
    EXPECT_EQ(first->getBounds().left, 110);
}

struct Panel : OverlayedContainer {
    Panel() : OverlayedContainer({10, 10, 50, 50}) {}
    const IProperties* getPropertiesFor(Variant) const override { return &look; }
    const IBorderProperties* getBorderProperties() const override { return &border; }

    IProperties look{.backgroundColor = kBlue};
    IBorderProperties border{.color = kRed, .width = 3};
};

class Panels : public testing::Test {
protected:
    // Tests write straight to the panel's fields, which it cannot notice, so it has to be
    // invalidated before a pixel is read. Coordinates are relative to the panel.
    Kit::Color at(int x, int y) {
        panel->invalidate();
        return ui.pixel(10 + x, 10 + y);
    }

    // Must be declared before the panel, whose initialiser already adds it to this frame.
    FrameDriver ui{{60, 60}};
    Kit::Ref<Panel> panel = ui.add<Panel>();
};

TEST_F(Panels, ABorderIsThickOnAllSidesAndThinOnFewer) {
    EXPECT_EQ(countPixels(ui.picture(), kRed), 40 * 40 - 34 * 34);
    panel->border.sides = kTopSide | kBottomSide;
    EXPECT_EQ(at(20, 0), kRed);
    // With only some sides set, the lines are one pixel thick and the bottom one lies at 40 - 3 =
    // 37, so the width of 3 acts as an inset there.
    EXPECT_EQ(at(20, 37), kRed);
    EXPECT_EQ(countPixels(ui.picture(), kRed), 2 * 40);
}

TEST_F(Panels, APolygonReplacesFillAndBorder) {
    panel->look.solidColorPolygon = {{0, 0}, {40, 0}, {0, 40}};
    EXPECT_EQ(at(1, 1), kBlue);
    // This corner lies outside the triangle, and the border would have covered it too. Black is
    // the bare frame.
    EXPECT_EQ(at(38, 38), kBlack);
}

TEST_F(Panels, OverlayAndBorderGoOverOrUnderTheChildren) {
    const auto overlay = makeFilmstrip({20, 20}, {kGreen});
    const auto child = Kit::make<Kit::Container>(Rect{0, 0, 40, 40});
    child->setBackgroundColor(kWhite);
    panel->addView(child);
    panel->look.overlayBitmap = overlay.get();
    // The child covers the whole panel, so green here means the overlay came after it, and white
    // at the corner means the border came before it.
    EXPECT_EQ(at(10, 10), kGreen);
    EXPECT_EQ(at(39, 39), kWhite);
    panel->look.overlayOverChildren = false;
    panel->look.borderOverChildren = true;
    EXPECT_EQ(at(10, 10), kWhite);
    EXPECT_EQ(at(39, 39), kRed);
}

TEST_F(Panels, MarkedTransparentItDrawsOnlyItsBitmap) {
    const auto bitmap = makeFilmstrip({20, 20}, {kGreen});
    panel->setTransparent(true);
    panel->look.backgroundBitmap = bitmap.get();
    // The bitmap is 20 by 20, so it reaches this point only when stretched.
    EXPECT_EQ(at(30, 30), kGreen);
    panel->look.stretchBackgroundBitmap = false;
    EXPECT_EQ(at(19, 19), kGreen);
    EXPECT_EQ(at(30, 30), kBlack);
    EXPECT_EQ(at(39, 39), kBlack);
}

TEST_F(Panels, KeepsAPressFromTheViewsBehind) {
    EXPECT_EQ(ui.frame().onMouseDown({{20, 20}, Kit::kLeftButton}), Kit::MouseResult::HandledOnce);
}

TEST(ScrollingContainer, TheWheelStepFollowsTheContent) {
    const auto view = Kit::make<IScrollingContainer>(Rect{0, 0, 100, 50}, Point{30, 0}, 10);
    EXPECT_EQ(view->getContentSize(), (Point{100, 50}));
    view->setContentSize({200, 500});
    // Both steps are a twentieth of the visible share of the content: 100 / 200 / 20 = 0.025
    // across and 50 / 500 / 20 = 0.005 down.
    EXPECT_FLOAT_EQ(view->getScrollbar(Kit::Axis::Horizontal)->getWheelIncrement(), 0.025f);
    EXPECT_FLOAT_EQ(view->getScrollbar(Kit::Axis::Vertical)->getWheelIncrement(), 0.005f);
}

} // namespace
} // namespace Fendrel
