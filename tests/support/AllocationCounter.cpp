/*
 * Replaces the global operators new and delete with versions that count on top of malloc and free.
 * All forms end in allocate() or release(), so memory from any form of new fits any form of
 * delete.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// One counter per thread, so other threads' traffic does not show and no lock is needed.
thread_local std::size_t heapOperations = 0;

void* allocate(std::size_t size) noexcept {
    ++heapOperations;
    // malloc(0) may return null, which would look like a failure; new must return a real address
    // even for size 0.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}

void release(void* memory) noexcept {
    // Deleting null frees nothing and is not counted.
    if (memory != nullptr)
        ++heapOperations;
    std::free(memory);
}

} // namespace

std::size_t Testing::heapOperationsSoFar() {
    return heapOperations;
}

// Every form is replaced: the sanitizers bring their own, which would otherwise be paired with ours.
void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    release(memory);
}
