#include "engine/base/display/ScrollingSampleProvider.h"

#include <algorithm>
#include <cstdint>

namespace Fendrel {

ScrollingSampleProvider::ScrollingSampleProvider(int numPoints)
    : points(static_cast<std::size_t>(std::max(numPoints, 0))) {
    // Up to 4096 points the squares are exact in a float, and so the quotient is rounded only once.
    const auto squareOf = [](std::size_t count) { return static_cast<float>(std::uint64_t{count} * count); };
    const float last = squareOf(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float height = squareOf(i) / last;
        points[i] = {.positive = height, .negative = -height};
    }
}

float ScrollingSampleProvider::getSample(std::uint64_t index) const {
    if (index >= points.size())
        return 0.0f;
    const Point& point = points[(index + position) % points.size()];
    return getPeakMode() == PeakMode::Negative ? point.negative : point.positive;
}

void ScrollingSampleProvider::setSample(int, std::uint64_t index, float value) {
    if (index >= points.size())
        return;
    if (value >= 0.0f)
        points[index].positive = value;
    if (value <= 0.0f)
        points[index].negative = value;
}

int ScrollingSampleProvider::shiftSamples() {
    const std::size_t oldest = position;
    if (++position >= points.size())
        position = 0;
    return static_cast<int>(oldest);
}

} // namespace Fendrel
