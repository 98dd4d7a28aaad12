// A small value that one thread writes while others read it, and that says nothing about any other data.
#pragma once

#include <atomic>

namespace Fendrel {

/// Reads, assigns and copies like a plain `T`, and costs no more.
template <typename T>
class Relaxed {
    static_assert(std::atomic<T>::is_always_lock_free);

public:
    constexpr Relaxed(T initial = T{}) noexcept : value(initial) {}
    Relaxed(const Relaxed& other) noexcept : value(other.get()) {}

    Relaxed& operator=(const Relaxed& other) noexcept { return *this = other.get(); }
    Relaxed& operator=(T newValue) noexcept {
        value.store(newValue, std::memory_order_relaxed);
        return *this;
    }

    T get() const noexcept { return value.load(std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

private:
    std::atomic<T> value;
};

} // namespace Fendrel
