#include "platform/os/Messages.h"

#include "platform/os/Clock.h"
#include "platform/os/Interceptor.h"
#include "platform/os/Native.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace Fendrel {
namespace {

Interceptor<MessageInterceptor> interceptor;
std::atomic<MessageWindow> messageWindow = nullptr;

/// The time waited in boxes, by the number of boxes that were open below each. Boxes deeper than the last place share
/// it.
thread_local std::array<std::chrono::nanoseconds, 8> waitsByDepth{};
thread_local int boxesOpen = 0;

size_t waitPlace(int depth) {
    return std::min(static_cast<size_t>(depth), waitsByDepth.size() - 1);
}

std::optional<int> askUser(const Message& message) {
    if (const std::optional<int> button = Native::showMessage(message))
        return button;
    const MessageWindow window = messageWindow;
    return window != nullptr ? window(message) : std::nullopt;
}

void printAsOneLine(const Message& message) {
    std::string line = message.title + ": " + message.text;
    std::ranges::replace_if(
        line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

int showMessage(const Message& message) {
    const WaitForUser wait;
    if (const MessageInterceptor answer = interceptor.get())
        return answer(message);
    if (const std::optional<int> button = askUser(message))
        return *button;
    printAsOneLine(message);
    return static_cast<int>(message.buttons) - 1;
}

int showMessage(const std::string& title, const std::string& text, bool warning, bool question) {
    Message message{.title = title, .text = text};
    if (question) {
        message.buttons = MessageButtons::yesNo;
        message.icon = MessageIcon::question;
    }
    if (warning)
        message.icon = MessageIcon::warning;
    return showMessage(message) == 0 ? 0 : 1;
}

int showMessageText(const char* title, const char* text, bool warning, bool question) {
    return showMessage(title != nullptr ? title : "", text != nullptr ? text : "", warning, question);
}

WaitForUser::WaitForUser() : depth(boxesOpen++), start(steadyNow()) {}

WaitForUser::~WaitForUser() {
    --boxesOpen;
    waitsByDepth[waitPlace(depth)] += steadyNow() - start;
}

int openMessageBoxes() {
    return boxesOpen;
}

std::chrono::nanoseconds timeInMessageBoxes(int openBoxes) {
    return openBoxes >= 0 ? waitsByDepth[waitPlace(openBoxes)] : std::chrono::nanoseconds(0);
}

void keepLibraryBoxesOffTheDesktop() {
    Native::keepLibraryBoxesOffTheDesktop();
}

void setMessageWindow(MessageWindow window) {
    messageWindow = window;
}

MessageInterceptor interceptMessages(MessageInterceptor answer) {
    return interceptor.exchange(std::move(answer));
}

} // namespace Fendrel
