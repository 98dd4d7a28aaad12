// Text on the CLIPBOARD selection. What we copy stays on offer while any of our windows is open.
#pragma once

#include "platform/kit/x11/Connection.h"

namespace Kit::X11 {

class Clipboard final : private EventHandler {
public:
    explicit Clipboard(Connection& owner);
    ~Clipboard() override;

    void write(const std::string& text);
    /// Gives the owner of the selection a moment to answer. Empty when it does not, or has no text.
    std::string read();

private:
    void handle(const xcb_generic_event_t& event) override;
    void answer(const xcb_selection_request_event_t& request);
    std::optional<std::string> fetch(xcb_atom_t format);

    Connection& connection;
    xcb_window_t window = XCB_NONE;
    std::string offered;
    std::optional<xcb_selection_notify_event_t> notice;
};

} // namespace Kit::X11
