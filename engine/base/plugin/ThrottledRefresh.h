// Turns a burst of changes, made on any thread, into one refresh on the GUI thread.
#pragma once

#include "engine/base/threads/MainTimer.h"
#include "platform/os/Clock.h"

#include <atomic>
#include <cstdint>

namespace Fendrel {

class ThrottledRefresh {
public:
    /// Any thread: it only notes the time and sets a flag. The refresh comes at the first tick one interval after the
    /// first request of a burst.
    void requestRefresh() {
        if (refreshWanted.load(std::memory_order_acquire))
            return;
        burstStart.store(steadyNow().time_since_epoch().count(), std::memory_order_relaxed);
        refreshWanted.store(true, std::memory_order_release);
    }

protected:
    /// An interval of 0 disables refreshing.
    explicit ThrottledRefresh(std::uint32_t intervalMs) : refreshIntervalMs(intervalMs) {}
    ~ThrottledRefresh() = default;

    /// Requests count only between these two calls, which belong to the GUI thread.
    void startRefreshing(MainTimer& timer);
    void stopRefreshing();

    virtual void refresh() = 0;

private:
    void scheduleWantedRefresh(MainTimer& timer);
    void refreshNow();

    std::uint32_t refreshIntervalMs = 0;
    std::atomic<bool> refreshWanted = false;
    /// When the first request of the pending burst came.
    std::atomic<Instant::rep> burstStart = 0;
    MainTimer::CallID watchCall;
    MainTimer::CallID refreshCall;
};

} // namespace Fendrel
