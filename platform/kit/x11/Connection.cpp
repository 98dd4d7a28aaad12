#include "platform/kit/x11/Connection.h"

#include "platform/kit/x11/Clipboard.h"
#include "platform/kit/x11/Keyboard.h"

#include <mutex>
#include <poll.h>
#include <thread>
#include <utility>

namespace Kit::X11 {
namespace {

/// The visual whose pixels are laid out as those of a Bitmap.
xcb_visualid_t findVisual(const xcb_screen_t& screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0; xcb_depth_next(&depth))
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0; xcb_visualtype_next(&visual))
            if (depth.data->depth == kColorDepth && visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                visual.data->red_mask == 0xFF0000)
                return visual.data->visual_id;
    return XCB_NONE;
}

xcb_window_t windowOf(const xcb_generic_event_t& event) {
    switch (typeOf(event)) {
    case XCB_KEY_PRESS:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        return as<xcb_button_press_event_t>(event).event; // These all begin alike.
    case XCB_FOCUS_OUT:
        return as<xcb_focus_out_event_t>(event).event;
    case XCB_EXPOSE:
        return as<xcb_expose_event_t>(event).window;
    case XCB_MAP_NOTIFY:
        return as<xcb_map_notify_event_t>(event).event;
    case XCB_DESTROY_NOTIFY:
        return as<xcb_destroy_notify_event_t>(event).event;
    case XCB_CLIENT_MESSAGE:
        return as<xcb_client_message_event_t>(event).window;
    case XCB_SELECTION_REQUEST:
        return as<xcb_selection_request_event_t>(event).owner;
    case XCB_SELECTION_NOTIFY:
        return as<xcb_selection_notify_event_t>(event).requestor;
    default:
        return XCB_NONE;
    }
}

bool isUserInput(const xcb_generic_event_t& event) {
    const int type = typeOf(event);
    return (type >= XCB_KEY_PRESS && type <= XCB_FOCUS_OUT) || type == XCB_CLIENT_MESSAGE;
}

bool areSuccessiveMoves(const xcb_generic_event_t& first, const xcb_generic_event_t& second) {
    return typeOf(first) == XCB_MOTION_NOTIFY && typeOf(second) == XCB_MOTION_NOTIFY &&
           windowOf(first) == windowOf(second) &&
           as<xcb_motion_notify_event_t>(first).state == as<xcb_motion_notify_event_t>(second).state;
}

} // namespace

Connection::ModalScope::ModalScope(Connection& owner, std::vector<xcb_window_t> windows)
    : connection(owner), former(std::exchange(owner.modalWindows, std::move(windows))) {
    xcb_ungrab_pointer(owner.get(), XCB_CURRENT_TIME);
}

