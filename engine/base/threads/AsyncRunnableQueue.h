// Brings calls and events from any thread to the GUI thread. Queuing allocates; nothing is ever dropped for room.
#pragma once

#include "engine/base/threads/MainTimer.h"
#include "engine/base/threads/Runnable.h"
#include "engine/base/threads/UiThread.h"

#include <cstddef>
#include <memory>

namespace Fendrel {

template <typename T>
class MultipleWritersQueue;

/// The size of each of a plug-in's three queues.
inline constexpr std::size_t kRunnableQueueCapacity = 10240;

/// The posting operations act at once on the GUI thread, unless `forceAsync` is set, and queue on any other.
class AsyncRunnableQueue {
public:
    explicit AsyncRunnableQueue(std::size_t capacity = kRunnableQueueCapacity);
    /// What still waits is deleted without being run.
    ~AsyncRunnableQueue();

    void push(std::unique_ptr<Runnable> runnable);

    /// Dropped when `owner` dies first.
    void postCall(const Lifetime& owner, std::function<void()> call, bool forceAsync = false);

    /// Does nothing while the event is disabled or has no subscribers. Dropped when the event dies first.
    template <typename T>
    void postEvent(mvnevents::Event<T>& event, const std::remove_cvref_t<T>& value, bool forceAsync = false) {
        postEventFor({}, event, value, forceAsync);
    }

    /// For a value that points to an object: also dropped when `owner` dies first.
    template <typename T>
    void postEvent(const Lifetime& owner, mvnevents::Event<T>& event, const std::remove_cvref_t<T>& value,
                   bool forceAsync = false) {
        postEventFor(owner.watch(), event, value, forceAsync);
    }

    /// Runs and deletes the oldest runnable; false when there is none. Its exceptions are dropped. GUI thread.
    bool runOne();
    /// Runs until nothing is left. GUI thread.
    void drain();

private:
    static bool actsAtOnce(bool forceAsync) { return !forceAsync && isUiThread(); }

    template <typename T>
    void postEventFor(Lifetime::Watch owner, mvnevents::Event<T>& event, const std::remove_cvref_t<T>& value,
                      bool forceAsync) {
        if (!event.isEnabled() || !event.hasSubscribers())
            return;
        if (actsAtOnce(forceAsync))
            EventRunnableAdaptor<T>(event, value).run();
        else
            push(std::make_unique<EventRunnableAdaptor<T>>(event, value, std::move(owner)));
    }

    std::unique_ptr<MultipleWritersQueue<std::unique_ptr<Runnable>>> queue;
};

/// The plug-in's queue, which its main timer drains on every tick.
class GlobalEventsQueue : public AsyncRunnableQueue {
public:
    explicit GlobalEventsQueue(MainTimer& timer, std::size_t capacity = kRunnableQueueCapacity);

    void resume();
    /// Ends the draining by the timer and runs what waits now. GUI thread.
    void suspend();
    /// Runs what waits now and leaves the queue resumed. GUI thread.
    void flush();

private:
    MainTimer& timer;
    MainTimer::CallID drainCall;
};

} // namespace Fendrel
