#include "engine/base/plugin/ThrottledRefresh.h"

#include <algorithm>

namespace Fendrel {

void ThrottledRefresh::startRefreshing(MainTimer& timer) {
    if (refreshIntervalMs == 0)
        return;
    refreshWanted = false;
    watchCall = timer.scheduleCall(MainTimer::kEveryTick, [this, &timer] {
        scheduleWantedRefresh(timer);
        return true;
    });
}

void ThrottledRefresh::stopRefreshing() {
    watchCall.cancel();
    refreshCall.cancel();
}

void ThrottledRefresh::scheduleWantedRefresh(MainTimer& timer) {
    if (!refreshWanted.load(std::memory_order_acquire) || refreshCall.isScheduled())
        return;
    // This tick may come a while after the request, so only what is left of the interval is waited for.
    const auto waited = steadyNow() - Instant(Instant::duration(burstStart.load(std::memory_order_relaxed)));
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(refreshIntervalMs) - waited);
    if (left.count() <= 0) {
        // A call scheduled now would wait for the next tick.
        refreshNow();
        return;
    }
    const auto leftMs = static_cast<std::uint32_t>(std::min<std::int64_t>(left.count(), refreshIntervalMs));
    refreshCall = timer.scheduleCall(leftMs, [this] {
        refreshNow();
        return false;
    });
}

void ThrottledRefresh::refreshNow() {
    // Cleared first, so that a request made during the refresh begins the next burst.
    if (refreshWanted.exchange(false))
        refresh();
}

} // namespace Fendrel
