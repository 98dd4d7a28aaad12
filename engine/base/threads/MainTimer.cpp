#include "engine/base/threads/MainTimer.h"

#include "platform/os/Clock.h"
#include "platform/os/GuiTimer.h"

#include <atomic>
#include <list>
#include <mutex>
#include <utility>

namespace Fendrel {
namespace {

/// The right to fire, which one main timer of the library has at a time.
class FirePermit {
public:
    FirePermit() = default;
    ~FirePermit() {
        if (granted)
            taken = false;
    }
    FirePermit(const FirePermit&) = delete;
    FirePermit& operator=(const FirePermit&) = delete;

    explicit operator bool() const { return granted; }

private:
    static inline std::atomic<bool> taken{false};
    bool granted = !taken.exchange(true);
};

} // namespace

struct MainTimer::Call {
    Call(std::uint32_t intervalMs, Function function) : function(std::move(function)), intervalMs(intervalMs) {}

    void runIfDue(Instant now) {
        if (cancelled || now - lastRun < std::chrono::milliseconds(intervalMs))
            return;
        try {
            if (!function())
                cancelled = true;
            lastRun = now;
        } catch (...) {
            // The call stays due, and those behind it still get their turn.
        }
    }

    Function function;
    std::atomic<std::uint32_t> intervalMs;
    Instant lastRun = steadyNow();
    std::atomic<bool> cancelled{false};
};

/// Any thread appends. Only a fire removes, so a fire can keep its place in the list while the mutex is free.
struct MainTimer::Schedule {
    using Calls = std::list<std::shared_ptr<Call>>;

    void runDueCalls() {
        std::unique_lock lock(mutex);
        const Instant now = steadyNow();
        auto call = calls.begin();
        // What is scheduled during this fire waits for the next one.
        for (auto remaining = calls.size(); remaining > 0; --remaining, ++call) {
            lock.unlock();
            (*call)->runIfDue(now);
            lock.lock();
        }
    }

    /// The calls are handed out to be destroyed without the mutex: what they captured may use the timer.
    Calls takeCancelledCalls() {
        Calls cancelled;
        const std::lock_guard lock(mutex);
        for (auto next = calls.begin(); next != calls.end();) {
            const auto call = next++;
            if ((*call)->cancelled)
                cancelled.splice(cancelled.end(), calls, call);
        }
        return cancelled;
    }

    std::mutex mutex;
    Calls calls;
};

MainTimer::CallID& MainTimer::CallID::operator=(CallID&& other) noexcept {
    CallID replaced(std::move(other));
    call.swap(replaced.call);
    return *this;
}

bool MainTimer::CallID::isScheduled() const {
    const auto bound = call.lock();
    return bound && !bound->cancelled;
}

void MainTimer::CallID::cancel() {
    if (const auto bound = call.lock())
        bound->cancelled = true;
}

void MainTimer::CallID::setInterval(std::uint32_t intervalMs) {
    if (const auto bound = call.lock())
        bound->intervalMs = intervalMs;
}

MainTimer::MainTimer(int periodMs)
    : schedule(std::make_shared<Schedule>()), ticker(std::make_unique<GuiTimer>(periodMs, [this] { fire(); })) {}

MainTimer::~MainTimer() {
    ticker.reset();
    const std::lock_guard lock(schedule->mutex);
    for (const auto& call : schedule->calls)
        call->cancelled = true;
}

MainTimer::CallID MainTimer::scheduleCall(std::uint32_t intervalMs, Function function) {
    auto call = std::make_shared<Call>(intervalMs, std::move(function));
    CallID id;
    id.call = call;
    const std::lock_guard lock(schedule->mutex);
    schedule->calls.push_back(std::move(call));
    return id;
}

void MainTimer::cancelCall(CallID& id, bool runNow) {
    const auto call = id.call.lock();
    if (call && !call->cancelled.exchange(true) && runNow)
        call->function();
}

void MainTimer::fire() {
    const FirePermit permit;
    if (!permit)
        return;
    const auto outlivesTheTimer = schedule;
    outlivesTheTimer->runDueCalls();
    outlivesTheTimer->takeCancelledCalls().clear();
}

} // namespace Fendrel
