// Turns a run-time choice into a compile-time one, so that a block picks its kernel once. Any thread.
#pragma once

#include <type_traits>

namespace Fendrel::Dsp {

/// Calls `use` with a `std::integral_constant` for `index`. An index outside 0..`Count` - 1 counts as 0.
template <int Count, typename Use>
decltype(auto) withConstantIndex(int index, Use&& use) {
    if constexpr (Count > 1) {
        if (index != Count - 1) {
            return withConstantIndex<Count - 1>(index, use);
        }
    }
    return use(std::integral_constant<int, Count - 1>{});
}

/// Calls `use` with `std::true_type` or `std::false_type`.
template <typename Use>
decltype(auto) withConstantFlag(bool flag, Use&& use) {
    return flag ? use(std::true_type{}) : use(std::false_type{});
}

} // namespace Fendrel::Dsp
