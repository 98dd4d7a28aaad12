#include "engine/base/threads/ThrottledAction.h"

#include <exception>

namespace Fendrel {

ThrottledAction::ThrottledAction(MainTimer& timer, std::uint32_t delayMs) {
    // Scheduling allocates, so a request only leaves a mark, which the next tick finds.
    watchCall = timer.scheduleCall(MainTimer::kEveryTick, [this, &timer, delayMs] {
        if (advance(State::Requested, State::Waiting)) {
            delayedCall = timer.scheduleCall(delayMs, [this] {
                runUnlessRequestedAgain();
                return false;
            });
        }
        return true;
    });
}

void ThrottledAction::cancel() {
    state = State::Idle;
    delayedCall.cancel();
}

void ThrottledAction::runNow() {
    cancel();
    execute();
}

void ThrottledAction::runUnlessRequestedAgain() {
    if (state != State::Waiting)
        return;
    try {
        execute();
    } catch (const std::exception&) {
        // Whoever asked is no longer there to be told.
    }
    advance(State::Waiting, State::Idle);
}

} // namespace Fendrel
