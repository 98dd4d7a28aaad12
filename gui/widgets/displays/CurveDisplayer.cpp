#include "gui/widgets/displays/CurveDisplayer.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Random.h"
#include "engine/base/process/ScopeExit.h"
#include "platform/kit/graphics/DrawContext.h"

#include <cmath>

namespace Fendrel {
namespace {

using Kit::Point;

/// Points further outside the view than this are pulled in, so that the line toward them is still drawn.
constexpr double kFarthestPixel = 1e6;
/// More lines than this cannot be told apart on any screen.
constexpr int kMostGridDivisions = 16384;
/// Whole coordinates name a pixel here, and a thin line is sharp only when it runs through the pixel's middle.
constexpr Point kPixelCentre{0.5, 0.5};
/// The pieces of a curve's line run through the middles of rows, and meet at the edges of columns: where two of them
/// met in the middle of a column, each would cover half of it, and the two halves together less than the whole.
constexpr Point kSegmentShift{0, 0.5};

double fractionOf(double part, double whole) {
    return whole != 0 ? part / whole : 0;
}

bool isSet(Kit::Color color) {
    return color != Kit::kTransparent;
}

void drawSnappedLine(Kit::DrawContext& context, Point from, Point to) {
    from = from.rounded();
    to = to.rounded();
    const Point shift{from.y != to.y ? kPixelCentre.x : 0, from.x != to.x ? kPixelCentre.y : 0};
    const bool evenPen = std::fmod(context.getLineWidth(), 2) == 0;
    const Kit::DrawContext::Scope scope(context);
    context.setAntialiased(true);
    context.translate(evenPen ? Point{} : shift);
    context.drawLine(from, to);
}

/// The fraction may run past 1, where a uniform gradient meets a column longer than half the view, and each channel
/// then goes on toward and beyond its end until it meets the edge of its range.
Kit::Color gradientColor(const CurveStyle& style, float fraction) {
    const auto mix = [fraction](int start, int end) {
        const float channel = static_cast<float>(end - start) * fraction + static_cast<float>(start);
        return static_cast<std::uint8_t>(Dsp::clampTo(channel, 0.0f, 255.0f));
    };
    const Kit::Color start = style.fillColor;
    const Kit::Color end = style.fillColorGradientEnd;
    return {mix(start.red, end.red), mix(start.green, end.green), mix(start.blue, end.blue),
            mix(start.alpha, end.alpha)};
}

float drawDither(const CurveStyle& style) {
    return style.gradientRandomization != 0 ? Mvn::SharedRandom::unipolar() * style.gradientRandomization : 0;
}

void drawGradientColumn(Kit::DrawContext& context, const CurveStyle& style, const Kit::Rect& view, double baseY,
                        Point tip) {
    const int reach = static_cast<int>(tip.y - baseY);
    if (reach == 0)
        return context.drawPoint(tip, gradientColor(style, drawDither(style)));

    const int length = std::abs(reach);
    const float start = drawDither(style);
    const float fullStep = static_cast<float>(style.uniformGradient ? fractionOf(2, view.height()) : 1.0 / length);
    const float step = fullStep * (1 - drawDither(style) - start);

    const int direction = reach > 0 ? 1 : -1;
    const auto [nearEdge, farEdge] = std::minmax({(view.top - baseY) * direction, (view.bottom - baseY) * direction});
    const int first = Dsp::truncateTo(nearEdge, 1, length);
    const int last = Dsp::truncateTo(farEdge, 0, length);
    // The fraction is summed step by step, also over the pixels outside the view, so that each pixel has the shade
    // of its place in the column.
    float fraction = start;
    for (int distance = 1; distance <= last; ++distance, fraction += step) {
        const Point pixel{tip.x, baseY + distance * direction};
        if (distance >= first && view.contains(pixel))
            context.drawPoint(pixel, gradientColor(style, fraction));
    }
}

/// Calls `drawLineAt` with the place of each grid line along one axis.
template <typename DrawLineAt>
void forEachGridLine(float minimum, float maximum, double divisions, bool withFrame, DrawLineAt drawLineAt) {
    if (!(divisions > 0))
        return;
    divisions = std::min<double>(divisions, kMostGridDivisions);
    const int skipped = withFrame ? 0 : 1;
    for (int line = skipped; line <= static_cast<int>(divisions) - skipped; ++line)
        drawLineAt(static_cast<float>(minimum + line * (maximum - minimum) / divisions));
}

} // namespace

double ICurveDisplayer::valueToPixelX(float x) const {
    return fractionOf(x - getMinX(), getMaxX() - getMinX()) * std::max(getNumPoints() - 1, 0) + canvasRect.left;
}

double ICurveDisplayer::valueToPixelY(float value) const {
    const double lowestRow = canvasRect.height() - 1;
    const double fraction = fractionOf(static_cast<double>(value) * verticalZoom - getMinY(), getMaxY() - getMinY());
    return lowestRow - (lowestRow - canvasRect.top) * fraction;
}

float ICurveDisplayer::pixelToX(double pixelX, bool clamp) const {
    const double fraction = fractionOf(pixelX - canvasRect.left, std::max(getNumPoints() - 1, 0));
    return static_cast<float>(getMinX() + (getMaxX() - getMinX()) * (clamp ? Dsp::clampUnit(fraction) : fraction));
}

float ICurveDisplayer::pixelToY(double pixelY, bool clamp) const {
    const float minimum = getMinY();
    const float maximum = getMaxY();
    if (minimum == maximum || verticalZoom == 0)
        return minimum;
    const double lowestRow = canvasRect.height() - 1;
    const double fraction = fractionOf(lowestRow - pixelY, lowestRow - canvasRect.top);
    const auto value = static_cast<float>((minimum + (maximum - minimum) * fraction) / verticalZoom);
    return clamp ? Dsp::clampTo(value, std::min(minimum, maximum), std::max(minimum, maximum)) : value;
}

Point ICurveDisplayer::place(float x, float value) const {
    return Point{valueToPixelX(x), valueToPixelY(value)} + getView().topLeft();
}

void ICurveDisplayer::drawSegment(Kit::DrawContext& context, float x1, float y1, float x2, float y2, bool align) const {
    const Point from = place(x1, y1);
    const Point to = place(x2, y2);
    if (!std::isfinite(from.x + from.y + to.x + to.y))
        return;
    if (align)
        drawSnappedLine(context, from, to);
    else
        context.drawLine(from, to);
}

void ICurveDisplayer::fillRange(Kit::DrawContext& context, float x1, float y1, float x2, float y2,
                                double minimumWidth) const {
    const Point corner = place(x1, y1);
    Kit::Rect range = Kit::Rect::at(corner, place(x2, y2) - corner).normalised();
    range.right = std::max(range.right, range.left + minimumWidth);
    context.drawRect(range, Kit::DrawStyle::Filled);
}

void ICurveDisplayer::drawCurve(Kit::DrawContext& context, const CurveStyle& style) {
    if (getNumPoints() < 2 || getMinX() == getMaxX() || getMinY() == getMaxY())
        return;
    context.setLineWidth(1);
    context.setAntialiased(true);
    drawGrid(context, style);
    {
        beginDraw();
        const ScopeExit end([this] { endDraw(); });
        drawPoints(context, style);
        drawOverlay(context, style);
    }
    drawAxes(context, style);
}

void ICurveDisplayer::drawGrid(Kit::DrawContext& context, const CurveStyle& style) const {
    if (!isSet(style.gridColor))
        return;
    context.setLineWidth(style.gridLineWidth);
    context.setStrokeColor(style.gridColor);
    forEachGridLine(getMinX(), getMaxX(), style.gridSize.x, style.drawGridFrame,
                    [&](float x) { drawSegment(context, x, getMinY(), x, getMaxY(), true); });
    forEachGridLine(getMinY(), getMaxY(), style.gridSize.y, style.drawGridFrame,
                    [&](float y) { drawSegment(context, getMinX(), y, getMaxX(), y, true); });
}

void ICurveDisplayer::drawPoints(Kit::DrawContext& context, const CurveStyle& style) {
    const Kit::Rect view = getView();
    const auto placeColumn = [&](int column, double pixelY) {
        const Point point{canvasRect.left + column, Dsp::clampTo(pixelY, -kFarthestPixel, kFarthestPixel)};
        return (style.drawAntialiased ? point : point.rounded()) + view.topLeft();
    };
    const double baseY = placeColumn(0, valueToPixelY(mapValue(0))).y;
    const int count = getNumPoints();
    const bool drawsLine = isSet(style.curveColor) && style.curveLineWidth != 0;
    if (drawsLine) {
        context.setLineWidth(style.curveLineWidth);
        context.setStrokeColor(style.curveColor);
    }

    // Column by column, the fill and then the line that leads to it: a thick line is covered where it reaches over
    // the fills of the columns after it.
    Point previous;
    bool continues = false;
    for (int column = 0; column < count; ++column) {
        const float position = static_cast<float>(column) / static_cast<float>(count - 1);
        const double pixelY = valueToPixelY(mapValue(getValueAt(position)));
        if (!std::isfinite(pixelY)) {
            continues = false;
            continue;
        }
        const Point point = placeColumn(column, pixelY);
        if (style.fillWithGradient)
            drawGradientColumn(context, style, view, baseY, point);
        else if (isSet(style.fillColor))
            context.fillRect(Kit::Rect{point.x, baseY, point.x + 1, point.y}.rounded(), style.fillColor);

        if (std::exchange(continues, true) && drawsLine)
            context.drawLine(previous + kSegmentShift, point + kSegmentShift);
        previous = point;
    }
}

void ICurveDisplayer::drawAxes(Kit::DrawContext& context, const CurveStyle& style) const {
    context.setLineWidth(style.axisLineWidth);
    if (isSet(style.horizontalAxisColor)) {
        const float y = mapValue(style.horizontalAxisValue);
        context.setStrokeColor(style.horizontalAxisColor);
        drawSegment(context, getMinX(), y, getMaxX(), y, true);
    }
    if (isSet(style.verticalAxisColor)) {
        context.setStrokeColor(style.verticalAxisColor);
        drawSegment(context, style.verticalAxisValue, getMinY(), style.verticalAxisValue, getMaxY(), true);
    }
}

} // namespace Fendrel
