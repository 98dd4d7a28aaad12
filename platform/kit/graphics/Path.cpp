/*
 * Records an outline as a list of segments. Lines, curves and whole shapes all end in append,
 * which keeps the bounds and the finite flag up to date; round shapes and arcs get there through
 * addSweep, which cuts them into cubic curves. The open flag says whether a subpath is in
 * progress, and so whether a line or curve needs a Move first and whether a sweep joins on or
 * starts afresh.
 */
#include "platform/kit/graphics/Path.h"

#include <cmath>
#include <numbers>

namespace Kit {

// Callers repeat a point in the places a verb does not use, so that all three can be measured
// alike.
void Path::append(Verb verb, Point first, Point second, Point third) {
    // The first point seeds the bounds; otherwise they would take in (0, 0).
    if (segments.empty())
        bounds = Rect::at(first, {});
    for (const Point point : {first, second, third}) {
        bounds = bounds.united(Rect::at(point, {}));
        // One bad point makes the path undrawable for good, whatever is added later.
        finite = finite && std::isfinite(point.x) && std::isfinite(point.y);
    }
    segments.push_back({verb, {first, second, third}});
}

// After a close, drawing goes on from the start of the closed subpath; the fallback serves an
// empty path.
void Path::beginSubpathIfNeeded(Point fallback) {
    if (!open)
        moveTo(segments.empty() ? fallback : subpathStart);
}

void Path::moveTo(Point point) {
    append(Verb::Move, point, point, point);
    subpathStart = point;
    open = true;
}

void Path::lineTo(Point point) {
    beginSubpathIfNeeded(point);
    append(Verb::Line, point, point, point);
}

void Path::curveTo(Point control1, Point control2, Point end) {
    beginSubpathIfNeeded(control1);
    append(Verb::Curve, control1, control2, end);
}

void Path::close() {
    if (open)
        append(Verb::Close, subpathStart, subpathStart, subpathStart);
    open = false;
}

void Path::addRect(const Rect& rect) {
    moveTo(rect.topLeft());
    lineTo({rect.right, rect.top});
    lineTo({rect.right, rect.bottom});
    lineTo({rect.left, rect.bottom});
    close();
}

void Path::addRoundedRect(const Rect& rect, double radius) {
    const Rect box = rect.normalised();
    // Limited by the shorter side so that corners never overlap: a 100 by 20 box with radius 15
    // gets a diameter of 20.
    const double diameter = std::min({2 * radius, box.width(), box.height()});
    // A zero, negative or NaN radius gives square corners.
    if (!(diameter > 0))
        return addRect(box);

    const Rect corner = box.withSize({diameter, diameter});
    const Point travel = box.size() - corner.size();
    // Keeps the first sweep from being joined to an earlier subpath. The later sweeps do join on,
    // and those lines form the straight sides.
    open = false;
    addSweep(corner, 180, 90);
    addSweep(corner.movedBy({travel.x, 0}), 270, 90);
    addSweep(corner.movedBy(travel), 0, 90);
    addSweep(corner.movedBy({0, travel.y}), 90, 90);
    close();
}

void Path::addEllipse(const Rect& rect) {
    open = false;
    addSweep(rect, 0, 360);
    close();
}

void Path::addArc(const Rect& rect, double startDegrees, double endDegrees, bool clockwise) {
    const double direction = clockwise ? 1 : -1;
    double sweep = (endDegrees - startDegrees) * direction;
    if (!std::isfinite(sweep))
        return;
    // Adds whole turns until the sweep is positive: clockwise from 350 to 10 is -340, which
    // becomes 20. Sweeps beyond a full turn are cut to 360 below.
    if (sweep < 0)
        sweep -= 360 * std::floor(sweep / 360);
    addSweep(rect, startDegrees, std::clamp(sweep, 0.0, 360.0) * direction);
}

void Path::addSweep(const Rect& rect, double startDegrees, double sweepDegrees) {
    constexpr double kRadiansPerDegree = std::numbers::pi / 180;
    const Transform fromUnitCircle =
        Transform::scaling(rect.width() / 2, rect.height() / 2).then(Transform::translation(rect.centre()));
    const auto radial = [](double angle) { return Point{std::cos(angle), std::sin(angle)}; };
    const auto tangent = [](double angle) { return Point{-std::sin(angle), std::cos(angle)}; };

    double angle = startDegrees * kRadiansPerDegree;
    if (open)
        lineTo(fromUnitCircle.apply(radial(angle)));
    else
        moveTo(fromUnitCircle.apply(radial(angle)));

    // One cubic follows a quarter of a circle to within 0.03 % of its radius.
    const int pieces = static_cast<int>(std::ceil(std::abs(sweepDegrees) / 90));
    // A sweep of 0 has no pieces, so the division is never reached and just the move or line above
    // remains.
    for (int piece = 0; piece < pieces; ++piece) {
        const double step = sweepDegrees * kRadiansPerDegree / pieces;
        // The distance of the control points along the tangents, about 0.552 for a quarter turn.
        // It is negative for an anticlockwise step, which turns the tangents round.
        const double reach = 4.0 / 3 * std::tan(step / 4);
        const double next = angle + step;
        curveTo(fromUnitCircle.apply(radial(angle) + tangent(angle) * reach),
                fromUnitCircle.apply(radial(next) - tangent(next) * reach), fromUnitCircle.apply(radial(next)));
        angle = next;
    }
}

} // namespace Kit
