// Counts the heap traffic of the calling thread, to prove that audio code causes none.
#pragma once

#include <cstddef>
#include <utility>

namespace Testing {

/// How often this thread has called `operator new` or `operator delete` so far.
std::size_t heapOperationsSoFar();

/// How often `work` allocates or frees.
template <typename Work>
std::size_t countAllocations(Work&& work) {
    const std::size_t before = heapOperationsSoFar();
    std::forward<Work>(work)();
    return heapOperationsSoFar() - before;
}

} // namespace Testing
