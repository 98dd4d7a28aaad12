// A plug-in's editor in a window of its own, while a second thread processes audio at the pace of real time.
#pragma once

#include "tools/host/Render.h"

#include <iosfwd>
#include <thread>

namespace Kit {
class TopLevelWindow;
}

namespace Host {

class EditorSession {
public:
    /// What the editor does to parameters is written to `log`, a line for each call.
    explicit EditorSession(std::ostream& log) : log(log) {}

    /// The plug-in's `Settings::intercept` must pass every request through here.
    std::optional<std::intptr_t> intercept(const Request& request);

    /// Loops over the input until the user closes the window or `seconds` have passed. What the plug-in puts out
    /// meanwhile is added to `recording`, if there is one. Throws std::runtime_error when no editor can be shown.
    void run(Plugin& plugin, const Audio& input, const std::vector<Note>& notes, std::optional<double> seconds,
             Audio* recording);

private:
    void showUntilClosed(Plugin& plugin, std::optional<double> seconds);

    std::ostream& log;
    const std::thread::id guiThread = std::this_thread::get_id();
    Kit::TopLevelWindow* window = nullptr;
};

} // namespace Host
