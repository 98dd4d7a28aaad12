/*
 * Drives an XY pad by mouse, host and script, and checks the edits the host hears and the handlers
 * the script hears. openPad puts the pad at 100,100 with an active rectangle from 110 to 210, so a
 * press at 160,135 means 0.5 and 0.25. takeEdits and takeLog return what was recorded since their
 * last call, so each check covers only the steps just before it.
 */
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;

struct XYPad : testing::Test, ScriptedEditor {
    void openPad(const std::string& tags, const std::string& moreSkin = {}) {
        open("var pad = listen(add(new XYPad('xy', " + tags + R"(), 100, 100), 'xy', 'whenChanged');
             var spot = new Panel('spot');
             pad.hotspot = spot;)",
             "xy.size = 120x120\nxy.activeRectangle.position = 10x10\nxy.activeRectangle.size = 100x100\n"
             "spot.size = 21x21\n" +
                 moreSkin);
    }

    std::string spotPlace() const { return evaluate("[spot.x, spot.y].join()"); }
};

TEST_F(XYPad, DragDrivesBothParametersInOneGesture) {
    openPad("1, 2");
    ui.press({160, 135});
    EXPECT_EQ(spotPlace(), "50,25");
    // Outside the active rectangle the values stop at its edges: x 300 gives 1 and y 50 gives 0.
    ui.moveTo({300, 50});
    ui.release();
    EXPECT_EQ(takeEdits(), (Lines{"begin 1", "begin 2", "1=0.5", "2=0.25", "1=1", "2=0", "end 1", "end 2"}));
    EXPECT_EQ(takeLog(), (Lines{"xy whenChanged 0.5 0.25", "xy whenChanged 1 0"}));
}

TEST_F(XYPad, HostAndScriptsMoveTheHotSpotQuietly) {
    openPad("1, 2", "xy.flipY = true");
    host->setParameter(2, 0.75f);
    tick();
    // Assigning null leaves the hot spot as it was. With flipY, 0.75 lies a quarter of the way
    // down, hence 25.
    evaluate("pad.valueX = 0.5; pad.hotspot = null; pad.addVertex(null); pad.removeVertex(null); spot.toFront()");
    EXPECT_EQ(spotPlace(), "50,25");
    EXPECT_EQ(evaluate("pad.hotspot === spot"), "true");
    EXPECT_EQ(takeEdits(), Lines{});
    EXPECT_EQ(takeLog(), Lines{});

    ui.click({160, 135});
    EXPECT_EQ(takeLog(), Lines{"xy whenChanged 0.5 0.75"});
}

TEST_F(XYPad, AnAxisWithoutTagOrLengthEditsNothing) {
    // The x axis has no parameter to edit. The y axis has one but no length, so its gesture opens
    // and closes without a value.
    openPad("-1, 2", "xy.activeRectangle.size = 100x0");
    ui.click({160, 135});
    EXPECT_EQ(takeEdits(), (Lines{"begin 2", "end 2"}));
    EXPECT_THAT(takeLog(), testing::ElementsAre(testing::StartsWith("xy whenChanged 0.5 ")));
    EXPECT_EQ(evaluate("spot.x"), "0");
}

TEST_F(XYPad, LosingTheHotSpotOrThePadInADragStillEndsTheGesture) {
    openPad("1, 2");
    for (const std::string loss : {"removeVertex(spot)", "removeView(spot)", "removeAll()", "destroy()"}) {
        SCOPED_TRACE(loss);
        // The handler runs inside the press, so the gesture must end there, and the later move and
        // click edit nothing. destroy() comes last because no pad is left after it.
        evaluate("pad.hotspot = spot = new Panel('spot'); pad.whenChanged = function () { pad." + loss + "; }");
        ui.drag({160, 135}, {170, 170});
        ui.click({160, 135});
        EXPECT_EQ(takeEdits(), (Lines{"begin 1", "begin 2", "1=0.5", "2=0.25", "end 1", "end 2"}));
        host->setParameter(1, 0.1f);
        tick();
        ui.paint();
    }
}

TEST_F(XYPad, CornersFadeWithDistanceAndTheMaskFollowsTheHotSpot) {
    content.write("ui/red.png", makeFilmstrip({120, 120}, {kRed})->toPng());
    content.write("ui/mask.png", makeFilmstrip({31, 31}, {kGreen})->toPng());
    openPad("1, 2", "xy.backgroundColor = #000000\nxy.hotSpotMask = mask.png\nred = red.png");
    evaluate("pad.valueX = 0.25; pad.valueY = 0; pad.setBitmap(5, 'red'); pad.setBitmap(-1, 'red')");

    // The reds fit 1 minus the squared distance to the corner. From 0.25,0 corner 0 gives 255 * (1
    // - 0.0625) = 239 and corner 2 gives 255 * (1 - 0.5625) = 112. The other two are more than 1
    // away and give 0.
    const std::uint8_t reds[] = {239, 0, 112, 0};
    for (int corner = 0; corner < 4; ++corner) {
        evaluate("pad.setBitmap(" + std::to_string(corner) + ", 'red')");
        EXPECT_THAT(ui.pixel(200, 200), isNear({reds[corner], 0, 0})) << corner;
        evaluate("pad.setBitmap(" + std::to_string(corner) + ", 'missing')");
    }
    // The spot's centre is at x 135, so a mask 31 wide starts at column 120.
    EXPECT_EQ(ui.pixel(119, 123), Kit::kBlack);
    EXPECT_EQ(ui.pixel(120, 123), kGreen);
}

} // namespace
