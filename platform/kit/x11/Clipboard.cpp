#include "platform/kit/x11/Clipboard.h"

#include "platform/kit/graphics/Utf8.h"
#include "platform/kit/system/Window.h"

#include <chrono>

namespace Kit::X11 {

Clipboard::Clipboard(Connection& owner)
    : connection(owner), window(owner.createWindow(owner.getScreen().root, {1, 1}, XCB_EVENT_MASK_NO_EVENT, *this)) {}

Clipboard::~Clipboard() {
    connection.destroyWindow(window);
}

void Clipboard::write(const std::string& text) {
    offered = text;
    xcb_set_selection_owner(connection.get(), window, connection.atom("CLIPBOARD"), XCB_CURRENT_TIME);
    connection.flush();
}

std::string Clipboard::read() {
    const auto text = fetch(connection.atom("UTF8_STRING"));
    if (!text || !text->empty())
        return text.value_or("");
    return encodeUtf8(decodeUtf8(fetch(XCB_ATOM_STRING).value_or("")));
}

/// Nothing when the owner stays silent.
std::optional<std::string> Clipboard::fetch(xcb_atom_t format) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(300);
    constexpr int kSliceMs = 10;

    const xcb_atom_t selection = connection.atom("CLIPBOARD");
    xcb_convert_selection(connection.get(), window, selection, format, selection, XCB_CURRENT_TIME);
    for (notice.reset(); Clock::now() < deadline && !connection.isBroken();) {
        connection.waitForMore(kSliceMs);
        connection.dispatchFor(window);
        if (notice && notice->target == format)
            return notice->property == XCB_NONE ? "" : connection.getProperty(window, notice->property, format);
    }
    return std::nullopt;
}

void Clipboard::handle(const xcb_generic_event_t& event) {
    if (typeOf(event) == XCB_SELECTION_REQUEST)
        answer(as<xcb_selection_request_event_t>(event));
    else if (typeOf(event) == XCB_SELECTION_NOTIFY)
        notice = as<xcb_selection_notify_event_t>(event);
}

void Clipboard::answer(const xcb_selection_request_event_t& request) {
    const xcb_atom_t formats[] = {connection.atom("TARGETS"), connection.atom("UTF8_STRING"),
                                  connection.atom("text/plain;charset=utf-8")};
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = request.property != XCB_NONE ? request.property : request.target;

    if (request.target == formats[0])
        connection.setProperty(request.requestor, reply.property, XCB_ATOM_ATOM, formats);
    else if (std::ranges::find(formats, request.target) != std::end(formats))
        connection.setProperty(request.requestor, reply.property, request.target, offered);
    else
        reply.property = XCB_NONE;
    connection.send(request.requestor, reply);
}

} // namespace Kit::X11

std::string Kit::readSystemClipboard() {
    const auto connection = X11::Connection::forThisThread();
    return connection ? connection->getClipboard().read() : std::string{};
}
