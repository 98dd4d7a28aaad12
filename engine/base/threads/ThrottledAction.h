// Work for the GUI thread that waits until a burst of requests, made on any thread, has ended.
#pragma once

#include "engine/base/threads/MainTimer.h"

#include <atomic>

namespace Fendrel {

/// Everything but `arm` and `isPending` belongs to the GUI thread.
class ThrottledAction {
public:
    ThrottledAction(MainTimer& timer, std::uint32_t delayMs);
    virtual ~ThrottledAction() = default;

    /// Has `execute` run once the delay has passed without another request. It neither locks nor allocates.
    void arm() { state = State::Requested; }
    bool isPending() const { return state != State::Idle; }
    void cancel();
    /// Runs `execute` whether or not it was asked for, in place of a run that is pending.
    void runNow();

protected:
    virtual void execute() = 0;

private:
    enum class State { Idle, Requested, Waiting };

    bool advance(State from, State to) { return state.compare_exchange_strong(from, to); }
    void runUnlessRequestedAgain();

    std::atomic<State> state = State::Idle;
    MainTimer::CallID watchCall;
    MainTimer::CallID delayedCall;
};

} // namespace Fendrel
