#include "engine/base/threads/SimpleAsyncRunnableQueue.h"

#include "engine/base/threads/UiThread.h"

namespace Fendrel {
namespace {

void deliver(const SimpleAsyncRunnableQueueMessage& message) {
    if (message.function && message.owner.isAlive())
        message.function(message.object, message.value);
}

} // namespace

SimpleAsyncRunnableQueue::SimpleAsyncRunnableQueue(Consumer consumer, std::size_t capacity)
    : consumer(consumer), ring(capacity) {}

void SimpleAsyncRunnableQueue::post(Message message) {
    if (consumer == Consumer::kUiThread && isUiThread())
        deliver(message);
    else
        enqueue(std::move(message));
}

void SimpleAsyncRunnableQueue::enqueue(Message message) {
    // A push that is refused leaves the message as it was, for the second try.
    if (!ring.push(std::move(message))) {
        ring.pop();
        ring.push(std::move(message)); // NOLINT(bugprone-use-after-move)
    }
}

bool SimpleAsyncRunnableQueue::runOne() {
    const auto message = ring.pop();
    if (!message)
        return false;
    try {
        // Objects die on the GUI thread: work there needs no pin, and may itself delete its object.
        std::optional<Lifetime::Pin> pin;
        if (consumer == Consumer::kAudioThread)
            pin.emplace(message->owner);
        deliver(*message);
    } catch (...) {
        // Whoever posted it is no longer there to be told, and the messages behind it must still run.
    }
    return true;
}

void SimpleAsyncRunnableQueue::runAll() {
    while (runOne()) {
    }
}

} // namespace Fendrel
