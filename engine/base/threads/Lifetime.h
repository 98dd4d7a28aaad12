// Ties posted work to the object that it is for, so that the work is dropped when the object dies first.
#pragma once

#include <atomic>
#include <memory>

namespace Fendrel {

/// A member of any object for which work is posted. Taking and testing a watch is safe on any thread and does not
/// allocate.
class Lifetime {
    struct State {
        std::atomic<bool> alive{true};
        std::atomic<int> pins{0};
    };

public:
    class Watch {
    public:
        /// Watches nothing, and so never ends.
        Watch() = default;

        /// The answer lasts only on the thread that destroys the object. Other threads take a `Pin`.
        bool isAlive() const { return !state || state->alive; }

    private:
        friend class Lifetime;
        std::shared_ptr<State> state;
    };

    /// Holds back the end of a lifetime while another thread works on the object. The watch must outlive it.
    class Pin {
    public:
        explicit Pin(const Watch& watch);
        ~Pin();
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        State* state = nullptr;
    };

    Lifetime();
    ~Lifetime();
    /// A copy of an object is another object: it gets a lifetime of its own.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    Watch watch() const { return own; }

    /// Drops the work that waits, and waits for work that the audio thread has begun. An object that posts to the
    /// audio thread calls it before it takes itself apart.
    void end();

private:
    Watch own;
};

} // namespace Fendrel
