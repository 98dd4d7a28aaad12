/*
 * Checks the canvas, a view whose picture is drawn by a script handler. draw() installs a handler,
 * asks for a refresh and paints, and at() and ink() then read the result in the canvas's own
 * coordinates. The path, the fill rule and the persistence amount outlive a single drawing, so
 * several tests and the order of their steps rely on what an earlier draw left behind. Drawing
 * calls made outside the handler have no effect on the picture.
 */
#include "gui/panels/canvas/CustomCanvas.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using Kit::kBlack;
using Kit::kWhite;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr Kit::Point kOrigin{100, 50};

// The class also has a text, which must never show: before a script draws, the canvas has to be
// empty.
struct Canvas : testing::Test, ScriptedEditor {
    Canvas() {
        content.write("ui/strip.png", makeFilmstrip({20, 10}, {kRed, kGreen})->toPng());
        open("var c = add(new Canvas('c', 1));",
             "c.position = 100x50\nc.size = 100x100\nc.text = hidden\nc.strip = strip.png\nc.big = arial-40");
    }

    /// Draws with a white fill and no frame, unless the code says otherwise.
    void draw(const std::string& code) {
        // The result "undefined" shows that the script was installed without an error. The handler
        // itself runs only in the paint that follows.
        ASSERT_EQ(evaluate("c.draw = function () { c.setFillColor(255, 255, 255, 255); c.setFrameColor(0, 0, 0, 0);" +
                           code + "}; c.refresh();"),
                  "undefined");
        ui.paint();
    }
    Kit::Color at(int x, int y) { return ui.pixel(x + Kit::toPixel(kOrigin.x), y + Kit::toPixel(kOrigin.y)); }
    // The smallest rectangle around everything that is not black, so shapes in any other colour
    // count.
    Kit::Rect ink() { return getInkBounds(ui.picture(), kBlack).movedBy(-kOrigin); }
};

TEST_F(Canvas, RunsItsScriptOnlyWhenItsPictureIsOutOfDate) {
    EXPECT_TRUE(ink().isEmpty());
    // Inside the handler the canvas's position reads as 0,0. Colour parts wrap to a byte: 256
    // becomes 0, while 511 and -1 become 255, which makes an opaque green. The error at the end
    // keeps what was drawn before it.
    draw("log(c.x, c.y, c.width); c.setFillColor(256, 511, 0, -1); c.drawRect(0, 0, 10, 10); c.translate(50, 0); "
         "oops();");
    EXPECT_THAT(takeLog(), ElementsAre("0 0 100"));
    // None of this may draw or mark the picture as out of date, so the log stays empty.
    EXPECT_EQ(evaluate("c.drawRect(20, 20, 9, 9); c.popTransform(); c.text = 'x'; c.x"), "100");
    EXPECT_EQ(ink(), (Kit::Rect{0, 0, 10, 10}));
    EXPECT_EQ(at(5, 5), kGreen);
    EXPECT_THAT(takeLog(), IsEmpty());

    automate(1, 0.5f);
    EXPECT_EQ(ink(), (Kit::Rect{0, 0, 10, 10}));
    evaluate("c.width = 60");
    ui.paint();
    // The first line comes from the new parameter value and the second from the new width. Both
    // make the script run again.
    EXPECT_THAT(takeLog(), ElementsAre("0 0 100", "0 0 60"));
}

