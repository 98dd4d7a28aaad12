#include "platform/os/Clock.h"

#include <atomic>

namespace Fendrel {
namespace {

std::atomic<bool> isManual = false;
std::atomic<Instant::rep> manualTicks = 0;

} // namespace

Instant steadyNow() {
    return isManual ? Instant(Instant::duration(manualTicks)) : std::chrono::steady_clock::now();
}

ManualClock::ManualClock() {
    manualTicks = steadyNow().time_since_epoch().count();
    isManual = true;
}

ManualClock::~ManualClock() {
    isManual = false;
}

void ManualClock::advance(std::chrono::nanoseconds time) {
    manualTicks += std::chrono::duration_cast<Instant::duration>(time).count();
}

} // namespace Fendrel
