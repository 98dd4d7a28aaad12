/*
 * Connects a Frame to a child window inside the host's window: X events become calls to the frame,
 * and the frame's pictures become image requests. Events reach handle() while the connection
 * dispatches, whether the host calls processEvents() or a nested loop runs in waitForEvents() or
 * runFileDialog(). Frame callbacks may close the window or drop references to it, so handle()
 * holds one of its own and later steps test `frame` or isUsable() again. After close() `window` is
 * XCB_NONE, which marks the object as finished.
 */
#include "platform/kit/x11/FrameWindow.h"

#include "platform/kit/graphics/Bitmap.h"
#include "platform/kit/views/Frame.h"
#include "platform/kit/x11/Clipboard.h"
#include "platform/kit/x11/DialogProgram.h"
#include "platform/kit/x11/Keyboard.h"
#include "platform/os/GuiTimer.h"

namespace Kit::X11 {
namespace {

constexpr std::uint16_t kMouseEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                       XCB_EVENT_MASK_LEAVE_WINDOW;
/// Keys are not among these: a window that asks for them takes the host's whenever the mouse is over it.
constexpr std::uint32_t kUsualEvents =
    kMouseEvents | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;

// Indexed by the X button number. Numbers 4 to 7 are the wheel and map to 0 here, so
// buttonReleased() ignores their releases.
constexpr Buttons kButtonByNumber[] = {0, kLeftButton, kMiddleButton, kRightButton, 0, 0,
                                       0, 0,           kFourthButton, kFifthButton};
constexpr int kFirstWheelButton = 4;
// Indexed by the button number less kFirstWheelButton, so button 5 gives {0, -1}.
constexpr Point kWheelNotches[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

Buttons buttonOf(xcb_button_t number) {
    return number < std::size(kButtonByNumber) ? kButtonByNumber[number] : 0;
}

template <typename PointerEvent>
Point positionOf(const PointerEvent& event) {
    return {static_cast<double>(event.event_x), static_cast<double>(event.event_y)};
}

bool isDoubleClick(const xcb_button_press_event_t& first, const xcb_button_press_event_t& second) {
    constexpr xcb_timestamp_t kMaxDelayMs = 400;
    constexpr int kMaxDistance = 4;
    // The unsigned difference stays right when the server's 32-bit clock wraps: from 0xFFFFFF9C to
    // 0x64 is 200 ms. The presses must be in time order, or the difference becomes huge.
    return first.detail == second.detail && second.time - first.time <= kMaxDelayMs &&
           std::abs(first.event_x - second.event_x) <= kMaxDistance &&
           std::abs(first.event_y - second.event_y) <= kMaxDistance;
}

} // namespace

Ref<FrameWindow> FrameWindow::create(xcb_window_t parent, Point size) {
    auto self = Ref<FrameWindow>::adopt(new FrameWindow);
    self->connection = Connection::forThisThread();
    if (!self->connection)
        return nullptr;
    self->parent = parent;
    self->window = self->connection->createWindow(parent, size, kUsualEvents, *self);
    // Both early failures leave `window` as XCB_NONE, so the destructor's close() returns before
    // it touches the connection or the graphics context.
    if (self->window == XCB_NONE)
        return nullptr;

    xcb_connection_t* const xcb = self->connection->get();
    self->graphics = xcb_generate_id(xcb);
    xcb_create_gc(xcb, self->graphics, self->window, 0, nullptr);
    // Needs the finished window, because it announces on it that files may be dropped.
    self->fileDrop.emplace(*self->connection, self->window);
    xcb_map_window(xcb, self->window);
    self->connection->flush();
    return self;
}

FrameWindow::~FrameWindow() {
    close();
}

void FrameWindow::close() {
    if (window == XCB_NONE)
        return;
    // Comes first, as giving the focus back needs a window that still exists.
    setKeyboardWanted(false);
    xcb_free_gc(connection->get(), graphics);
    // `window` is cleared before the call begins, so a nested or later close() does nothing.
    connection->destroyWindow(std::exchange(window, XCB_NONE));
}

void FrameWindow::setSize(Point size) {
    connection->resizeWindow(window, size);
}

void FrameWindow::resizeParent(Point size) {
    connection->resizeWindow(parent, size);
}

// Copies the given parts of the picture to the window. Rows are gathered in `transfer` because
// those of a partial rectangle do not lie next to each other in the picture.
void FrameWindow::present(const Bitmap& picture, std::span<const Rect> rects) {
    if (!isUsable())
        return;
    // Every server takes requests of this size.
    constexpr int kMaxPixelsPerRequest = 60000;
    for (const Rect& rect : rects) {
        // Clipping keeps the row pointers below inside the picture, also for an exposed area
        // larger than it.
        const Rect area = rect.intersected(picture.getBounds());
        if (area.isEmpty())
            continue;
        const int left = toPixel(area.left);
        const int width = toPixel(area.width());
        const int bottom = toPixel(area.bottom);
        // 60000 pixels of four bytes, with the request's header, stay below the core protocol's
        // limit of 65535 four-byte units. A width of 1920 gives 31 rows per request, so 1080 rows
        // take 35 requests.
        const int rowsPerRequest = kMaxPixelsPerRequest / width;
        for (int top = toPixel(area.top); top < bottom; top += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, bottom - top);
            transfer.clear();
            for (int y = top; y < top + rows; ++y)
                transfer.insert(transfer.end(), picture.row(y) + left, picture.row(y) + left + width);
            xcb_put_image(connection->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, graphics, width, rows, left, top, 0,
                          kColorDepth, transfer.size() * sizeof(Pixel),
                          reinterpret_cast<const std::uint8_t*>(transfer.data()));
        }
    }
    connection->flush();
}

void FrameWindow::processEvents() {
    connection->dispatch();
}

// One round of a nested event loop, for callers that block the host's own. False means that the
// window is closed or the connection broken; if that happens during the dispatch, the next call
// reports it.
bool FrameWindow::waitForEvents() {
    constexpr int kSliceMs = 15;
    if (!isUsable())
        return false;
    // The host's idle calls cannot come while we are inside one of them.
    Fendrel::pumpGuiTimers();
    connection->wait(kSliceMs);
    connection->dispatch();
    return true;
}

void FrameWindow::setCursor(Cursor cursor) {
    // Mouse movement may ask for the same cursor again and again; this saves the requests and the
    // flush.
    if (std::exchange(shownCursor, cursor) == cursor)
        return;
    const xcb_cursor_t id = connection->getCursor(cursor);
    xcb_change_window_attributes(connection->get(), window, XCB_CW_CURSOR, &id);
    connection->flush();
}

// Waits for the server's reply, so the answer is the focus of this moment and not one remembered
// from events. XCB_NONE also stands for a failed query.
xcb_window_t FrameWindow::getFocusWindow() const {
    xcb_connection_t* const xcb = connection->get();
    const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    return reply ? reply->focus : XCB_NONE;
}

void FrameWindow::setKeyboardWanted(bool wanted) {
    // Repeated calls end here. A second "wanted" therefore cannot overwrite `formerFocus`.
    if (std::exchange(hasKeyboard, wanted) == wanted)
        return;
    const std::uint32_t events = wanted ? kUsualEvents | XCB_EVENT_MASK_KEY_PRESS : kUsualEvents;
    xcb_change_window_attributes(connection->get(), window, XCB_CW_EVENT_MASK, &events);

    const xcb_window_t focus = getFocusWindow();
    // The focus is taken just if another window has it, and that window is remembered. It is given
    // back just if we still hold it; otherwise the user has moved on, and we would pull the focus
    // away from the new place.
    if (wanted && focus != window) {
        formerFocus = focus;
        xcb_set_input_focus(connection->get(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    } else if (!wanted && focus == window) {
        xcb_set_input_focus(connection->get(), XCB_INPUT_FOCUS_PARENT, formerFocus, XCB_CURRENT_TIME);
    }
    connection->flush();
}

void FrameWindow::setMouseGrabbed(bool grabbed) {
    xcb_connection_t* const xcb = connection->get();
    if (grabbed) {
        const auto request = xcb_grab_pointer(xcb, false, window, kMouseEvents, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
        // Nobody waits to learn whether the grab succeeded, and an unclaimed reply would stay in
        // memory.
        xcb_discard_reply(xcb, request.sequence);
    } else {
        xcb_ungrab_pointer(xcb, XCB_CURRENT_TIME);
    }
    connection->flush();
}

Buttons FrameWindow::getModifiers() {
    xcb_connection_t* const xcb = connection->get();
    const Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, connection->getScreen().root), nullptr));
    return reply ? toButtons(reply->mask) & kAnyModifier : 0;
}

std::string FrameWindow::getClipboardText() {
    return connection->getClipboard().read();
}

void FrameWindow::setClipboardText(const std::string& text) {
    connection->getClipboard().write(text);
}

std::vector<std::string> FrameWindow::runFileDialog(const FileDialog& dialog) {
    const Connection::ModalScope modal(*connection, {});
    // The host's loop stands still during this call, so the callback keeps timers, events and
    // painting going. When a dispatched event closes the window, isUsable() turns false, the
    // dialog is ended and the result is empty.
    return runDialogProgram(dialog, [this] {
        Fendrel::pumpGuiTimers();
        connection->dispatch();
        if (frame)
            frame->paint();
        return isUsable();
    });
}

void FrameWindow::handle(const xcb_generic_event_t& event) {
    if (!frame)
        return;
    // A callback may release the last outside reference; this one keeps the object alive until the
    // switch is done.
    const Ref<FrameWindow> self(this);
    switch (typeOf(event)) {
    case XCB_EXPOSE:
        return exposed(as<xcb_expose_event_t>(event));
    case XCB_BUTTON_PRESS:
        return buttonPressed(as<xcb_button_press_event_t>(event));
    case XCB_BUTTON_RELEASE:
        return buttonReleased(as<xcb_button_release_event_t>(event));
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY: {
        const auto& motion = as<xcb_motion_notify_event_t>(event); // The two begin alike.
        return frame->mouseMoved({positionOf(motion), toButtons(motion.state) | extraButtons});
    }
    case XCB_LEAVE_NOTIFY:
        return frame->mouseLeft();
    case XCB_KEY_PRESS:
        return keyPressed(as<xcb_key_press_event_t>(event));
    case XCB_FOCUS_OUT:
        // The event may be the late echo of our own giving the focus back before we took it again.
        if (hasKeyboard && getFocusWindow() != window)
            frame->keyboardLost();
        return;
    case XCB_CLIENT_MESSAGE:
        return fileDrop->handle(as<xcb_client_message_event_t>(event));
    case XCB_SELECTION_NOTIFY:
        // The source has been released by the time the frame sees the files, so slow work in the
        // frame does not hold it up.
        if (const auto drop = fileDrop->receive(as<xcb_selection_notify_event_t>(event)))
            frame->drop(drop->files, drop->position);
        return;
    case XCB_DESTROY_NOTIFY: // The host destroyed the parent before closing the editor.
        return close();
    }
}

void FrameWindow::exposed(const xcb_expose_event_t& exposure) {
    const Rect rect = Rect::at({static_cast<double>(exposure.x), static_cast<double>(exposure.y)},
                               {static_cast<double>(exposure.width), static_cast<double>(exposure.height)});
    // Restores the area from the frame's last picture without drawing anew. Before the first
    // picture there is nothing to show.
    if (const Bitmap* picture = frame->getPicture())
        present(*picture, {&rect, 1});
}

void FrameWindow::buttonPressed(const xcb_button_press_event_t& press) {
    const Buttons modifiers = toButtons(press.state) & kAnyModifier;
    // One comparison covers both ends: button 1 gives -3, which as an unsigned number is far too
    // large, and button 8 gives 4, just past the table.
    if (const std::size_t wheel = press.detail - kFirstWheelButton; wheel < std::size(kWheelNotches)) {
        frame->mouseWheel({positionOf(press), kWheelNotches[wheel], modifiers});
    } else if (const Buttons button = buttonOf(press.detail)) {
        const bool second = firstClick && isDoubleClick(*firstClick, press);
        // A completed double click is forgotten, so three fast clicks count as single, double,
        // single. A press that comes too late or too far away becomes the new first one.
        firstClick = second ? std::nullopt : std::optional(press);
        // Recorded here since later motion events do not report these two buttons;
        // buttonReleased() removes them.
        extraButtons |= button & (kFourthButton | kFifthButton);
        frame->mouseDown({positionOf(press), button | modifiers | (second ? kDoubleClick : 0)});
    }
}

void FrameWindow::buttonReleased(const xcb_button_release_event_t& release) {
    if (const Buttons button = buttonOf(release.detail)) {
        extraButtons &= ~button;
        frame->mouseUp({positionOf(release), button | (toButtons(release.state) & kAnyModifier)});
    }
}

void FrameWindow::keyPressed(const xcb_key_press_event_t& press) {
    // One press can yield several key events, and handling one may detach the frame, hence the
    // test before each.
    for (const KeyEvent& key : connection->getKeyboard().translate(press))
        if (frame)
            frame->keyDown(key);
}

} // namespace Kit::X11

Kit::Ref<Kit::Window> Kit::Window::createNative(void* nativeParent, Point size) {
    // The handle carries the number of a window in the pointer's value and is never dereferenced.
    return X11::FrameWindow::create(static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(nativeParent)), size);
}