TEST_F(Canvas, PutsShapesWhereTheScriptSays) {
    const std::string stroke = "c.setFrameColor(255, 0, 0, 255); c.setLineWidth(2); c.startPath();";
    // The order matters, because a path is kept from one case to the next: the lone fillPath()
    // fills the curve of the case before it. That curve reaches y 40, since its middle is (10 + 3
    // * 50 + 3 * 50 + 10) / 8. Transforms stack, with the latest applied first: 5 * 2 + 10 = 20.
    // Each one has its own popTransform(), even a scale of 1, and one too many does nothing.
    const std::pair<std::string, Kit::Rect> cases[] = {
        {"c.drawRect(90, 10, 30, 20)", {90, 10, 100, 30}},
        {"c.drawEllipse(10, 20, 30, 40)", {10, 20, 40, 60}},
        {stroke + "c.drawLine(10, 20, 30, 20)", {10, 19, 30, 21}},
        {stroke + "c.addRect(10, 20, 30, 40); c.drawPath()", {9, 19, 41, 61}},
        {"c.startPath(); c.addEllipse(10, 20, 30, 40); c.fillPath()", {10, 20, 40, 60}},
        {"c.startPath(); c.addRoundedRect(10, 20, 30, 40, 5); c.fillPath()", {10, 20, 40, 60}},
        {"c.startPath(); c.addArc(10, 10, 40, 40, 0, 180, true); c.fillPath()", {10, 30, 50, 50}},
        {"c.startPath(); c.addArc(10, 10, 40, 40, 0, 180, false); c.fillPath()", {10, 10, 50, 30}},
        {"c.startPath(); c.beginSubpath(10, 10); c.addBezierCurve(10, 50, 50, 50, 50, 10); c.fillPath()",
         {10, 10, 50, 40}},
        {"c.fillPath()", {10, 10, 50, 40}},
        {"c.rotate(90, 50, 50); c.drawRect(60, 50, 20, 10)", {40, 60, 50, 80}},
        {"c.translate(10, 0); c.setScale(2, 3); c.drawRect(5, 5, 5, 5)", {20, 15, 30, 30}},
        {"c.translate(10, 0); c.setScale(1, 1); c.popTransform(); c.drawRect(0, 0, 5, 5)", {10, 0, 15, 5}},
        {"c.translate(10, 0); c.popTransform(); c.popTransform(); c.drawRect(0, 0, 5, 5)", {0, 0, 5, 5}},
        {"c.drawRect(20, 20, 10, 10); c.blur(3)", {17, 17, 33, 33}},
    };
    // Wine fills whole pixels only, and so may miss the row that a curve merely touches.
    draw("c.drawEllipse(0, 0, 20, 20)");
    // Smoothed edges have pixels that are neither white nor black, so the two counts fall short of
    // the whole picture.
    const bool smoothsEdges = countPixels(ui.picture(), Kit::kWhite) + countPixels(ui.picture(), kBlack) <
                              ui.picture().getWidth() * ui.picture().getHeight();
    for (const auto& [code, expected] : cases) {
        draw(code);
        const bool curved = code.find("Ellipse") != code.npos || code.find("Arc") != code.npos;
        for (const auto edge : {&Kit::Rect::left, &Kit::Rect::top, &Kit::Rect::right, &Kit::Rect::bottom})
            EXPECT_NEAR(ink().*edge, expected.*edge, curved && !smoothsEdges ? 1 : 0) << code;
    }
    // Once a path is ended, shapes can be added only after another startPath().
    draw("c.endPath(); c.addRect(0, 0, 9, 9); c.fillPath()");
    EXPECT_TRUE(ink().isEmpty());
}

TEST_F(Canvas, FillsByTheChosenRule) {
    // Joining every second corner draws a five-pointed star in one line. It winds around the
    // centre twice and around each arm once.
    draw(R"(c.startPath();
            c.beginSubpath(50, 10);
            for (var i = 1; i < 5; ++i)
                c.addLine(50 + 40 * Math.sin(i * 0.8 * Math.PI), 50 - 40 * Math.cos(i * 0.8 * Math.PI));
            c.closeSubpath();
            c.fillPath();)");
    EXPECT_EQ(at(50, 50), kWhite);
    // The rule is kept for later drawings, but endPath() outside the handler is ignored, so the
    // star is still there to be filled again.
    evaluate("c.setFillEvenOdd(true); c.endPath();");
    draw("c.fillPath()");
    // Twice around is even, so the centre stays empty, while an arm is still filled.
    EXPECT_EQ(at(50, 50), kBlack);
    EXPECT_EQ(at(50, 25), kWhite);
}

