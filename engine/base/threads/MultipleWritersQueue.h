// A queue that any thread fills and one thread empties. It loses nothing, and a writer never waits for the reader.
#pragma once

#include "engine/base/threads/LockFreeQueue.h"

#include <list>
#include <mutex>

namespace Fendrel {

/// What does not fit into the ring goes to an overflow list. The reader takes the lock only while that is in use.
template <typename T>
class MultipleWritersQueue {
public:
    explicit MultipleWritersQueue(std::size_t capacity) : ring(capacity) {}

    void push(T element) {
        const std::lock_guard lock(mutex);
        if (overflow.empty() && ring.push(std::move(element)))
            return;
        overflow.push_back(std::move(element));
        overflowing = true;
    }

    std::optional<T> pop() {
        if (auto element = ring.pop())
            return element;
        return overflowing ? popWhileOverflowing() : std::nullopt;
    }

private:
    std::optional<T> popWhileOverflowing() {
        const std::lock_guard lock(mutex);
        // Writers may have filled the ring since it was found empty, and what is in it is older.
        auto element = ring.pop();
        if (!element && !overflow.empty()) {
            element = std::move(overflow.front());
            overflow.pop_front();
            overflowing = !overflow.empty();
        }
        return element;
    }

    LockFreeQueue<T> ring;
    std::mutex mutex;
    std::list<T> overflow;
    std::atomic<bool> overflowing{false};
};

} // namespace Fendrel
