/*
 * Tests how a Frame passes painting, mouse input, edit brackets, file drops and idle calls on to
 * its views. A FrameDriver plays the part of the window, and a Probe, usually inside a blue panel,
 * logs what reaches it and counts its draws. Probe positions in the logs are relative to the
 * probe's parent, so the frame's 35,35 reads 15,15 inside the panel. The fixture holds its own
 * references to panel and probe, which therefore outlive their removal from the frame unless a
 * test lets go of them.
 */
#include "platform/os/Clock.h"
#include "platform/os/GuiTimer.h"
#include "tests/platform/kit/Probe.h"

namespace {

using namespace Kit;
using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

/// A probe at (30, 30) to (50, 50) of the frame, inside a panel that starts at (20, 20).
struct Frames : testing::Test {
    Frames() {
        panel->addView(probe);
        panel->setBackgroundColor(kBlue);
    }

    // Must precede the panel, whose initializer already adds it to this frame.
    FrameDriver ui{{200, 100}};
    Ref<Container> panel = ui.add<Container>(Rect{20, 20, 120, 80});
    Ref<Probe> probe = make<Probe>(Rect{10, 10, 30, 30});
};

// Plays three listener roles with a single log, so the order between host, control and mouse
// reports can be checked.
struct EditLog : FrameListener, ControlListener, MouseObserver {
    void beginEdit(int tag) override { log.push_back("host begin " + std::to_string(tag)); }
    void endEdit(int tag) override { log.push_back("host end " + std::to_string(tag)); }
    void valueChanged(Control&) override {}
    void controlBeginEdit(Control&) override { log.push_back("begin"); }
    void controlEndEdit(Control&) override { log.push_back("end"); }
    // Only the panel is a container, which is enough to tell the two views apart.
    void mouseEntered(View& view) override { log.push_back(view.asContainer() ? "enter panel" : "enter probe"); }
    void mouseExited(View& view) override { log.push_back(view.asContainer() ? "exit panel" : "exit probe"); }

