// Our own connection to the X server, shared by the windows of one thread and closed with the last of them. It uses
// XCB, where a failed request is only an event: Xlib's process-wide error handler would end the host.
#pragma once

#include "platform/kit/Handle.h"
#include "platform/kit/views/Input.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <span>
#include <string_view>

namespace Kit::X11 {

class Clipboard;
class Keyboard;

template <typename T>
using Reply = Handle<T, std::free>;
using Event = Reply<xcb_generic_event_t>;

inline int typeOf(const xcb_generic_event_t& event) {
    constexpr int kSentByClient = 0x80;
    return event.response_type & ~kSentByClient;
}

template <typename Specific>
const Specific& as(const xcb_generic_event_t& event) {
    return reinterpret_cast<const Specific&>(event);
}

class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void handle(const xcb_generic_event_t& event) = 0;
};

class Connection {
public:
    /// While one exists, only the given windows get the user's input. The others still repaint.
    class ModalScope {
    public:
        ModalScope(Connection& owner, std::vector<xcb_window_t> windows);
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
        ~ModalScope() { connection.modalWindows = std::move(former); }

    private:
        Connection& connection;
        std::optional<std::vector<xcb_window_t>> former;
    };

    /// Null without a display, or on one that has no 24-bit true colour.
    static std::shared_ptr<Connection> forThisThread();
    ~Connection();

    xcb_connection_t* get() const { return xcb.get(); }
    const xcb_screen_t& getScreen() const { return *screen; }
    bool isBroken() const { return xcb_connection_has_error(get()) != 0; }
    void flush() { xcb_flush(get()); }
    Keyboard& getKeyboard() { return *keyboard; }
    Clipboard& getClipboard();

    /// An unmapped window whose events go to `handler`, or XCB_NONE when the server refuses it.
    xcb_window_t createWindow(xcb_window_t parent, Point size, std::uint32_t eventMask, EventHandler& handler);
    void destroyWindow(xcb_window_t window);
    void resizeWindow(xcb_window_t window, Point size);
    xcb_cursor_t getCursor(Cursor cursor);

    xcb_atom_t atom(std::string_view name);
    void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view bytes);
    void setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::span<const std::uint32_t> words);
    /// Empty when the property is absent or of another type.
    std::string getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    template <typename Specific>
    void send(xcb_window_t window, const Specific& event) {
        char wire[32] = {};
        static_assert(sizeof event <= sizeof wire);
        std::memcpy(wire, &event, sizeof event);
        xcb_send_event(get(), false, window, XCB_EVENT_MASK_NO_EVENT, wire);
    }

    /// Hands the events that have arrived to their windows. Handlers may call it again.
    void dispatch();
    /// Hands over the events of one window only, and keeps the others for `dispatch`.
    void dispatchFor(xcb_window_t window);
    /// Returns as soon as there is something to dispatch, or after the time-out.
    void wait(int timeoutMs);
    /// Like `wait`, but for an event that has not arrived yet.
    void waitForMore(int timeoutMs);

private:
    Connection() = default;

    bool connect();
    bool receive();
    void deliver(const xcb_generic_event_t& event);

    Handle<xcb_connection_t, xcb_disconnect> xcb;
    const xcb_screen_t* screen = nullptr;
    xcb_visualid_t visual = XCB_NONE;
    xcb_colormap_t colormap = XCB_NONE;
    std::map<std::string, xcb_atom_t, std::less<>> atoms;
    std::map<Cursor, xcb_cursor_t> cursors;
    std::map<xcb_window_t, EventHandler*> handlers;
    std::deque<Event> pending;
    std::optional<std::vector<xcb_window_t>> modalWindows;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Clipboard> clipboard;
};

inline constexpr std::uint8_t kColorDepth = 24;

} // namespace Kit::X11
