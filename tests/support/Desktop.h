// Stands in for the user and the passing of time while it exists.
#pragma once

#include "platform/os/Clock.h"
#include "platform/os/GuiTimer.h"
#include "platform/os/Messages.h"

#include <mutex>

namespace Testing {

/// Records every message box and presses the button `answer`.
class MessageLog {
public:
    MessageLog()
        : previous(Fendrel::interceptMessages([this](const Fendrel::Message& message) { return record(message); })) {}
    ~MessageLog() { Fendrel::interceptMessages(std::move(previous)); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    /// "title: text" of each box so far.
    std::vector<std::string> lines() const {
        const std::scoped_lock lock(mutex);
        std::vector<std::string> result;
        for (const Fendrel::Message& message : messages)
            result.push_back(message.title + ": " + message.text);
        return result;
    }

    std::vector<Fendrel::Message> messages;
    int answer = 0;

private:
    int record(const Fendrel::Message& message) {
        const std::scoped_lock lock(mutex);
        messages.push_back(message);
        return answer;
    }

    mutable std::mutex mutex;
    Fendrel::MessageInterceptor previous;
};

/// Stops the clock, and lets time pass for the GUI timers on request.
class GuiTime {
public:
    /// Lets the time pass a millisecond at a time, as it would under a busy message loop.
    void run(int milliseconds) {
        for (int i = 0; i < milliseconds; ++i)
            jump(1);
    }

    /// Lets the time pass at once, with a single chance to fire at its end.
    void jump(int milliseconds) {
        skip(milliseconds);
        Fendrel::pumpGuiTimers();
    }

    /// Only moves the clock, and leaves the firing to the plug-in's idle calls.
    void skip(int milliseconds) { clock.advance(std::chrono::milliseconds(milliseconds)); }

private:
    Fendrel::ManualClock clock;
};

} // namespace Testing
