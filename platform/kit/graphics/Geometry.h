// Points, rectangles and affine maps. The unit is the pixel, y grows downward and angles run clockwise in degrees.
#pragma once

#include <algorithm>
#include <optional>

namespace Kit {

/// The nearest whole pixel, halves rounded up. Safe for any input: far values are limited and NaN gives 0.
int toPixel(double coordinate);

struct Point {
    double x = 0;
    double y = 0;

    Point rounded() const;

    constexpr Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    constexpr Point operator-(Point other) const { return {x - other.x, y - other.y}; }
    constexpr Point operator-() const { return {-x, -y}; }
    constexpr Point operator*(double factor) const { return {x * factor, y * factor}; }
    constexpr bool operator==(const Point&) const = default;
};

/// The right and the bottom edge lie outside the rectangle.
struct Rect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static constexpr Rect at(Point origin, Point size) {
        return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    }
    static constexpr Rect ofSize(Point size) { return at({}, size); }

    constexpr double width() const { return right - left; }
    constexpr double height() const { return bottom - top; }
    constexpr Point size() const { return {width(), height()}; }
    constexpr Point topLeft() const { return {left, top}; }
    constexpr Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool isEmpty() const { return !(right > left && bottom > top); }
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr bool overlaps(const Rect& other) const { return !intersected(other).isEmpty(); }

    constexpr Rect movedBy(Point by) const { return {left + by.x, top + by.y, right + by.x, bottom + by.y}; }
    constexpr Rect movedTo(Point origin) const { return at(origin, size()); }
    constexpr Rect withSize(Point newSize) const { return at(topLeft(), newSize); }
    constexpr Rect inset(double x, double y) const { return {left + x, top + y, right - x, bottom - y}; }
    constexpr Rect centredIn(const Rect& other) const { return movedBy(other.centre() - centre()); }
    constexpr Rect intersected(const Rect& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    constexpr Rect united(const Rect& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    /// With its edges in order.
    constexpr Rect normalised() const {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    /// Each edge at the nearest whole pixel.
    Rect rounded() const;
    /// The smallest rectangle of whole pixels that covers this one.
    Rect roundedOutward() const;

    constexpr bool operator==(const Rect&) const = default;
};

/// Maps (x, y) to (xx x + xy y + dx, yx x + yy y + dy).
struct Transform {
    double xx = 1;
    double yx = 0;
    double xy = 0;
    double yy = 1;
    double dx = 0;
    double dy = 0;

    static constexpr Transform translation(Point by) { return {1, 0, 0, 1, by.x, by.y}; }
    static constexpr Transform scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static Transform rotation(double degrees, Point centre);

    constexpr Point apply(Point p) const { return {xx * p.x + xy * p.y + dx, yx * p.x + yy * p.y + dy}; }
    /// The bounding box of the mapped rectangle.
    Rect apply(const Rect& rect) const;
    /// This map, followed by `next`.
    Transform then(const Transform& next) const;
    /// Nothing for a map that flattens the plane or is not finite.
    std::optional<Transform> inverted() const;
    constexpr bool isTranslation() const { return xx == 1 && yx == 0 && xy == 0 && yy == 1; }
};

} // namespace Kit
