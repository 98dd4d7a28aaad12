// Brings small messages from any thread to the GUI thread or the audio thread, without a lock and without allocating.
#pragma once

#include "engine/base/threads/Lifetime.h"
#include "engine/base/threads/LockFreeQueue.h"

#include <cstdint>
#include <type_traits>

namespace Fendrel {

struct SimpleAsyncRunnableQueueMessage {
    void (*function)(void* object, std::uint64_t value) = nullptr;
    void* object = nullptr;
    std::uint64_t value = 0;
    /// The message is dropped when this ends first.
    Lifetime::Watch owner;

    /// A message that calls `Method`, which takes the value or nothing, on `object`.
    template <auto Method, typename T>
    static SimpleAsyncRunnableQueueMessage calling(T& object, const Lifetime& lifetime, std::uint64_t value = 0) {
        const auto call = [](void* target, [[maybe_unused]] std::uint64_t argument) {
            if constexpr (std::is_invocable_v<decltype(Method), T&>)
                (static_cast<T*>(target)->*Method)();
            else
                (static_cast<T*>(target)->*Method)(argument);
        };
        return {call, &object, value, lifetime.watch()};
    }
};

class SimpleAsyncRunnableQueue {
public:
    using Message = SimpleAsyncRunnableQueueMessage;

    enum class Consumer {
        kUiThread,    ///< A message posted on the GUI thread runs at once.
        kAudioThread, ///< Every message waits for the next block.
    };

    SimpleAsyncRunnableQueue(Consumer consumer, std::size_t capacity);

    /// Any thread. A full ring drops its oldest message.
    void post(Message message);
    /// The same, but the message waits its turn even when it comes from the GUI thread.
    void enqueue(Message message);

    /// Runs the oldest message; false when there is none. Its exceptions are dropped. The consumer's thread.
    bool runOne();
    /// Runs until nothing is left. The consumer's thread. Most calls find the ring empty, which two loads tell.
    void drain() {
        if (!ring.isEmpty())
            runAll();
    }

private:
    void runAll();

    Consumer consumer;
    LockFreeQueue<Message> ring;
};

} // namespace Fendrel
