// The receiving side of the XDND protocol, for files.
#pragma once

#include "platform/kit/x11/Connection.h"

namespace Kit::X11 {

/// The local paths in a "text/uri-list".
std::vector<std::string> pathsFromUriList(std::string_view list);

class FileDrop {
public:
    struct Drop {
        DataPackage files;
        Point position;
    };

    FileDrop(Connection& owner, xcb_window_t target);

    void handle(const xcb_client_message_event_t& message);
    /// Takes the data of a drop and lets its source go, which then need not wait for whatever we do with the files.
    std::optional<Drop> receive(const xcb_selection_notify_event_t& notice);

private:
    bool offersFiles(const xcb_client_message_event_t& enter);
    void tellSource(std::string_view what, const std::array<std::uint32_t, 4>& data);
    void finish(bool taken);

    Connection& connection;
    xcb_window_t window = XCB_NONE;
    xcb_window_t source = XCB_NONE;
    bool hasFiles = false;
    Point position;
};

} // namespace Kit::X11
