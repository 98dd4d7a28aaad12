// The drawing half of every view that shows a curve: envelopes, filter responses, waveforms. GUI thread only.
#pragma once

#include "platform/kit/graphics/Color.h"
#include "platform/kit/graphics/Geometry.h"

namespace Kit {
class DrawContext;
}

namespace Fendrel {

/// What has the colour `Kit::kTransparent` is not drawn.
struct CurveStyle {
    Kit::Color curveColor = Kit::kTransparent;
    /// The plain fill, or where the gradient starts: at the base line.
    Kit::Color fillColor = Kit::kTransparent;
    Kit::Color fillColorGradientEnd = Kit::kTransparent;
    bool fillWithGradient = false;
    /// The gradient spans half the view's height, instead of each column's own length.
    bool uniformGradient = false;
    float gradientRandomization = 0;
    double curveLineWidth = 1;
    Kit::Color horizontalAxisColor = Kit::kTransparent;
    float horizontalAxisValue = 0;
    Kit::Color verticalAxisColor = Kit::kTransparent;
    float verticalAxisValue = 0;
    double axisLineWidth = 1;
    /// For the view's own use.
    Kit::Color playHeadColor = Kit::kTransparent;
    double gridLineWidth = 1;
    /// The number of divisions along each axis.
    Kit::Point gridSize{};
    Kit::Color gridColor = Kit::kTransparent;
    bool drawGridFrame = false;
    /// False snaps every point to a whole pixel.
    bool drawAntialiased = true;
};

/// Pixel coordinates count from the view's top left corner.
class ICurveDisplayer {
public:
    virtual ~ICurveDisplayer() = default;

    /// One point is drawn per pixel column.
    virtual int getNumPoints() const = 0;
    /// The bounds of the view that carries the curve.
    virtual Kit::Rect getView() const = 0;
    virtual float getMinX() const { return 0; }
    virtual float getMaxX() const { return 1; }
    virtual float getMinY() const { return -1; }
    virtual float getMaxY() const { return 1; }
    /// `position` runs from 0 to 1, whatever the range of x.
    virtual float getValueAt(float position) = 0;
    virtual float mapValue(float value) const { return value; }

    /// Grid, fill, line, overlay and axes. Nothing with fewer than two points or an empty range.
    virtual void drawCurve(Kit::DrawContext& context, const CurveStyle& style);
    /// A line between two points of the curve's plane, with the context's pen. `align` snaps them to whole pixels.
    void drawSegment(Kit::DrawContext& context, float x1, float y1, float x2, float y2, bool align) const;
    /// A rectangle of the curve's plane, in the context's fill colour.
    void fillRange(Kit::DrawContext& context, float x1, float y1, float x2, float y2, double minimumWidth) const;

    // Without a range to divide by, these four give the place or the value of the minimum.
    double valueToPixelX(float x) const;
    double valueToPixelY(float value) const;
    float pixelToX(double pixelX, bool clamp) const;
    float pixelToY(double pixelY, bool clamp) const;

    Kit::Rect canvasRect;
    /// Multiplies every value before it is placed.
    float verticalZoom = 1;

protected:
    /// Bracket the calls to `getValueAt` and `drawOverlay`.
    virtual void beginDraw() {}
    virtual void endDraw() {}
    /// Over the curve and under the axes.
    virtual void drawOverlay(Kit::DrawContext&, const CurveStyle&) {}

private:
    /// In the coordinates of the view's bounds.
    Kit::Point place(float x, float value) const;
    void drawGrid(Kit::DrawContext& context, const CurveStyle& style) const;
    void drawPoints(Kit::DrawContext& context, const CurveStyle& style);
    void drawAxes(Kit::DrawContext& context, const CurveStyle& style) const;
};

} // namespace Fendrel