TEST_F(Canvas, KeepsGradientsUntilTheyAreForgotten) {
    draw(R"(g = c.createGradient(0, 255, 0, 0, 255, 1, 0, 0, 255, 255);
            kept = c.createGradient(0, 0, 0, 0, 0, 1, 0, 0, 0, 0);
            c.startPath(); c.addRect(0, 0, 100, 100);
            c.fillPathLinearGradient(g, 10, 0, 91, 0);)");
    EXPECT_THAT((std::vector{at(5, 5), at(50, 5), at(95, 5)}), ElementsAre(kRed, isNear({128, 0, 128}), kBlue));
    evaluate("g.addColorStop(0.5, 0, 255, 0, 255)");
    // The null gradient draws nothing. Pixel 70 is 20 away from the centre, half the radius, and
    // so gets the new green stop.
    draw("c.fillPathRadialGradient(null, 0, 0, 1); c.fillPathRadialGradient(g, 50.5, 50.5, 40)");
    EXPECT_THAT((std::vector{at(50, 50), at(50, 70), at(5, 5)}), ElementsAre(kRed, kGreen, kBlue));

    // A gradient can be made only while the canvas is drawing.
    EXPECT_EQ(evaluate("c.createGradient(0, 0, 0, 0, 0, 1, 0, 0, 0, 0)"), "null");
    EXPECT_THAT(evaluate("c.fillPathRadialGradient(c, 0, 0, 1)"), HasSubstr("Argument 0: wrong type of native object"));
    EXPECT_THAT(evaluate("g.forget(); g.forget()"), HasSubstr("Invalid native object for 'this'"));
    // The gradients belong to the canvas and are gone with it, even if the script never forgot
    // them.
    EXPECT_THAT(evaluate("c.destroy(); kept.forget()"), HasSubstr("Invalid native object for 'this'"));
}

TEST_F(Canvas, DrawsTheBitmapsAndFontsOfItsClass) {
    // The size is that of the whole strip, not of one of its two frames.
    EXPECT_EQ(evaluate("var strip = c.getBitmap('strip'); [strip.width, strip.height, c.getBitmap('no') === null]"),
              "20,20,true");
    // Unlike a bitmap, a font that the class does not name is the skin's default font, which draws.
    EXPECT_EQ(evaluate("[c.getFont('big') === null, c.getFont('no') === null]"), "false,false");
    draw("c.setTextColor(0, 0, 255, 255); c.drawText(c.getFont('no'), 'HHHH', 0, 0, 100, 100, 0, false)");
    EXPECT_FALSE(ink().isEmpty());
    // The offset 0,10 picks the second frame, and an opacity of one half on black turns 255 into
    // 128.
    draw("c.drawBitmap(null, 0, 0, 9, 9, 0, 0, 1); c.drawBitmap(strip, 5, 5, 20, 10, 0, 10, 0.5)");
    EXPECT_EQ(ink(), (Kit::Rect{5, 5, 25, 15}));
    EXPECT_THAT(at(10, 10), isNear({0, 128, 0}));

    for (const int align : {0, 1, 2}) {
        // The text without a font must draw nothing. Its four letters would otherwise shift the
        // centre that is checked next.
        draw("c.setTextColor(0, 0, 255, 255); c.drawText(c.getFont('big'), 'H', 0, 0, 100, 100, " +
             std::to_string(align) + ", false); c.drawText(null, 'HHHH', 0, 0, 100, 100, 0, false)");
        // The letter is about 30 wide, so its centre moves from 15 to 50 to 85 as it goes from
        // left to centre to right.
        EXPECT_NEAR(ink().centre().x, 15 + 35 * align, 2);
        EXPECT_GT(countPixels(ui.picture(), kBlue), 100);
    }
    draw("c.startTextPath(c.getFont('big'), 'H'); c.fillPath()");
    EXPECT_NEAR(ink().height(), 29, 2);
    // A text path without a font leaves no path open, so the rectangle is not added either.
    draw("c.startTextPath(null, 'H'); c.addRect(0, 0, 9, 9); c.fillPath()");
    EXPECT_TRUE(ink().isEmpty());
    EXPECT_THAT(evaluate("c.startTextPath(strip, 'H')"), HasSubstr("Argument 0: wrong type of native object"));
}

