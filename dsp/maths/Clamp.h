// Turns untrusted values into safe ranges and table indices. NaN always gives the lower bound. Any thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <limits>

namespace Fendrel::Dsp {

/// Like `std::clamp`, but NaN gives `low`, and so do bounds in the wrong order.
template <typename T>
constexpr T clampTo(T value, T low, T high) {
    const T capped = value > high ? high : value;
    return capped >= low ? capped : low;
}

template <std::floating_point T>
constexpr T clampUnit(T value) {
    return clampTo(value, T{0}, T{1});
}

/// The whole part of `value`, limited to `low`..`high`. Unlike a cast, it is defined for every value.
constexpr int truncateTo(double value, int low, int high) {
    return static_cast<int>(clampTo<double>(value, low, high));
}

/// The whole part of `value`, limited to the range of `int`.
constexpr int truncateToInt(double value) {
    return truncateTo(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

/// The whole part of `position`, limited to 0..`count` - 1. It is 0 when `count` is not positive.
template <typename Position, std::integral Count>
constexpr int clampedIndex(Position position, Count count) {
    return truncateTo(static_cast<double>(position), 0, static_cast<int>(count) - 1);
}

/// The nearest of `count` choices spread evenly over 0..1.
template <std::integral Count>
constexpr int choiceIndex(float normalised, Count count) {
    return clampedIndex(normalised * (static_cast<float>(count) - 1.0f) + 0.5f, count);
}

/// The entry of a non-empty `table` at `clampedIndex(position)`.
template <typename Table, typename Position>
constexpr decltype(auto) clampedEntry(Table& table, Position position) {
    return table[static_cast<std::size_t>(clampedIndex(position, std::size(table)))];
}

/// The entry of a non-empty `table` at `choiceIndex(normalised)`.
template <typename Table>
constexpr decltype(auto) choiceEntry(Table& table, float normalised) {
    return clampedEntry(table, choiceIndex(normalised, std::size(table)));
}

} // namespace Fendrel::Dsp