std::shared_ptr<Connection> Connection::forThisThread() {
    // Not thread_local: a thread-local object with a destructor would keep the library from being unloaded.
    static std::mutex mutex;
    static std::map<std::thread::id, std::weak_ptr<Connection>> connections;

    const std::scoped_lock lock(mutex);
    std::erase_if(connections, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<Connection>& slot = connections[std::this_thread::get_id()];
    std::shared_ptr<Connection> connection = slot.lock();
    if (!connection) {
        connection.reset(new Connection);
        if (!connection->connect())
            return nullptr;
        slot = connection;
    }
    return connection;
}

bool Connection::connect() {
    int screenNumber = 0;
    xcb.reset(xcb_connect(nullptr, &screenNumber));
    if (isBroken())
        return false;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(get()));
    while (screenNumber-- > 0)
        xcb_screen_next(&screens);
    screen = screens.data;
    visual = findVisual(*screen);
    if (visual == XCB_NONE)
        return false;
    colormap = xcb_generate_id(get());
    xcb_create_colormap(get(), XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    keyboard = std::make_unique<Keyboard>(get());
    return true;
}

Connection::~Connection() = default;

Clipboard& Connection::getClipboard() {
    if (!clipboard)
        clipboard = std::make_unique<Clipboard>(*this);
    return *clipboard;
}

xcb_window_t Connection::createWindow(xcb_window_t parent, Point size, std::uint32_t eventMask, EventHandler& handler) {
    // With a border pixel and a colour map of its own, the window fits into a parent of any depth.
    const std::uint32_t values[] = {0, XCB_GRAVITY_NORTH_WEST, eventMask, colormap};
    const xcb_window_t window = xcb_generate_id(get());
    const auto request = xcb_create_window_checked(
        get(), kColorDepth, window, parent, 0, 0, toPixel(size.x), toPixel(size.y), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        visual, XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    if (Reply<xcb_generic_error_t>(xcb_request_check(get(), request)) || isBroken())
        return XCB_NONE;
    handlers[window] = &handler;
    return window;
}

void Connection::destroyWindow(xcb_window_t window) {
    if (handlers.erase(window) > 0)
        Reply<xcb_generic_error_t>(xcb_request_check(get(), xcb_destroy_window_checked(get(), window)));
}

void Connection::resizeWindow(xcb_window_t window, Point size) {
    const int values[] = {toPixel(size.x), toPixel(size.y)};
    xcb_configure_window(get(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    flush();
}

xcb_cursor_t Connection::getCursor(Cursor cursor) {
    if (cursor == Cursor::Default)
        return XCB_NONE;
    xcb_cursor_t& id = cursors[cursor];
    if (id == XCB_NONE) {
        constexpr std::string_view kFontName = "cursor";
        constexpr std::uint16_t kWatch = 150, kTextBar = 152, kFull = 0xFFFF;
        const std::uint16_t shape = cursor == Cursor::Wait ? kWatch : kTextBar;
        const xcb_font_t font = xcb_generate_id(get());
        id = xcb_generate_id(get());
        xcb_open_font(get(), font, kFontName.size(), kFontName.data());
        xcb_create_glyph_cursor(get(), id, font, font, shape, shape + 1, 0, 0, 0, kFull, kFull, kFull);
        xcb_close_font(get(), font);
    }
    return id;
}

xcb_atom_t Connection::atom(std::string_view name) {
    if (const auto known = atoms.find(name); known != atoms.end())
        return known->second;
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(get(), xcb_intern_atom(get(), false, name.size(), name.data()), nullptr));
    return atoms[std::string(name)] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void Connection::setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view bytes) {
    xcb_change_property(get(), XCB_PROP_MODE_REPLACE, window, property, type, 8, bytes.size(), bytes.data());
}

void Connection::setProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             std::span<const std::uint32_t> words) {
    xcb_change_property(get(), XCB_PROP_MODE_REPLACE, window, property, type, 32, words.size(), words.data());
}

std::string Connection::getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    constexpr std::uint32_t kMaxWords = 1 << 22;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(get(), xcb_get_property(get(), false, window, property, type, 0, kMaxWords), nullptr));
    if (!reply)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

bool Connection::receive() {
    bool any = false;
    while (Event event{xcb_poll_for_event(get())}) {
        if (!pending.empty() && areSuccessiveMoves(*pending.back(), *event))
            pending.pop_back();
        pending.push_back(std::move(event));
        any = true;
    }
    return any;
}

void Connection::deliver(const xcb_generic_event_t& event) {
    keyboard->observe(event);
    const xcb_window_t window = windowOf(event);
    if (modalWindows && isUserInput(event) && std::ranges::count(*modalWindows, window) == 0)
        return;
    if (const auto found = handlers.find(window); found != handlers.end())
        found->second->handle(event);
}

void Connection::dispatch() {
    receive();
    while (!pending.empty()) {
        const Event event = std::move(pending.front());
        pending.pop_front();
        deliver(*event);
    }
    flush();
}

void Connection::dispatchFor(xcb_window_t window) {
    receive();
    const auto isWanted = [window](const Event& event) { return windowOf(*event) == window; };
    for (auto next = pending.begin(); (next = std::ranges::find_if(pending, isWanted)) != pending.end();) {
        const Event event = std::move(*next);
        pending.erase(next);
        deliver(*event);
    }
    flush();
}

void Connection::wait(int timeoutMs) {
    if (pending.empty())
        waitForMore(timeoutMs);
}

void Connection::waitForMore(int timeoutMs) {
    flush();
    pollfd socket{xcb_get_file_descriptor(get()), POLLIN, 0};
    if (!receive())
        poll(&socket, isBroken() ? 0 : 1, timeoutMs);
}

} // namespace Kit::X11
