/*
 * Keeps colour stops sorted by offset and blends the two neighbours of an offset channel by
 * channel. The constructor adds two stops and no method removes one, so colorAt counts on a list
 * that is not empty.
 */
#include "platform/kit/graphics/Gradient.h"

#include <algorithm>
#include <cmath>

namespace Kit {

Gradient::Gradient(double firstOffset, Color first, double secondOffset, Color second) {
    addStop(firstOffset, first);
    addStop(secondOffset, second);
}

void Gradient::addStop(double offset, Color color) {
    // NaN fails the comparison and becomes 0, which keeps the list sortable.
    offset = offset > 0 ? std::min(offset, 1.0) : 0;
    // A stop goes behind earlier ones of equal offset, so the order of adding decides the sides of
    // a hard edge.
    stops.insert(std::ranges::upper_bound(stops, offset, {}, &Stop::offset), {offset, color});
}

Color Gradient::colorAt(double offset) const {
    const auto after = std::ranges::upper_bound(stops, offset, {}, &Stop::offset);
    if (after == stops.begin())
        return after->color;
    const Stop& before = *(after - 1);
    if (after == stops.end())
        return before.color;

    // Never divides by zero, since after lies strictly beyond the offset and before does not.
    const double fraction = (offset - before.offset) / (after->offset - before.offset);
    const auto mix = [&](std::uint8_t Color::*channel) {
        return static_cast<std::uint8_t>(
            std::lround(std::lerp(before.color.*channel, after->color.*channel, fraction)));
    };
    return {mix(&Color::red), mix(&Color::green), mix(&Color::blue), mix(&Color::alpha)};
}

} // namespace Kit
