/*
 * Shows the editor on the calling thread while a second thread pulls blocks from a Player. run
 * sets `window` before it opens the editor and clears it afterwards, which tells intercept when
 * there is a window to resize and gestures to log. When run ends, the jthread's destructor
 * requests a stop and joins, so the input and the recording are no longer in use once run has
 * returned.
 */
#include "tools/host/EditorSession.h"

#include "platform/kit/system/TopLevelWindow.h"

#include <fmt/format.h>
#include <ostream>

namespace Host {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kIdlePeriodMs = 15;

Kit::Point sizeOf(const ERect& rect) {
    return {static_cast<double>(rect.right - rect.left), static_cast<double>(rect.bottom - rect.top)};
}

void playInRealTime(const std::stop_token& stop, Player& player, double sampleRate, Audio* recording) {
    const Clock::time_point start = Clock::now();
    for (std::size_t framesPlayed = 0; !stop.stop_requested();) {
        framesPlayed += player.playBlock(recording);
        // Each deadline counts from the start, so small delays do not add up: at 48000 Hz, 512
        // frames end at 10.67 ms and 1024 at 21.33 ms. After a late block the sleep returns at
        // once until playback has caught up.
        std::this_thread::sleep_until(start + Seconds(static_cast<double>(framesPlayed) / sampleRate));
    }
}

} // namespace

std::optional<std::intptr_t> EditorSession::intercept(const Request& request) {
    // The thread is compared first, so that the audio thread never reads `window`, which is a
    // plain pointer that run changes.
    if (std::this_thread::get_id() != guiThread || window == nullptr)
        return std::nullopt;

    if (request.opcode == audioMasterSizeWindow)
        window->setSize({static_cast<double>(request.index), static_cast<double>(request.value)});
    else if (request.opcode == audioMasterBeginEdit)
        log << "begin " << request.index << std::endl;
    else if (request.opcode == audioMasterAutomate)
        log << fmt::format("set {} {:.4f}", request.index, request.opt) << std::endl;
    else if (request.opcode == audioMasterEndEdit)
        log << "end " << request.index << std::endl;
    // An empty answer leaves the reply to Plugin::answer; this method only watches and resizes.
    return std::nullopt;
}

void EditorSession::run(Plugin& plugin, const Audio& input, const std::vector<Note>& notes,
                        std::optional<double> seconds, Audio* recording) {
    const std::optional<ERect> rect = plugin.editorRect();
    if (!rect)
        throw std::runtime_error("the plug-in has no editor");
    const auto ownWindow = Kit::TopLevelWindow::create(plugin.text(effGetEffectName), sizeOf(*rect));
    if (!ownWindow)
        throw std::runtime_error("there is no display");

    Player player(plugin, input, notes);
    // Declared after the player and so destroyed before it: the thread is joined while the player
    // still exists.
    const std::jthread audioThread(playInRealTime, std::ref(player), plugin.settings().sampleRate, recording);

    // Set before the editor opens, because a plug-in may ask for another size while it is opening.
    window = ownWindow.get();
    plugin.openEditor(window->getNativeHandle()); // Its answer says little: some open and answer 0.
    showUntilClosed(plugin, seconds);
    window = nullptr;
}

void EditorSession::showUntilClosed(Plugin& plugin, std::optional<double> seconds) {
    if (const std::optional<ERect> rect = plugin.editorRect()) // Some editors know their size only once they are open.
        window->setSize(sizeOf(*rect));
    log << "editor open" << std::endl;

    const Clock::time_point start = Clock::now();
    while (window->processEvents(kIdlePeriodMs) && (!seconds || Clock::now() - start < Seconds(*seconds)))
        plugin.idle();
    // The editor is closed while run still holds the window that it lives in.
    plugin.closeEditor();
}

} // namespace Host
