// Modal message boxes. They block the calling thread, which is never the audio thread. Texts are UTF-8.
#pragma once

#include "platform/os/Clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Fendrel {

enum class MessageIcon { none, information, warning, error, question };

/// The value is the number of buttons.
enum class MessageButtons { ok = 1, yesNo = 2, yesNoCancel = 3 };

struct Message {
    std::string title{};
    std::string text{};
    MessageIcon icon = MessageIcon::none;
    MessageButtons buttons = MessageButtons::ok;
    /// Captions in place of the standard ones, first button first.
    std::vector<std::string> captions{};
};

/// What `showMessage` answers when the system failed to show its box, or the box was left in another way.
constexpr int kNoButton = -1;

/// Returns the index of the pressed button, or `kNoButton`. A box left by Escape or its close box, and a message
/// where the system has no box of its own and none can be shown, answer the last button: OK, No or Cancel. In that
/// last case the message is a line on standard error.
int showMessage(const Message& message);

/// Returns 0 for OK or Yes, else 1: also when the box could not be shown.
int showMessage(const std::string& title, const std::string& text, bool warning = false, bool question = false);
int showMessageText(const char* title, const char* text, bool warning = false, bool question = false);

/// Counts the time from here to its end as a wait for the user, as a box does: a file dialog is one too. Such waits are
/// boxes in what follows.
class WaitForUser {
public:
    WaitForUser();
    ~WaitForUser();
    WaitForUser(const WaitForUser&) = delete;
    WaitForUser& operator=(const WaitForUser&) = delete;

private:
    int depth;
    Instant start;
};

/// How many boxes this thread has open, one inside the other: a box's message loop can run code that opens another.
int openMessageBoxes();

/// How long this thread has waited, all told, in the boxes that it opened while `openBoxes` of its boxes were open.
/// A box that is still open does not count yet.
std::chrono::nanoseconds timeInMessageBoxes(int openBoxes);

/// For a program that runs with nobody to answer: from here on, the message boxes of the libraries that it loads, which
/// hold their own copy of this code, answer their last button at once and are lines on standard error, as where the
/// system has no box. Call it while the program has one thread, before it loads such a library; on Windows it covers
/// the boxes of the calling thread.
void keepLibraryBoxesOffTheDesktop();

/// Shows a message in a window of our own and returns the pressed button, or nothing without a display.
using MessageWindow = std::optional<int> (*)(const Message&);

/// Sets what stands in for the message box on a system that has none.
void setMessageWindow(MessageWindow window);

/// Has `answer` receive every message in the user's place; an empty function ends that. Returns the one before.
using MessageInterceptor = std::function<int(const Message&)>;
MessageInterceptor interceptMessages(MessageInterceptor answer);

} // namespace Fendrel
