#include "engine/base/plugin/ThrottledRefresh.h"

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
    if (!refreshWanted || refreshCall.isScheduled())
        return;
    refreshCall = timer.scheduleCall(refreshIntervalMs, [this] {
        // Cleared first, so that a request made during the refresh begins the next burst.
        if (refreshWanted.exchange(false))
            refresh();
        return false;
    });
}

} // namespace Fendrel
