/*
 * Rounds coordinates to whole pixels and builds, chains and inverts affine maps. Rotation and
 * inversion are put together from simpler maps with then, so the order of those calls decides the
 * result.
 */
#include "platform/kit/graphics/Geometry.h"

#include <cmath>
#include <numbers>

namespace Kit {

int toPixel(double coordinate) {
    constexpr double kLimit = 1 << 28;
    // NaN is tested first because clamp would let it through, and the limit keeps the conversion
    // within int. Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    return std::isnan(coordinate) ? 0 : static_cast<int>(std::floor(std::clamp(coordinate, -kLimit, kLimit) + 0.5));
}

Point Point::rounded() const {
    return {std::floor(x + 0.5), std::floor(y + 0.5)};
}

Rect Rect::rounded() const {
    return {std::floor(left + 0.5), std::floor(top + 0.5), std::floor(right + 0.5), std::floor(bottom + 0.5)};
}

Rect Rect::roundedOutward() const {
    return {std::floor(left), std::floor(top), std::ceil(right), std::ceil(bottom)};
}

Transform Transform::rotation(double degrees, Point centre) {
    const double radians = degrees * std::numbers::pi / 180;
    // With y growing downward this turns clockwise: 90 degrees take (1, 0) to (0, 1).
    const Transform turn{std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0};
    return translation(-centre).then(turn).then(translation(centre));
}

Rect Transform::apply(const Rect& rect) const {
    // Starts at a mapped corner, as an empty box would draw (0, 0) into the result.
    Rect box = Rect::at(apply(rect.topLeft()), {});
    for (const Point corner : {Point{rect.right, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}})
        box = box.united(Rect::at(apply(corner), {}));
    return box;
}

Transform Transform::then(const Transform& next) const {
    const Point origin = next.apply(Point{dx, dy});
    return {next.xx * xx + next.xy * yx,
            next.yx * xx + next.yy * yx,
            next.xx * xy + next.xy * yy,
            next.yx * xy + next.yy * yy,
            origin.x,
            origin.y};
}

std::optional<Transform> Transform::inverted() const {
    const double determinant = xx * yy - xy * yx;
    // Refuses a determinant that is zero, subnormal, infinite or NaN.
    if (!std::isnormal(determinant) || !std::isfinite(dx + dy))
        return std::nullopt;
    const Transform linear{yy / determinant, -yx / determinant, -xy / determinant, xx / determinant, 0, 0};
    // Undoes the shift before the linear part: with a scale of 2 and a shift of 10, 14 goes to 4
    // and then to 2.
    return translation({-dx, -dy}).then(linear);
}

} // namespace Kit
