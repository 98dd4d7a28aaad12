#include "platform/os/Native.h"
#include "platform/os/Shell.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Fendrel::Native {
namespace {

/// Runs in a fork of the host, so it makes only async-signal-safe calls. It forks once more and leaves, so that the
/// program belongs to init and the host is left with no child to reap.
[[noreturn]] void startDetached(char* const arguments[], int failurePipe) {
    const pid_t program = fork();
    if (program == 0) {
        setsid();
        close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        execvp(arguments[0], arguments);
    }
    const char failed = 1;
    _exit(program <= 0 && write(failurePipe, &failed, 1) == 1 ? 1 : 0);
}

/// True once the program is running: its end of the pipe then closes without a byte written.
bool launch(char* const arguments[]) {
    int failurePipe[2] = {};
    if (pipe2(failurePipe, O_CLOEXEC) != 0)
        return false;

    const pid_t child = fork();
    if (child == 0)
        startDetached(arguments, failurePipe[1]);
    close(failurePipe[1]);

    char failed = 0;
    while (read(failurePipe[0], &failed, 1) < 0 && errno == EINTR) {
    }
    close(failurePipe[0]);
    while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && failed == 0;
}

} // namespace

std::optional<int> showMessage(const Message&) {
    return std::nullopt;
}

int openWithShell(const std::string& target) {
    if (target.empty())
        return 0;
    std::string program = "xdg-open";
    std::string argument = target.starts_with('-') ? "./" + target : target; // Never an option.
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    return launch(arguments) ? kLastShellError + 1 : 0;
}

ScreenSize screenSize() {
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen(display);
    const ScreenSize size{.width = DisplayWidth(display, screen), .height = DisplayHeight(display, screen)};
    XCloseDisplay(display);
    return size;
}

// A library's message window finds the desktop as every X11 or Wayland client does. Without one it has no box, and its
// messages are lines on standard error.
void keepLibraryBoxesOffTheDesktop() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

void* startTimer(int, void (*)(void*), void*) {
    return nullptr;
}

void stopTimer(void*) {}

} // namespace Fendrel::Native
