// A periodic callback on the GUI thread. On Windows the message loop of the thread that made the timer drives it. On
// Linux there is no loop of ours, so whoever is given time by the host calls `pumpGuiTimers`.
#pragma once

#include <functional>
#include <memory>

namespace Fendrel {

class GuiTimer {
public:
    /// Starts at once. A period below 1 ms counts as 1 ms.
    GuiTimer(int periodMs, std::function<void()> callback);
    /// No callback runs afterwards. A callback may destroy its own timer.
    ~GuiTimer();
    GuiTimer(const GuiTimer&) = delete;
    GuiTimer& operator=(const GuiTimer&) = delete;

    struct State;

private:
    std::shared_ptr<State> state;
};

/// Runs, once each, the callbacks of the timers that are due by `steadyNow`. Missed periods are not made up for, a
/// callback is never re-entered, and what it throws is dropped. Works on every system.
void pumpGuiTimers();

/// False where a message loop drives the timers.
#ifdef _WIN32
inline constexpr bool kGuiTimersNeedPumping = false;
#else
inline constexpr bool kGuiTimersNeedPumping = true;
#endif

} // namespace Fendrel
