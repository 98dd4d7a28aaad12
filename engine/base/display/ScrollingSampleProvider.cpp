#include "engine/base/display/ScrollingSampleProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Fendrel {
namespace {

/// `numerator / denominator` for 0 <= numerator < denominator < 2^63, rounded once to the nearest float (ties to even).
/// Long division gives the quotient's bits exactly, however wide the two numbers are.
float roundedQuotient(std::uint64_t numerator, std::uint64_t denominator) {
    if (numerator == 0)
        return 0.0f;
    std::uint64_t remainder = numerator;
    int exponent = 0;
    // The leading bit, then the 23 bits behind it and one more to round by.
    std::uint32_t bits = 0;
    while (bits == 0) {
        remainder <<= 1;
        --exponent;
        if (remainder >= denominator) {
            remainder -= denominator;
            bits = 1;
        }
    }
    for (int bit = 0; bit < 24; ++bit) {
        remainder <<= 1;
        bits <<= 1;
        if (remainder >= denominator) {
            remainder -= denominator;
            bits |= 1;
        }
    }
    const bool halfOrMore = (bits & 1) != 0;
    bits >>= 1;
    if (halfOrMore && (remainder != 0 || (bits & 1) != 0))
        ++bits;
    return std::ldexp(static_cast<float>(bits), exponent - 23);
}

} // namespace

ScrollingSampleProvider::ScrollingSampleProvider(int numPoints)
    : points(static_cast<std::size_t>(std::max(numPoints, 0))) {
    const std::uint64_t last = std::uint64_t{points.size()} * points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float height = roundedQuotient(std::uint64_t{i} * i, last);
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
