// Turns key presses into characters by the user's layout, dead keys and compose sequences included.
#pragma once

#include "platform/kit/x11/Connection.h"

#include <xkbcommon/xkbcommon-compose.h>

namespace Kit::X11 {

/// The buttons and modifiers in the `state` of an X event.
Buttons toButtons(std::uint16_t state);

class Keyboard {
public:
    explicit Keyboard(xcb_connection_t* connection);

    /// Notices changes of the layout.
    void observe(const xcb_generic_event_t& event);
    /// None for a key that means nothing by itself; several for a sequence that makes several characters.
    std::vector<KeyEvent> translate(const xcb_key_press_event_t& press);

private:
    void loadLayout();
    std::optional<std::u32string> compose(xkb_keysym_t symbol);

    xcb_connection_t* xcb = nullptr;
    std::optional<std::uint8_t> extensionEvent;
    Handle<xkb_context, xkb_context_unref> context;
    Handle<xkb_state, xkb_state_unref> state;
    Handle<xkb_compose_state, xkb_compose_state_unref> composer;
};

} // namespace Kit::X11
