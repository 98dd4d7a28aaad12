// Turns a burst of changes, made on any thread, into one refresh on the GUI thread.
#pragma once

#include "engine/base/threads/MainTimer.h"

#include <atomic>
#include <cstdint>

namespace Fendrel {

class ThrottledRefresh {
public:
    /// Any thread: it only sets a flag. The refresh comes one interval after the first request of a burst.
    void requestRefresh() { refreshWanted.store(true, std::memory_order_release); }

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

    std::uint32_t refreshIntervalMs = 0;
    std::atomic<bool> refreshWanted = false;
    MainTimer::CallID watchCall;
    MainTimer::CallID refreshCall;
};

} // namespace Fendrel
