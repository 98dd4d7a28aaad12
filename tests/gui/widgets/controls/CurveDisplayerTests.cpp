/*
 * Draws a curve given by a function into a small bitmap and checks single pixels, pixel counts or
 * the bounds of all ink. Curve supplies the view, the number of points and the values, while the
 * displayer under test converts coordinates and draws. Each render starts from a new bitmap, so
 * cases can change the style or shape and draw again. Several expected colours depend on the order
 * of drawing and on how rounding adds up along a column.
 */
#include "dsp/maths/Random.h"
#include "gui/widgets/displays/CurveDisplayer.h"
#include "platform/kit/graphics/DrawContext.h"
#include "tests/support/kit/Pictures.h"

#include <functional>
#include <limits>

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Rect;

/// 101 by 51 pixels at (10, 10), so that the value 0 lies on row 35 of the picture.
struct Curve : ICurveDisplayer {
    Curve() { canvasRect = {0, 0, 101, 51}; }

    int getNumPoints() const override { return numPoints; }
    Rect getView() const override { return canvasRect.movedBy({10, 10}); }
    float getMaxY() const override { return maxY; }
    float getValueAt(float position) override { return shape(position); }

    // The bitmap belongs to the curve and is replaced by each call, so a returned reference is
    // valid only until the next render.
    const Kit::Bitmap& render(const CurveStyle& style) {
        picture = Kit::Bitmap::create({120, 70});
        Kit::DrawContext context(*picture);
        drawCurve(context, style);
        return *picture;
    }

    int numPoints = 101;
    float maxY = 1;
    std::function<float(float)> shape = [](float position) { return position < 0.5f ? 0.8f : 0.0f; };
    std::unique_ptr<Kit::Bitmap> picture;
};

// Red lies at the base line, and blue at the far end of the fill.
constexpr CurveStyle kGradient{.fillColor = kRed, .fillColorGradientEnd = kBlue, .fillWithGradient = true};

TEST(CurveDisplayer, ConvertsBothWaysAtAnyZoom) {
    Curve curve;
    curve.canvasRect = {5, 0, 106, 50};
    // A width of 101 has 100 steps: 5 + 0.5 * 100 = 55. Pixel 205 is (205 - 5) / 100 = 2, which
    // the limiting form turns into 1.
    EXPECT_EQ(curve.valueToPixelX(0.5f), 55);
    EXPECT_EQ(curve.pixelToX(55, true), 0.5f);
    EXPECT_EQ(curve.pixelToX(205, true), 1);
    EXPECT_EQ(curve.pixelToX(205, false), 2);
    EXPECT_EQ(curve.valueToPixelY(1), 0);
    EXPECT_EQ(curve.valueToPixelY(-1), 49);

    curve.verticalZoom = 2;
    // The values 1 and -1 lie on rows 0 and 49, so 24.5 is the middle, where zooming leaves the
    // value 0.
    EXPECT_EQ(curve.pixelToY(24.5, false), 0);
    EXPECT_FLOAT_EQ(curve.pixelToY(curve.valueToPixelY(0.3f), false), 0.3f);
    EXPECT_EQ(curve.pixelToY(-500, true), 1);
}

TEST(CurveDisplayer, DrawsNothingWithoutARange) {
    Curve onePoint;
    onePoint.numPoints = 1;
    EXPECT_TRUE(getInkBounds(onePoint.render(kGradient)).isEmpty());
    // One point leaves no distance between points to divide by, so any pixel converts to 0.
    EXPECT_EQ(onePoint.pixelToX(30, false), 0);

    Curve flat;
    // The upper limit now equals the lower one, -1. Conversions then answer with that value and
    // with the bottom row, 50.
    flat.maxY = -1;
    EXPECT_TRUE(getInkBounds(flat.render(kGradient)).isEmpty());
    EXPECT_EQ(flat.pixelToY(30, false), -1);
    EXPECT_EQ(flat.valueToPixelY(3), 50);
}

TEST(CurveDisplayer, DrawsGridFillLineAndAxesOverOneAnother) {
    Curve curve;
    CurveStyle style{.gridSize = {4, 0}, .gridColor = kGreen};
    // Four columns have three inner lines, and the frame below adds the two outer ones. A second
    // grid size of 0 gives no horizontal lines.
    EXPECT_EQ(countPixels(curve.render(style), kGreen), 3 * 50);
    style.drawGridFrame = true;
    EXPECT_EQ(countPixels(curve.render(style), kGreen), 5 * 50);

    style.fillColor = kRed;
    style.curveColor = kBlue;
    style.verticalAxisColor = style.horizontalAxisColor = Kit::kWhite;
    style.verticalAxisValue = 0.1f;
    style.horizontalAxisValue = -0.4f;
    style.drawAntialiased = false;
    const Kit::Bitmap& picture = curve.render(style);
    // Column 35 is position 0.25, on a grid line. The curve's 0.8 lies on row 35 - 20 = 15 and the
    // base line on row 35, so the fill hides the grid at row 25 but not at row 40. The axes, at
    // column 10 + 10 = 20 and row 35 + 10 = 45, cover both curve and grid.
    EXPECT_EQ(picture.getPixel(35, 25), kRed);
    EXPECT_EQ(picture.getPixel(35, 15), kBlue);
    EXPECT_EQ(picture.getPixel(35, 40), kGreen);
    EXPECT_EQ(picture.getPixel(20, 15), Kit::kWhite);
    EXPECT_EQ(picture.getPixel(35, 45), Kit::kWhite);

    style.curveLineWidth = 0;
    EXPECT_EQ(countPixels(curve.render(style), kBlue), 0);
}

