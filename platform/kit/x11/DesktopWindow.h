// A top-level X11 window of a fixed size.
#pragma once

#include "platform/kit/system/TopLevelWindow.h"
#include "platform/kit/x11/Connection.h"

namespace Kit::X11 {

class DesktopWindow final : public TopLevelWindow, private EventHandler {
public:
    /// A dialog opens in the middle of the screen, above the other windows.
    enum class Role { Main, Dialog };

    static std::unique_ptr<DesktopWindow> create(const std::string& title, Point size, Role role);
    ~DesktopWindow() override;

    xcb_window_t getId() const { return window; }
    Connection& getConnection() { return *connection; }
    bool isShown() const { return shown; }

    void* getNativeHandle() const override { return reinterpret_cast<void*>(std::uintptr_t{window}); }
    void setSize(Point size) override;
    bool processEvents(int timeoutMs) override;

private:
    DesktopWindow() = default;

    void describe(const std::string& title);
    void makeDialog(Point size);
    void handle(const xcb_generic_event_t& event) override;

    std::shared_ptr<Connection> connection;
    xcb_window_t window = XCB_NONE;
    bool shown = false;
    bool closeRequested = false;
};

} // namespace Kit::X11
