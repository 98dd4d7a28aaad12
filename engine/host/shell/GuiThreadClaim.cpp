#include "engine/host/shell/GuiThreadClaim.h"

#include "engine/base/threads/InlineMutex.h"
#include "engine/base/threads/UiThread.h"
#include "platform/os/GuiTimer.h"

#include <thread>

namespace Fendrel {
namespace {

InlineRecursiveMutex turnMutex;
int claimDepth = 0;

bool keepRole() {
    // A thread that holds the mutex takes the role with its next step, which ends this loop.
    while (isUiThread()) {
        if (!turnMutex.try_lock())
            std::this_thread::yield();
        else if (isUiThread())
            return true;
        else
            turnMutex.unlock();
    }
    return false;
}

bool acquire(GuiThreadClaim::Mode mode) {
    using enum GuiThreadClaim::Mode;
    switch (mode) {
    case kKeep:
        return kGuiTimersNeedPumping && keepRole();
    case kTakeIfFree:
        return turnMutex.try_lock();
    case kTake:
        turnMutex.lock();
        return true;
    default:
        return false;
    }
}

} // namespace

GuiThreadClaim::GuiThreadClaim(Mode mode) : granted(acquire(mode)) {
    if (!granted)
        return;
    ++claimDepth;
    // A message loop ties the role to its thread. A kept role is the caller's already, and only another claim, or a
    // shell made under one, can hand it on: both wait for the mutex that this claim holds.
    if (kGuiTimersNeedPumping && mode != Mode::kKeep)
        adoptUiThread();
}

GuiThreadClaim::~GuiThreadClaim() {
    if (!granted)
        return;
    --claimDepth;
    turnMutex.unlock();
}

void GuiThreadClaim::pumpTimers() const {
    if (kGuiTimersNeedPumping && granted && claimDepth == 1)
        pumpGuiTimers();
}

} // namespace Fendrel