TEST(CurveDisplayer, ShadesEachColumnFromTheBaseLine) {
    Curve curve;
    curve.shape = [](float position) { return position < 0.5f ? 1.0f : 0.0f; };
    const Kit::Bitmap& picture = curve.render(kGradient);
    EXPECT_EQ(picture.getPixel(20, 34), kRed);
    // The column fills rows 34 up to 10, 25 pixels. Row 14 is 20 steps from the start, so 20 / 25
    // = 0.8 of the way to blue: 255 * 0.8 = 204.
    EXPECT_THAT(picture.getPixel(20, 14), isNear({51, 0, 204}));
    // A value on the base line still leaves one pixel of the starting colour.
    EXPECT_EQ(picture.getPixel(90, 35), kRed);
    EXPECT_EQ(picture.getPixel(90, 34), Kit::kTransparent);

    CurveStyle dithered = kGradient;
    dithered.gradientRandomization = 0.5f;
    // Has to come before both the prediction and the drawing, which depend on the shared seed. The
    // random share moves the start of the column's gradient by up to half its length.
    Mvn::SharedRandom::seed();
    const auto blue = static_cast<std::uint8_t>(Dsp::Random().unipolar() * 0.5f * 255);
    EXPECT_NEAR(curve.render(dithered).getPixel(10, 34).blue, blue, 1);
}

TEST(CurveDisplayer, SumsTheGradientsStepPixelAfterPixel) {
    Curve curve;
    curve.shape = [](float position) { return position < 0.5f ? 1.0f : 0.0f; };
    // There the sum of the steps falls on the other side of a whole level than their product.
    EXPECT_EQ(curve.render(kGradient).getPixel(20, 14), (Kit::Color{50, 0, 204, 255}));
    CurveStyle uniform = kGradient;
    uniform.uniformGradient = true;
    // The uniform gradient spans half the view's 51 rows whatever the column's height. Row 10 has
    // 24 steps of 2 / 51, or 0.941, which gives blue 240.
    EXPECT_EQ(curve.render(uniform).getPixel(20, 10), (Kit::Color{15, 0, 240, 255}));
}

TEST(CurveDisplayer, LaysEachColumnsFillOverTheLineBeforeIt) {
    Curve curve;
    curve.shape = [](float position) { return position < 0.5f ? 0.0f : 0.8f; };
    const CurveStyle style{.curveColor = kBlue, .fillColor = kRed, .curveLineWidth = 4};
    const Kit::Bitmap& picture = curve.render(style);
    // The thick rise into column 60 reaches over the next column, whose fill comes after it.
    EXPECT_EQ(picture.getPixel(59, 25), kBlue);
    // Column 60 is filled before its own piece of the line is drawn, so the line stays on top
    // here.
    EXPECT_EQ(picture.getPixel(60, 25), kBlue);
    EXPECT_EQ(picture.getPixel(61, 25), kRed);
    EXPECT_EQ(picture.getPixel(90, 25), kRed);
}

TEST(CurveDisplayer, LimitsOnlyTheColourChannelsThatLeaveTheirRange) {
    Curve curve;
    curve.maxY = 0; // The base line is the top row, and a full column twice as long as the uniform gradient.
    curve.shape = [](float) { return -1.0f; };
    CurveStyle style = kGradient;
    style.uniformGradient = true;
    style.fillColor = {100, 255, 0, 255};
    style.fillColorGradientEnd = {150, 0, 255, 255};
    // The 49th pixel below the base line has 48 steps of 2 / 51: red 100 + 50 x 1.882, green and blue past the ends.
    EXPECT_EQ(curve.render(style).getPixel(20, 59), (Kit::Color{194, 0, 255, 255}));
}

TEST(CurveDisplayer, KeepsWildValuesInsideTheView) {
    Curve curve;
    curve.maxY = 0; // The base line is the top row, so that the uniform gradient runs past its end.
    curve.shape = [](float position) { return position < 0.5f ? -1e30f : std::numeric_limits<float>::quiet_NaN(); };
    CurveStyle style = kGradient;
    style.uniformGradient = true;
    const Kit::Bitmap& picture = curve.render(style);
    // The huge negative value is cut to the bottom row. Columns from position 0.5 on are not a
    // number and get no ink, so the right edge is 10 + 50 = 60.
    EXPECT_EQ(getInkBounds(picture), (Rect{10, 11, 60, 61}));
    // The 45th pixel has 44 steps of 2 / 51, or 1.73, past the end of the gradient, and stays at
    // the end colour.
    EXPECT_EQ(picture.getPixel(20, 55), kBlue);
}

TEST(CurveDisplayer, FillsARangeOfAtLeastTheMinimumWidth) {
    const auto picture = Kit::Bitmap::create({120, 70});
    Kit::DrawContext context(*picture);
    // The ends are given in reverse order. Positions 0.5 and 0.52 are only 2 pixels apart, so the
    // range is widened from column 60 to the minimum of 5.
    Curve().fillRange(context, 0.52f, -1, 0.5f, 1, 5);
    EXPECT_EQ(getInkBounds(*picture), (Rect{60, 10, 65, 60}));
}

} // namespace
} // namespace Fendrel
