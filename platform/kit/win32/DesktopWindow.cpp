/*
 * Opens a top-level window and pumps its messages for the program that owns it. A click on the
 * close button sets a flag, which processEvents reports by returning false; the window itself
 * stays until its owner lets go.
 */
#include "platform/kit/system/MessageWindow.h"
#include "platform/kit/system/TopLevelWindow.h"
#include "platform/kit/win32/NativeWindow.h"

namespace Kit {
namespace {

class DesktopWindow final : public TopLevelWindow, private Win32::NativeWindow {
public:
    bool open(const std::string& title, Point size) {
        constexpr Point kRoomyStart{400, 300};
        if (!NativeWindow::create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, title,
                                  kRoomyStart))
            return false;
        // The frame's thickness can be measured once the window exists, so it is created hidden
        // and shown after this correction.
        setSize(size);
        ShowWindow(getHandle(), SW_SHOW);
        return true;
    }

    void* getNativeHandle() const override { return getHandle(); }
    void setSize(Point size) override { Win32::resizeInside(getHandle(), size); }
    bool processEvents(int timeoutMs) override {
        // Dispatching comes first, so a close within this batch already counts.
        return Win32::dispatchMessages(timeoutMs) && getHandle() && !closeRequested;
    }

private:
    std::optional<LRESULT> onMessage(UINT message, WPARAM, LPARAM) override {
        if (message != WM_CLOSE)
            return std::nullopt;
        // Answering 0 keeps the default handling from destroying the window.
        closeRequested = true;
        return 0;
    }

    bool closeRequested = false;
};

} // namespace

std::unique_ptr<TopLevelWindow> TopLevelWindow::create(const std::string& title, Point size) {
    auto window = std::make_unique<DesktopWindow>();
    return window->open(title, size) ? std::move(window) : nullptr;
}

void installMessageWindow() {}

} // namespace Kit
