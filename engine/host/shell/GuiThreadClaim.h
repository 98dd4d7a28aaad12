// Lets the threads of a host take turns at being the GUI thread. Some Linux hosts construct a plug-in on one thread
// and idle it, or run its editor, on another. The claim is one for the whole library, like the timers, the singletons
// and the scripts that reach into other instances.
#pragma once

namespace Fendrel {

/// While one is granted, the calling thread is the GUI thread and no other can become it. Afterwards it keeps the role
/// until another thread takes it. Claims nest.
class GuiThreadClaim {
public:
    enum class Mode {
        kNone,       ///< Never granted.
        kKeep,       ///< Granted only to the thread that has the role. Never waits for another thread's work.
        kTakeIfFree, ///< Refused while another thread is at work.
        kTake,       ///< Waits for its turn.
    };

    explicit GuiThreadClaim(Mode mode);
    ~GuiThreadClaim();
    GuiThreadClaim(const GuiThreadClaim&) = delete;
    GuiThreadClaim& operator=(const GuiThreadClaim&) = delete;

    explicit operator bool() const { return granted; }

    /// Runs the timers that are due, provided that the claim is granted and no outer claim is in the middle of its
    /// work.
    void pumpTimers() const;

private:
    bool granted = false;
};

} // namespace Fendrel
