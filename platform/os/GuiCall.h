// Marks the calls in which the host or the system lets our GUI code run. A message box, a menu or a dialog inside one
// runs the host's message loop, and from there the host may ask for the end of what the call is still using.
#pragma once

#include <functional>
#include <vector>

namespace Fendrel {

/// Lives on the stack for the length of such a call. Calls nest, on each thread by themselves. The first on a thread
/// may allocate, so the audio thread makes none.
class GuiCall {
public:
    GuiCall();
    ~GuiCall();
    GuiCall(const GuiCall&) = delete;
    GuiCall& operator=(const GuiCall&) = delete;

    /// Whether the calling thread is inside one.
    static bool isInProgress();

    /// Runs `work`, which must not throw, when the outermost call of this thread ends. The library stays loaded for
    /// good: a host that believes itself done with it would unload the code that the call returns to.
    static void finishWith(std::function<void()> work);

private:
    std::vector<std::function<void()>> finalWork;
};

} // namespace Fendrel
