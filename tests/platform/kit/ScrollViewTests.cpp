#include "platform/kit/controls/ScrollView.h"
#include "tests/platform/kit/Probe.h"

namespace {

using namespace Kit;
using namespace Testing;

/// 100 x 100 pixels of a 100 x 400 content show; the probe is its last 50 rows.
struct ScrollViews : testing::Test {
    ScrollViews() { view->addView(probe); }

    FrameDriver ui{{200, 200}};
    Ref<ScrollView> view = ui.add<ScrollView>(Rect{0, 0, 110, 110}, Point{100, 400}, 10);
    Ref<Probe> probe = make<Probe>(Rect{0, 350, 100, 400});
};

TEST_F(ScrollViews, DraggingTheScrollerMovesPictureAndInput) {
    EXPECT_EQ(view->getScrollbar(Axis::Vertical)->getScrollerRect(), (Rect{100, 0, 110, 25}));
    ui.drag({105, 10}, {105, 35});
    EXPECT_EQ(view->getScrollOffset(), (Point{0, 100}));
    ui.drag({105, 35}, {105, 900});
    EXPECT_EQ(countPixels(ui.picture(), kRed), 100 * 50);
    ui.click({5, 60});
    EXPECT_EQ(probe->log.at(0), "down 5,360");
    EXPECT_EQ(probe->toFrame({0, 350}), (Point{0, 50}));
}

TEST_F(ScrollViews, TheTrackPagesAndTheWheelSteps) {
    ui.click({105, 90});
    EXPECT_EQ(view->getScrollOffset().y, 100);
    view->getScrollbar(Axis::Vertical)->setWheelIncrement(0.05f);
    EXPECT_TRUE(ui.wheel({50, 50}, 2));
    EXPECT_EQ(view->getScrollOffset().y, 70);
    view->setStyle(ScrollView::kHorizontalScrollbar);
    EXPECT_EQ(view->getScrollbar(Axis::Vertical), nullptr);
    EXPECT_FALSE(ui.wheel({50, 50}, 2));
}

TEST_F(ScrollViews, AutoHideShowsOnlyTheBarsThatAreNeeded) {
    view->setStyle(view->getStyle() | ScrollView::kAutoHideScrollbars);
    const auto barsFor = [&](Point size) {
        view->setContentSize(size);
        return std::pair{view->getScrollbar(Axis::Horizontal)->isVisible(),
                         view->getScrollbar(Axis::Vertical)->isVisible()};
    };
    EXPECT_EQ(barsFor({110, 110}), std::pair(false, false));
    EXPECT_EQ(barsFor({100, 111}), std::pair(false, true));
    EXPECT_EQ(barsFor({105, 111}), std::pair(true, true));
}

} // namespace
