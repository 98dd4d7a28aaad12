#include "platform/os/GuiTimer.h"

#include "platform/os/Clock.h"
#include "platform/os/GuiCall.h"
#include "platform/os/Native.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Fendrel {

struct GuiTimer::State {
    std::function<void()> callback;
    std::chrono::milliseconds period{1};
    void* nativeTimer = nullptr;

    /// Held while the callback runs, so that a destructor on another thread waits for it.
    std::recursive_mutex mutex;
    Instant due;
    bool stopped = false;
    bool firing = false;
};

namespace {

using SharedState = std::shared_ptr<GuiTimer::State>;

std::mutex listMutex;
std::vector<SharedState> timers;

std::vector<SharedState> liveTimers() {
    const std::scoped_lock lock(listMutex);
    return timers;
}

enum class When { always, ifDue };

void fire(GuiTimer::State& timer, When when) {
    const GuiCall call;
    const std::unique_lock lock(timer.mutex, std::try_to_lock);
    if (!lock || timer.stopped || timer.firing)
        return;
    const Instant now = steadyNow();
    if (when == When::ifDue && now < timer.due)
        return;

    timer.due = now + timer.period;
    timer.firing = true;
    try {
        timer.callback();
    } catch (...) {
        // The caller is the host's message loop or idle call: nothing may be thrown into it.
    }
    timer.firing = false;
}

void nativeTimerFired(void* context) {
    for (const SharedState& timer : liveTimers())
        if (timer.get() == context)
            fire(*timer, When::always);
}

} // namespace

GuiTimer::GuiTimer(int periodMs, std::function<void()> callback) : state(std::make_shared<State>()) {
    state->callback = std::move(callback);
    state->period = std::chrono::milliseconds(std::max(periodMs, 1));
    state->due = steadyNow() + state->period;
    {
        const std::scoped_lock lock(listMutex);
        timers.push_back(state);
    }
    state->nativeTimer = Native::startTimer(static_cast<int>(state->period.count()), nativeTimerFired, state.get());
}

GuiTimer::~GuiTimer() {
    Native::stopTimer(state->nativeTimer);
    {
        const std::scoped_lock lock(listMutex);
        std::erase(timers, state);
    }
    const std::scoped_lock lock(state->mutex);
    state->stopped = true;
}

void pumpGuiTimers() {
    for (const SharedState& timer : liveTimers())
        fire(*timer, When::ifDue);
}

} // namespace Fendrel
