/*
 * Builds each name from a second that is claimed once per process: the local time is read, moved
 * past the last claim if need be, and printed as digits.
 */
#include "engine/base/plugin/TimestampName.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

namespace Fendrel {
namespace {

using namespace std::chrono;

/// The reading of the wall clock. Counting in it keeps the names rising when the clocks go back.
local_seconds localTimeNow() {
    const std::tm now = fmt::localtime(std::time(nullptr));
    // `tm` counts years from 1900 and months from 0.
    const local_days today{year{now.tm_year + 1900} / (now.tm_mon + 1) / now.tm_mday};
    return today + hours{now.tm_hour} + minutes{now.tm_min} + seconds{now.tm_sec};
}

local_seconds claimSecond() {
    static std::atomic<local_seconds> lastClaimed{local_seconds{}};

    const local_seconds now = localTimeNow();
    local_seconds last = lastClaimed.load();
    local_seconds next;
    // A failed exchange reloads `last`, so `next` is worked out afresh and two threads cannot
    // claim one second. With 12:00:05 claimed last and the clock at 12:00:03, the claim is
    // 12:00:06.
    do {
        next = std::max(now, last + seconds{1});
    } while (!lastClaimed.compare_exchange_weak(last, next));
    return next;
}

} // namespace

std::string makeTimestampName() {
    const local_seconds stamp = claimSecond();
    const local_days midnight = floor<days>(stamp);
    const year_month_day date{midnight};
    const hh_mm_ss time{stamp - midnight};
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", int{date.year()}, unsigned{date.month()}, unsigned{date.day()},
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

} // namespace Fendrel