TEST_F(Canvas, LeavesFadingTrails) {
    const auto drawDots = [this] {
        for (const char* x : {"0", "10", "20"})
            draw(std::string("c.drawRect(") + x + ", 0, 10, 10)");
        return std::vector{at(5, 5), at(15, 5), at(25, 5)};
    };
    evaluate("c.setPersistenceAmount(0.5)");
    // Every new drawing halves the picture before it. The second dot has faded once, to 128, and
    // the first twice, to 64.
    EXPECT_THAT(drawDots(), ElementsAre(isNear({64, 64, 64}), isNear({128, 128, 128}), kWhite));
    // Moving the view drops its old picture, so an empty drawing afterwards shows no trail.
    evaluate("c.toFront()");
    draw("");
    EXPECT_TRUE(ink().isEmpty());
    evaluate("c.setPersistenceAmount(0)");
    EXPECT_THAT(drawDots(), ElementsAre(kBlack, kBlack, kWhite));
}

TEST_F(Canvas, LendsItsContextToANativeHandler) {
    // The context may be null, because a script can call draw() when the canvas is not drawing.
    // The handler then leaves the picture alone.
    struct Handler : Fendrel::CustomCanvas::NativeHandler {
        void update() override { color = kGreen; }
        void draw(Fendrel::CustomCanvas&, Kit::DrawContext* context) override {
            if (context != nullptr)
                context->fillRect({0, 0, 10, 10}, color);
        }
        Kit::Color color = kRed;
    };
    engine().getContext()->setGlobal("handler", static_cast<Fendrel::CustomCanvas::NativeHandler*>(new Handler));
    // Called outside the canvas's drawing, neither draw() may paint. update() changes the colour,
    // so green below shows that it reached the native object.
    evaluate("handler.draw(c); handler.draw(null); handler.update();");
    draw("handler.draw(c)");
    EXPECT_EQ(at(5, 5), kGreen);
    // After forget() the script's object no longer stands for a handler, and using it is an error,
    // not a crash.
    EXPECT_THAT(evaluate("handler.forget(); handler.update()"), HasSubstr("Invalid native object for 'this'"));
}

TEST_F(Canvas, SurvivesWhateverItsScriptDoesWhileDrawing) {
    // The last script removes the canvas itself while it is drawing, so it has to stay at the end
    // of the list.
    for (const char* code : {
             "c.drawRect(NaN, 0, Infinity, 1e30); c.drawEllipse(-1e30, 0, 1e38, 5); c.blur(2147483647); c.blur(-1)",
             "c.setScale(0, NaN); c.rotate(1e30, 0, 0); c.drawText(c.getFont('big'), 'x', 0, 0, 9, 9, 77, true)",
             "c.startPath(); c.addArc(0, 0, 9, 9, -1e30, 1e30, true); c.addRoundedRect(0, 0, 9, 9, NaN); c.fillPath()",
             ("c.startPath(); c.addRect(0, 0, 9, 9);"
              "c.fillPathRadialGradient(c.createGradient(NaN, 0, 0, 0, 9, -1e30, 0, 0, 0, 9), 0, 0, 0)"),
             "c.setPersistenceAmount(NaN); c.refresh(); c.value = 9; c.toFront(); c.editText()",
             "c.width = c.height = 2147483647",
             "c.translate(1, 1); window.removeAll(); c.drawRect(0, 0, 9, 9)",
         }) {
        // Undoes the huge size that one of the scripts sets, so that the next one starts with a
        // normal picture.
        evaluate("c.width = c.height = 100");
        draw(std::string(code) + "; log('done');");
        ui.paint();
        // Each script has to reach its last statement, so none of these arguments may raise an
        // error. It also has to run only once, although there are two paints and one script asks
        // for a refresh.
        EXPECT_THAT(takeLog(), ElementsAre("done")) << code;
    }
    EXPECT_THAT(evaluate("c.x"), HasSubstr("Invalid native object for 'this'"));
}

} // namespace
