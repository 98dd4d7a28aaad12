#include "engine/base/threads/AsyncRunnableQueue.h"

#include "engine/base/threads/MultipleWritersQueue.h"

namespace Fendrel {

AsyncRunnableQueue::AsyncRunnableQueue(std::size_t capacity)
    : queue(std::make_unique<MultipleWritersQueue<std::unique_ptr<Runnable>>>(capacity)) {}

AsyncRunnableQueue::~AsyncRunnableQueue() = default;

void AsyncRunnableQueue::push(std::unique_ptr<Runnable> runnable) {
    queue->push(std::move(runnable));
}

void AsyncRunnableQueue::postCall(const Lifetime& owner, std::function<void()> call, bool forceAsync) {
    if (actsAtOnce(forceAsync))
        call();
    else
        push(std::make_unique<LambdaToDelegate>(std::move(call), owner.watch()));
}

bool AsyncRunnableQueue::runOne() {
    const auto runnable = queue->pop();
    if (!runnable)
        return false;
    try {
        (*runnable)->run();
    } catch (...) {
        // Whoever posted it is no longer there to be told, and the runnables behind it must still run.
    }
    return true;
}

void AsyncRunnableQueue::drain() {
    while (runOne()) {
    }
}

GlobalEventsQueue::GlobalEventsQueue(MainTimer& timer, std::size_t capacity)
    : AsyncRunnableQueue(capacity), timer(timer) {
    resume();
}

void GlobalEventsQueue::resume() {
    drainCall = timer.scheduleCall(MainTimer::kEveryTick, [this] {
        drain();
        return true;
    });
}

void GlobalEventsQueue::suspend() {
    drainCall.cancel();
    drain();
}

void GlobalEventsQueue::flush() {
    suspend();
    resume();
}

} // namespace Fendrel
