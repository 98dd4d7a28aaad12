// An outline made of lines and cubic curves. It belongs to no context and may be kept between drawings.
#pragma once

#include "platform/kit/graphics/Geometry.h"

#include <array>
#include <vector>

namespace Kit {

enum class FillRule { NonZero, EvenOdd };

class Path {
public:
    enum class Verb { Move, Line, Curve, Close };

    /// Every subpath begins with a Move. A Curve uses all three points, a Move or Line the first.
    struct Segment {
        Verb verb = Verb::Move;
        std::array<Point, 3> points;
    };

    void moveTo(Point point);
    /// Without a current point, this and `curveTo` start a subpath at their first point.
    void lineTo(Point point);
    void curveTo(Point control1, Point control2, Point end);
    void close();

    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void addEllipse(const Rect& rect);
    /// An arc of the ellipse in `rect`, joined by a line to an open subpath. 0 degrees points right.
    void addArc(const Rect& rect, double startDegrees, double endDegrees, bool clockwise);

    const std::vector<Segment>& getSegments() const { return segments; }
    /// Covers every point, control points included.
    Rect getBounds() const { return bounds; }
    /// False when the path is empty or holds a point that is not finite.
    bool isDrawable() const { return finite && !segments.empty(); }

private:
    void append(Verb verb, Point first, Point second, Point third);
    void beginSubpathIfNeeded(Point fallback);
    void addSweep(const Rect& rect, double startDegrees, double sweepDegrees);

    std::vector<Segment> segments;
    Rect bounds;
    Point subpathStart;
    bool open = false;
    bool finite = true;
};

} // namespace Kit
