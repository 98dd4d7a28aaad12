/*
 * Opens a top-level window on this thread's X connection and turns its events into two flags for
 * the owner. create() sets title, protocols, size and dialog properties before it maps the window,
 * because a window manager reads them at that moment. Later events reach handle() while the
 * connection dispatches. processEvents() runs one such round and tells the owner whether to go on.
 */
#include "platform/kit/x11/DesktopWindow.h"

namespace Kit::X11 {

std::unique_ptr<DesktopWindow> DesktopWindow::create(const std::string& title, Point size, Role role) {
    std::unique_ptr<DesktopWindow> self(new DesktopWindow);
    self->connection = Connection::forThisThread();
    if (!self->connection)
        return nullptr;
    Connection& connection = *self->connection;
    self->window = connection.createWindow(connection.getScreen().root, size, XCB_EVENT_MASK_STRUCTURE_NOTIFY, *self);
    if (self->window == XCB_NONE)
        return nullptr;

    self->describe(title);
    self->setSize(size);
    if (role == Role::Dialog)
        self->makeDialog(size);
    // Waits for the server, so that another connection can use the window at once.
    const Reply<xcb_generic_error_t> mapped(
        xcb_request_check(connection.get(), xcb_map_window_checked(connection.get(), self->window)));
    return self;
}

DesktopWindow::~DesktopWindow() {
    if (connection)
        connection->destroyWindow(window);
}

void DesktopWindow::describe(const std::string& title) {
    connection->setProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    connection->setProperty(window, connection->atom("_NET_WM_NAME"), connection->atom("UTF8_STRING"), title);
    // Without this entry a window manager would cut the whole connection when the user closes the
    // window, instead of sending the message that handle() looks for.
    const xcb_atom_t protocols[] = {connection->atom("WM_DELETE_WINDOW")};
    connection->setProperty(window, connection->atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, protocols);
}

void DesktopWindow::makeDialog(Point size) {
    const xcb_atom_t type[] = {connection->atom("_NET_WM_WINDOW_TYPE_DIALOG")};
    connection->setProperty(window, connection->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, type);
    // Written directly, which works because the window is not mapped yet. For a mapped window the
    // state is changed by a message to the root window.
    const xcb_atom_t state[] = {connection->atom("_NET_WM_STATE_ABOVE")};
    connection->setProperty(window, connection->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, state);

    const xcb_screen_t& screen = connection->getScreen();
    // On a screen 1920 pixels wide, a dialog of 400 opens at x = (1920 - 400) / 2 = 760.
    const int origin[] = {toPixel((screen.width_in_pixels - size.x) / 2),
                          toPixel((screen.height_in_pixels - size.y) / 2)};
    xcb_configure_window(connection->get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, origin);
}

void DesktopWindow::setSize(Point size) {
    // WM_NORMAL_HINTS: flags, four unused words, the least and the greatest size, and nine more that we leave out.
    constexpr std::uint32_t kHasMinimum = 16, kHasMaximum = 32;
    const auto width = static_cast<std::uint32_t>(toPixel(size.x));
    const auto height = static_cast<std::uint32_t>(toPixel(size.y));
    // Equal least and greatest sizes ask the window manager not to let the user resize the window,
    // so each new size has to move these limits as well.
    const std::uint32_t hints[18] = {kHasMinimum | kHasMaximum, 0, 0, 0, 0, width, height, width, height};
    connection->setProperty(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints);
    connection->resizeWindow(window, size);
}

bool DesktopWindow::processEvents(int timeoutMs) {
    connection->wait(timeoutMs);
    connection->dispatch();
    // Nothing resets `closeRequested`, so after a close request each further call answers false
    // too.
    return !closeRequested && !connection->isBroken();
}

void DesktopWindow::handle(const xcb_generic_event_t& event) {
    if (typeOf(event) == XCB_MAP_NOTIFY) {
        shown = true;
    } else if (typeOf(event) == XCB_DESTROY_NOTIFY) {
        // The window no longer exists here, which ends the owner's loop just as a close request
        // does.
        closeRequested = true;
    } else if (typeOf(event) == XCB_CLIENT_MESSAGE) {
        const auto& message = as<xcb_client_message_event_t>(event);
        if (message.type == connection->atom("WM_PROTOCOLS") &&
            message.data.data32[0] == connection->atom("WM_DELETE_WINDOW"))
            closeRequested = true;
    }
}

} // namespace Kit::X11

std::unique_ptr<Kit::TopLevelWindow> Kit::TopLevelWindow::create(const std::string& title, Point size) {
    return X11::DesktopWindow::create(title, size, X11::DesktopWindow::Role::Main);
}
