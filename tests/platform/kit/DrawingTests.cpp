/*
 * Checks DrawContext, Bitmap, the fonts and the UTF-8 helpers by looking at the pixels or values
 * they produce. The Drawing tests share a transparent 100 by 100 bitmap and a context that fills
 * in red and strokes in blue, so a pixel's colour tells which operation made it. A test draws,
 * reads back single pixels, colour counts or the bounds of the ink, and clears the bitmap before
 * the next picture. State set on the context lasts until its Scope ends, or to the end of the
 * test.
 */
#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/graphics/Utf8.h"
#include "platform/os/Files.h"
#include "tests/support/kit/Pictures.h"

#include <cmath>

namespace {

using namespace Kit;
using namespace Testing;

struct Drawing : testing::Test {
    Drawing() {
        context.setFillColor(kRed);
        context.setStrokeColor(kBlue);
    }

    Color at(int x, int y) const { return bitmap->getPixel(x, y); }
    Rect ink() const { return getInkBounds(*bitmap); }
    // row(100) is one past the last row, so this relies on the rows lying one after another in
    // memory. Only pixels are reset; transform, clip and line width stay.
    void clear() { std::fill(bitmap->row(0), bitmap->row(100), 0); }

    // Must come before the context, which is built on this bitmap and has to be destroyed first.
    std::unique_ptr<Bitmap> bitmap = Bitmap::create({100, 100});
    DrawContext context{*bitmap};
};

MATCHER_P2(IsAbout, expected, tolerance, "") {
    // The worst of the four edges decides, so one edge that is off fails the match.
    return std::max({std::abs(arg.left - expected.left), std::abs(arg.top - expected.top),
                     std::abs(arg.right - expected.right), std::abs(arg.bottom - expected.bottom)}) <= tolerance;
}

TEST_F(Drawing, AliasedLinesAndFramesNameTheirPixels) {
    context.drawLine({2, 5}, {6, 5});
    // The end point is left out: x runs from 2 to 5. The upright line below, drawn from 30 up to
    // 20, covers rows 20 to 29, so the direction does not change the pixels.
    EXPECT_EQ(ink(), (Rect{2, 5, 6, 6}));
    clear();
    context.setLineWidth(3);
    context.drawLine({10, 30}, {10, 20});
    EXPECT_EQ(ink(), (Rect{9, 20, 12, 30}));
    clear();
    context.drawRect({10, 10, 30, 20}, DrawStyle::FilledAndStroked);
    EXPECT_EQ(ink(), (Rect{10, 10, 30, 20}));
    // The frame, 3 wide, lies wholly inside the rectangle: 20 by 10 leaves 14 by 4 for the fill.
    EXPECT_EQ(countPixels(*bitmap, kRed), 14 * 4);
    EXPECT_EQ(countPixels(*bitmap, kBlue), 20 * 10 - 14 * 4);
}

TEST_F(Drawing, AliasedShapesHaveNoPartialPixels) {
    context.drawEllipse({10, 10, 90, 90}, DrawStyle::Filled);
    EXPECT_NEAR(countPixels(*bitmap, kRed), 3.1416 * 40 * 40, 120);
    context.drawLine({0, 0}, {99, 60});
    EXPECT_GT(countPixels(*bitmap, kBlue), 90);
    // The three pure colours add up to the whole bitmap, so no pixel holds a blend.
    EXPECT_EQ(countPixels(*bitmap, kRed) + countPixels(*bitmap, kBlue) + countPixels(*bitmap, kTransparent), 100 * 100);
}

TEST_F(Drawing, AlphaBlendsOnEveryRoute) {
    context.fillRect({0, 0, 100, 100}, kBlue);
    context.multiplyAlpha(0.5f);
    context.fillRect({0, 0, 10, 10}, kRed);
    context.drawEllipse({20, 0, 40, 20}, DrawStyle::Filled);
    context.drawBitmap(*makeFilmstrip({10, 10}, {kRed}), {50, 0, 60, 10});
    // Column 5 is in the rectangle, 30 in the ellipse and 55 in the bitmap; half red over blue
    // must give the same mix in all three.
    for (const int x : {5, 30, 55})
        EXPECT_THAT(at(x, 8), isNear({128, 0, 127})) << x;
}

TEST_F(Drawing, ClipAndTransformEndWithTheirScope) {
    {
        const DrawContext::Scope scope(context);
        context.translate({50, 50});
        context.addTransform(Transform::rotation(90, {}));
        context.clipTo({0, 0, 30, 10});
        context.drawEllipse({-200, -200, 200, 200}, DrawStyle::Filled);
    }
    // The quarter turn maps a local x,y to 50 - y, 50 + x, so the clip of 30 by 10 becomes 10 wide
    // and 30 tall. The ellipse is larger than the clip, hence the ink shows the clip itself.
    EXPECT_EQ(ink(), (Rect{40, 50, 50, 80}));
    context.drawPoint({1, 2}, kGreen);
    EXPECT_EQ(at(1, 2), kGreen);
}

TEST_F(Drawing, AnArcCoversTheAnglesBetweenItsEndsInEitherOrder) {
    context.setAntialiased(true);
    // Wide enough for the tested pixels to be fully covered, so exact colours can be expected
    // despite the smoothing.
    context.setLineWidth(6);
    for (const auto& [first, second] : {std::pair{120.0, 300.0}, {300.0, 120.0}}) {
        clear();
        context.drawArc({10, 10, 90, 90}, first, second);
        // With angles counted clockwise from the right, the left is 180 and the top 270, both
        // between 120 and 300; the right at 0 and the bottom at 90 are not.
        EXPECT_EQ(at(10, 50), kBlue);
        EXPECT_EQ(at(50, 10), kBlue);
        EXPECT_EQ(at(90, 50), kTransparent);
        EXPECT_EQ(at(50, 90), kTransparent);
    }
}

TEST_F(Drawing, EvenOddLeavesAHoleInAStar) {
    Path star;
    // Steps of 144 degrees join every second tip, so the outline winds twice around the centre.
    // Even-odd leaves that part empty, while the default rule fills it.
    for (int tip = 0; tip < 5; ++tip)
        star.lineTo(Transform::rotation(tip * 144, {50, 50}).apply(Point{50, 5}));
    star.close();
    context.fillPath(star, FillRule::EvenOdd);
    EXPECT_EQ(at(50, 50), kTransparent);
    EXPECT_EQ(at(50, 25), kRed);
    context.fillPath(star);
    EXPECT_EQ(at(50, 50), kRed);
}

TEST_F(Drawing, GradientsFollowTheTransformAndKeepTheirOuterColours) {
    Path shape;
    shape.addRoundedRect({0, 0, 90, 90}, 20);
    // The stops are given in descending order on purpose of the check: position 0 is still red and
    // position 1 blue.
    Gradient gradient(1, kBlue, 0, kRed);
    context.translate({10, 10});
    context.fillLinearGradient(shape, gradient, {20.5, 0}, {60.5, 0});
    EXPECT_EQ(at(11, 11), kTransparent);
    EXPECT_THAT(at(15, 50), isNear(kRed));
    // The translation moves the ramp to 30.5 up to 70.5, and the centre of pixel 50 is at 50.5,
    // exactly halfway. Beyond either end the outer colour continues.
    EXPECT_THAT(at(50, 50), isNear({128, 0, 128}, 4));
    EXPECT_THAT(at(95, 50), isNear(kBlue));

    gradient.addStop(0.5, kGreen);
    context.fillRadialGradient(shape, gradient, {40.5, 40.5}, 40);
    EXPECT_THAT(at(50, 50), isNear(kRed, 10));
    // The centre is at 50.5,50.5 on the bitmap, so this pixel is 20 away, half the radius, where
    // the green stop sits. At 95 the distance is 45, past the radius, and blue goes on.
    EXPECT_THAT(at(50, 70), isNear(kGreen, 10));
    EXPECT_THAT(at(95, 50), isNear(kBlue));
}

TEST_F(Drawing, ShowsOneFrameOfAFilmstripEvenWhenTurned) {
    const auto strip = makeFilmstrip({40, 20}, {kRed, kGreen, kBlue});
    context.drawBitmap(*strip, {30, 40, 90, 60}, {0, 20});
    // The target is 60 wide but the strip only 40, and the bitmap is not stretched to fit: the ink
    // ends at 70.
    EXPECT_EQ(ink(), (Rect{30, 40, 70, 60}));
    EXPECT_EQ(countPixels(*bitmap, kGreen), 40 * 20);

    clear();
    context.addTransform(Transform::rotation(90, {50, 50}));
    context.drawBitmap(*strip, {30, 40, 70, 60}, {0, 20});
    EXPECT_THAT(ink(), IsAbout(Rect{40, 30, 60, 70}, 1));
    EXPECT_THAT(at(50, 33), isNear(kGreen));
    // After the turn the red frame borders on the right edge and the blue one on the left. Each
    // product is 0 only if the edge pixel has none of that neighbour's colour or is fully
    // transparent.
    EXPECT_EQ(at(40, 50).blue * at(40, 50).alpha + at(59, 50).red * at(59, 50).alpha, 0);
}

TEST_F(Drawing, AStretchedBitmapIsSolidUpToItsEdges) {
    for (const Point size : {Point{1, 1}, Point{2, 60}, Point{320, 240}}) {
        const auto strip = makeFilmstrip(size, {kRed, kGreen, kBlue});
        const DrawContext::Scope scope(context);
        clear();
        context.translate({10, 20});
        // The three sizes all end up 80 by 60, through strong enlargement for the first and
        // reduction to a quarter for the last.
        context.addTransform(Transform::scaling(80 / size.x, 60 / size.y));
        context.drawBitmap(*strip, Rect::ofSize(size), {0, size.y});
        EXPECT_EQ(ink(), (Rect{10, 20, 90, 80})) << size.x;
        // The corners matter most: sampling past the frame would mix in red, blue or transparency
        // there.
        for (const auto& [x, y] : {std::pair{10, 20}, {89, 20}, {50, 50}, {10, 79}, {89, 79}})
            EXPECT_THAT(at(x, y), isNear(kGreen)) << size.x;
    }
}

TEST_F(Drawing, APartOfAStretchedBitmapMatchesTheWhole) {
    const auto strip = makeFilmstrip({3, 1}, {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed});
    const auto drawWithin = [&](const Rect& clip) {
        const DrawContext::Scope scope(context);
        clear();
        context.clipTo(clip);
        context.addTransform(Transform::scaling(30, 10));
        context.drawBitmap(*strip, strip->getBounds());
        return at(45, 61);
    };
    // Row 61 falls in source row 6, close to its border with row 5, so sampling that started from
    // the clip rather than from the whole picture would show up as another colour.
    EXPECT_THAT(drawWithin({45, 61, 46, 62}), isNear(drawWithin(bitmap->getBounds())));
}

TEST_F(Drawing, SenselessNumbersDrawNothingAndBreakNothing) {
    const auto image = makeFilmstrip({4, 4}, {kGreen});
    for (const double bad : {std::nan(""), HUGE_VAL, 1e300}) {
        // Each round leaves a useless transform behind, which must be gone before the next value
        // and before the ellipse drawn after the loop.
        const DrawContext::Scope scope(context);
        context.drawLine({0, 0}, {bad, 9});
        context.drawEllipse({0, 0, bad, 50}, DrawStyle::FilledAndStroked);
        context.drawBitmap(*image, {0, 0, 9, 9}, {bad, 0});
        context.drawPoint({bad, bad}, kRed);
        context.addTransform(Transform::scaling(0, bad));
        context.drawRect({0, 0, 50, 50}, DrawStyle::FilledAndStroked);
        context.drawBitmap(*image, {0, 0, 9, 9});
        EXPECT_EQ(Bitmap::create({bad, 10}), nullptr);
    }
    EXPECT_TRUE(ink().isEmpty());
    context.drawEllipse({0, 0, 50, 50}, DrawStyle::Filled);
    EXPECT_EQ(at(25, 25), kRed);
}

TEST_F(Drawing, BlurSpreadsAPixelEvenlyOverItsBox) {
    context.drawPoint({50, 50}, kWhite);
    bitmap->boxBlur(1);
    EXPECT_EQ(ink(), (Rect{49, 49, 52, 52}));
    // Radius 1 means a box of 3 by 3, so each of the nine pixels gets a ninth of the alpha, 255 /
    // 9 = 28.
    EXPECT_EQ(countPixels(*bitmap, kWhite.withAlpha(255 / 9)), 9);

    context.fillRect({0, 0, 100, 100}, kGreen);
    // Twice this radius does not fit in a 32-bit int. The even picture must also not fade at its
    // edges, where most of the box lies outside.
    bitmap->boxBlur(2'000'000'000);
    EXPECT_EQ(countPixels(*bitmap, kGreen), 100 * 100);
}

TEST_F(Drawing, TextIsAlignedAndItsOutlineMatches) {
    FontCollection fonts;
    ASSERT_TRUE(fonts.add(*Fendrel::readWholeFile(MORVANE_TEST_FONT)));
    const auto font = Font::create("dejavu sans mono", 20, kPlain, &fonts);
    // Every glyph of this font is 0.602 em wide, and its capitals are 0.729 em high.
    EXPECT_NEAR(font->getTextWidth("H\xC3\xA9 "), 36, 0.5);

    context.setFont(font.get());
    // HH is about 24 wide, which leaves 76 to the right of it, or 38 on either side when centred.
    for (const auto& [alignment, left] :
         {std::pair{Alignment::Left, 0.0}, {Alignment::Centre, 38}, {Alignment::Right, 76}}) {
        clear();
        context.drawText("HH", {0, 0, 100, 100}, alignment);
        EXPECT_THAT(ink(), IsAbout(Rect{left + 1, 42.4, left + 23, 57}, 1.5));
    }
    clear();
    context.fillPath(font->getTextOutline("HH"));
    // The outline starts at the top left of the text line, so the baseline is near 18.6 and the
    // capitals rise 14.6 above it.
    EXPECT_THAT(ink(), IsAbout(Rect{1, 4, 23, 18.6}, 1.5));
}

TEST_F(Drawing, TextStylesShow) {
    const auto inkOf = [this](int style) {
        clear();
        const auto font = Font::create("no such family", 20, style);
        // Declared after the font, so the scope ends while the font still exists.
        const DrawContext::Scope scope(context);
        context.setFont(font.get());
        // The gaps between the letters give the underline and the strikeout room to add pixels.
        context.drawText("I I I", {0, 0, 100, 100}, Alignment::Centre, false);
        return countPixels(*bitmap, kWhite);
    };
    const int plain = inkOf(kPlain);
    EXPECT_GT(plain, 30);
    for (const int style : {kBold, kUnderline, kStrikeout})
        EXPECT_GT(inkOf(style), plain + 10) << style;
}

TEST(Fonts, RefuseBadInputAndOutliveTheirCollection) {
    auto fonts = std::make_unique<FontCollection>();
    EXPECT_FALSE(fonts->add(std::string(500, 'x')));
    EXPECT_EQ(Font::create("arial", 0), nullptr);
    fonts->add(*Fendrel::readWholeFile(MORVANE_TEST_FONT));
    const auto font = Font::create("DejaVu Sans Mono", 20, kPlain, fonts.get());
    fonts.reset();
    // The font has to keep what it needs after its collection is gone: 2 * 0.602 * 20 is about 24.
    EXPECT_NEAR(font->getTextWidth("iW"), 24, 0.5);
}

TEST(Png, KeepsAlphaAndVeryTallStrips) {
    const Color halfGreen{0, 255, 0, 128};
    const auto read = Bitmap::fromPng(makeFilmstrip({2, 20000}, {kRed, halfGreen})->toPng());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSize(), (Point{2, 40000}));
    EXPECT_EQ(read->getPixel(1, 0), kRed);
    EXPECT_THAT(read->getPixel(1, 39999), isNear(halfGreen));
}

TEST(Png, BrokenFilesGiveNoBitmap) {
    const std::string good = makeFilmstrip({30, 30}, {kRed, kBlue})->toPng();
    std::string huge = good;
    // Bytes 16 and 20 are the top bytes of width and height in a PNG header, so both sizes pass
    // two thousand million and must be refused, not allocated.
    huge[16] = huge[20] = 0x7F;
    // The closing chunk of a PNG takes 12 bytes, so cutting off 30 also damages the chunk before
    // it.
    for (const std::string& bytes : {std::string(), std::string(99, 'x'), good.substr(0, good.size() - 30), huge})
        EXPECT_EQ(Bitmap::fromPng(bytes), nullptr) << bytes.size();
}

TEST(Utf8, RoundTripsAndReadsStrayBytesAsLatin1) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9";
    EXPECT_TRUE(decodeUtf8(text) == U"a\u00E9\u20AC\U0001F3B9");
    EXPECT_EQ(encodeUtf8(decodeUtf8(text)), text);
    // Bytes that form no valid sequence become one character each, with the byte's own value. This
    // holds for the overlong C0 80 and for E2 82, which lacks its third byte.
    EXPECT_TRUE(decodeUtf8("\xB0z\xC0\x80\xE2\x82") == (std::u32string{0xB0, U'z', 0xC0, 0x80, 0xE2, 0x82}));
}

TEST(Utf8, TellsWellFormedTextFromOverlongFormsSurrogatesAndStrayBytes) {
    // The last text is U+10FFFF, the highest code point there is; F4 90 80 80 in the list below is
    // one beyond it.
    for (const char* text : {"", "plain", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(isWellFormedUtf8(text)) << text;
    for (const char* text : {"\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE9t\xE9", "\xE2\x82"})
        EXPECT_FALSE(isWellFormedUtf8(text)) << text;
}

} // namespace