    std::vector<std::string> log;
};

TEST_F(Frames, ViewsAreClippedToTheirBoundsAndTheirParents) {
    EXPECT_EQ(countPixels(ui.picture(), kRed), 20 * 20);
    EXPECT_EQ(ui.pixel(30, 30), kRed);
    probe->setBounds({90, 50, 150, 90});
    // The probe would span 110,70 to 170,110 in the frame, but the panel ends at 120,80, so 10 by
    // 10 pixels remain.
    EXPECT_EQ(countPixels(ui.picture(), kRed), 10 * 10);
    panel->setAlpha(0.5f);
    EXPECT_THAT(ui.pixel(30, 30), isNear({0, 0, 128}));
    panel->setVisible(false);
    EXPECT_EQ(countPixels(ui.picture(), kBlack), 200 * 100);
}

TEST_F(Frames, OnlyWhatIsDirtyIsDrawn) {
    const auto other = ui.add<Probe>(Rect{150, 0, 160, 10});
    ui.paint();
    // The first paint used up all dirty areas, so a second one has nothing to draw.
    EXPECT_THAT(ui.paint(), IsEmpty());
    probe->setValue(7);
    probe->invalidate();
    // The value is held at the upper limit of 1.
    EXPECT_EQ(probe->getValue(), 1);
    // The new value and the explicit call mark the same area, yet it comes out once, in frame
    // coordinates.
    EXPECT_THAT(ui.paint(), ElementsAre(Rect{30, 30, 50, 50}));
    EXPECT_EQ(probe->draws, 2);
    EXPECT_EQ(other->draws, 1);
}

TEST_F(Frames, ManyDirtySpotsAreAllCovered) {
    const auto cover = ui.add<Probe>(Rect{0, 0, 200, 100});
    ui.paint();
    // Setting the field marks nothing dirty, so green appears only where a spot is repainted.
    cover->color = kGreen;
    for (int spot = 0; spot < 200; ++spot) {
        // Twenty spots to a row, 10 pixels apart: spot 47 is in row 2, column 7, at 70,20.
        const int row = spot / 20;
        cover->invalidateRect(Rect::at({spot % 20 * 10.0, row * 10.0}, {1, 1}));
    }
    // With 200 separate spots and at most 64 rectangles, areas have to be merged, and merging must
    // not lose a spot.
    EXPECT_LE(ui.paint().size(), 64u);
    for (int spot = 0; spot < 200; ++spot)
        ASSERT_EQ(ui.pixel(spot % 20 * 10, spot / 20 * 10), kGreen) << spot;
}

TEST_F(Frames, APressKeepsTheMouseUntilItsOwnButtonIsReleased) {
    ui.press({35, 35});
    ui.frame().mouseDown({{35, 35}, kRightButton});
    ui.frame().mouseUp({{35, 35}, kRightButton});
    ui.moveTo({500, -20});
    EXPECT_TRUE(probe->hovered);
    ui.release();
    // The right button's press and release in mid-drag leave no trace, and positions outside the
    // frame are passed on unclamped.
    EXPECT_THAT(probe->takeLog(), ElementsAre("down 15,15", "drag 480,-40", "up 480,-40"));
    EXPECT_FALSE(probe->hovered);

    // This answer takes the press but gives up the drag and the release.
    probe->answer = MouseResult::HandledOnce;
    ui.drag({35, 35}, {36, 36});
    EXPECT_THAT(probe->takeLog(), ElementsAre("down 15,15"));
}

TEST_F(Frames, ALostReleaseIsMadeUpFor) {
    ui.press({35, 35});
    // A move with no button down means the release was missed. The view gets its release at the
    // last position it knew, 15,15, and no drag to the new one.
    ui.frame().mouseMoved({{40, 40}, 0});
    EXPECT_THAT(probe->log, ElementsAre("down 15,15", "up 15,15"));
}

TEST_F(Frames, APressPassesThroughViewsThatDoNotTakeIt) {
    const auto declining = ui.add<Probe>(Rect{0, 0, 200, 100});
    declining->answer = MouseResult::NotHandled;
    ui.add<Probe>(Rect{0, 0, 200, 100})->setMouseEnabled(false);
    ui.add<Probe>(Rect{0, 0, 200, 100})->setVisible(false);
    // Later views lie on top, so the click meets this one first; 35,35 is outside its mouse area
    // and the search goes on downwards.
    ui.add<Probe>(Rect{0, 0, 200, 100})->setMouseArea({0, 0, 5, 5});
    ui.click({35, 35});
    // Having declined the press, this view is not sent the release either.
    EXPECT_THAT(declining->log, ElementsAre("down 35,35"));
    EXPECT_THAT(probe->log, ElementsAre("down 15,15", "up 15,15"));
}

TEST_F(Frames, ADragSurvivesItsViewComingToTheFront) {
    ui.press({35, 35});
    panel->removeView(*probe);
    panel->addView(probe);
    ui.release();
    EXPECT_THAT(probe->log, ElementsAre("down 15,15", "up 15,15"));
}

TEST_F(Frames, HoverGoesInFromTheOutsideAndOutFromTheInside) {
    EditLog observer;
    ui.frame().addMouseObserver(observer);
    ui.moveTo({35, 35});
    ui.moveTo({36, 36});
    ui.frame().mouseLeft();
    ui.frame().removeMouseObserver(observer);
    // The move within the probe reports nothing new, since neither view was left or entered.
    EXPECT_THAT(observer.log, ElementsAre("enter panel", "enter probe", "exit probe", "exit panel"));

    ui.moveTo({35, 35});
    ui.frame().removeView(*panel);
    EXPECT_FALSE(probe->hovered);
    EXPECT_FALSE(probe->isAttached());
    // One reference is the fixture's, the other belongs to the panel, which keeps its child after
    // being removed itself.
    EXPECT_EQ(probe->getReferenceCount(), 2);
}

TEST_F(Frames, AHandlerMayDestroyItsViewAndCloseTheFrame) {
    // A plain reference, so that it does not keep the view alive.
    Probe& doomed = *probe;
    doomed.whenPressed = [&] {
        ui.frame().close();
        doomed.log.push_back("still alive");
    };
    // From here the frame's own tree holds the views. Closing it inside the handler would destroy
    // the probe in mid-call unless the dispatch keeps a reference, and the handler writes to the
    // probe afterwards.
    probe = nullptr;
    panel = nullptr;
    ui.click({35, 35});
    EXPECT_FALSE(ui.isOpen());
}

TEST_F(Frames, OnlyTheOutermostEditBracketIsReportedAndRemovalClosesIt) {
    EditLog listener;
    ui.frame().setListener(&listener);
    probe->setListener(&listener);
    probe->setTag(4);
    // An end without a begin is ignored.
    probe->endEdit();
    probe->beginEdit();
    probe->beginEdit();
    probe->endEdit();
    probe->setTag(5);
    probe->beginEdit();
    EXPECT_THAT(listener.log, ElementsAre("begin", "host begin 4"));
    // Two begins are still open here, but removal reports a single end, under tag 4, with which
    // the bracket began, not the current 5. The end that follows finds nothing open.
    panel->removeAll();
    probe->endEdit();
    EXPECT_THAT(listener.log, ElementsAre("begin", "host begin 4", "host end 4", "end"));
}

TEST_F(Frames, AModalViewTakesAllInput) {
    const auto modal = make<Probe>(Rect{100, 0, 200, 100}, kGreen);
    ui.moveTo({35, 35});
    ASSERT_TRUE(ui.frame().setModalView(modal));
    // A second modal view is refused while the first is in place.
    EXPECT_FALSE(ui.frame().setModalView(make<View>()));
    EXPECT_FALSE(probe->hovered);
    ui.click({110, 35});
    ui.click({35, 35});
    EXPECT_FALSE(ui.dropFiles({35, 35}, {"a.wav"}));
    EXPECT_THAT(probe->log, IsEmpty());
    // These are the press and release of the first click; the one outside the modal view is
    // swallowed and reaches nobody.
    EXPECT_EQ(modal->log.size(), 2u);

    ui.frame().setModalView(nullptr);
    // Hover returns without a mouse move, from the last known pointer position.
    EXPECT_TRUE(probe->hovered);
    EXPECT_EQ(countPixels(ui.picture(), kGreen), 0);
    EXPECT_TRUE(ui.dropFiles({35, 35}, {"a.wav"}));
    EXPECT_THAT(probe->log, ElementsAre("drop a.wav 15,15"));
}

TEST_F(Frames, AContainerRefusesCyclesAndSecondParents) {
    const auto outer = make<Container>();
    const auto inner = make<Container>();
    outer->addView(inner);
    EXPECT_FALSE(inner->addView(outer));
    EXPECT_FALSE(outer->addView(outer));
    // The probe already has the panel as its parent.
    EXPECT_FALSE(outer->addView(probe));
}

TEST_F(Frames, ResizingReachesTheWindowAndTheViewsThatFollow) {
    panel->setFollowsParentSize(true);
    ui.frame().setSize({300, 150});
    EXPECT_EQ(ui.desktop.windowSize, (Point{300, 150}));
    // The frame grew by 100 by 50, and the panel's far corner moved by as much, from 120,80 to
    // 220,130.
    EXPECT_EQ(getInkBounds(ui.picture(), kBlack), (Rect{20, 20, 220, 130}));
    panel->sizeToFit();
    // The probe ends at 30,30 in the panel, and its margin of 10 is repeated on the far side,
    // which makes 40 by 40.
    EXPECT_EQ(panel->getBounds(), (Rect{20, 20, 60, 60}));
}

TEST(FrameTimers, IdleAndPaintComeFromTheGuiTimer) {
    // Declared before the frame, so it also outlives it.
    Fendrel::ManualClock clock;
    const auto pass = [&](int milliseconds) {
        clock.advance(std::chrono::milliseconds(milliseconds));
        Fendrel::pumpGuiTimers();
    };
    FrameDriver ui({50, 50});
    const auto probe = ui.add<Probe>(Rect{0, 0, 10, 10});
    probe->setWantsIdle(true);
    pass(50);
    EXPECT_EQ(probe->draws, 1);
    EXPECT_THAT(probe->log, IsEmpty());
    pass(50);
    // Once removed, the probe must get no more idle calls, although the clock goes on for another
    // 100 ms.
    ui.frame().removeAll();
    pass(100);
    EXPECT_THAT(probe->log, ElementsAre("idle"));
}

} // namespace
