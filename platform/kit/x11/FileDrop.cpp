/*
 * Accepts files dragged from other programs by answering the messages of the drag's source.
 * handle() follows the drag: entering records the source and whether it offers a list of URIs,
 * each position is answered with a status, and a drop requests the data. The data comes later as a
 * selection event, which the owner passes to receive(); that reads the paths and finishes the
 * exchange. `source` ties these steps together and is XCB_NONE when no drag is under way.
 */
#include "platform/kit/x11/FileDrop.h"

#include <charconv>
#include <cstring>

namespace Kit::X11 {
namespace {

constexpr std::string_view kUriList = "text/uri-list";

// "a%20b" becomes "a b". A percent sign without two hexadecimal digits after it, as in "5%" or
// "%4x", is kept as it stands.
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        const char* digits = text.data() + i + 1;
        const bool escaped =
            text[i] == '%' && i + 2 < text.size() && std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2;
        decoded += escaped ? static_cast<char>(byte) : text[i];
        i += escaped ? 2 : 0;
    }
    return decoded;
}

} // namespace

std::vector<std::string> pathsFromUriList(std::string_view list) {
    constexpr std::string_view kScheme = "file:";
    std::vector<std::string> paths;
    while (!list.empty()) {
        // The length is given because the set contains a null character. Between "\r" and "\n"
        // lies an empty line, which the test for the scheme skips.
        std::string_view line = list.substr(0, list.find_first_of(std::string_view("\r\n\0", 3)));
        list.remove_prefix(std::min(line.size() + 1, list.size()));
        if (!line.starts_with(kScheme))
            continue;
        line.remove_prefix(kScheme.size());
        if (line.starts_with("//")) // The name of the machine.
            line.remove_prefix(std::min(line.find('/', 2), line.size()));
        // Tested after decoding, since "%00" yields a null character that would cut the path short
        // in system calls.
        if (std::string path = percentDecoded(line); path.starts_with('/') && path.find('\0') == path.npos)
            paths.push_back(std::move(path));
    }
    return paths;
}

FileDrop::FileDrop(Connection& owner, xcb_window_t target) : connection(owner), window(target) {
    constexpr std::uint32_t kVersion[] = {5};
    connection.setProperty(window, connection.atom("XdndAware"), XCB_ATOM_ATOM, kVersion);
}

// Reads `source`, so handle() must set that first. The message itself has room for three types;
// bit 0 of its second word says that the full list is in a property of the source's window.
bool FileDrop::offersFiles(const xcb_client_message_event_t& enter) {
    std::vector<xcb_atom_t> types(enter.data.data32 + 2, enter.data.data32 + 5);
    const bool hasLongList = enter.data.data32[1] & 1;
    if (hasLongList) {
        const std::string list = connection.getProperty(source, connection.atom("XdndTypeList"), XCB_ATOM_ATOM);
        for (std::size_t offset = 0; offset + sizeof(xcb_atom_t) <= list.size(); offset += sizeof(xcb_atom_t))
            std::memcpy(&types.emplace_back(), list.data() + offset, sizeof(xcb_atom_t));
    }
    return std::ranges::find(types, connection.atom(kUriList)) != types.end();
}

void FileDrop::tellSource(std::string_view what, const std::array<std::uint32_t, 4>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source;
    message.type = connection.atom(what);
    message.data.data32[0] = window;
    std::ranges::copy(data, message.data.data32 + 1);
    connection.send(source, message);
    connection.flush();
}

void FileDrop::finish(bool taken) {
    tellSource("XdndFinished", {taken, taken ? connection.atom("XdndActionCopy") : 0, 0, 0});
    // Cleared after the message, which still needs it as the destination. From here on, messages
    // other than a new XdndEnter are ignored.
    source = XCB_NONE;
}

void FileDrop::handle(const xcb_client_message_event_t& message) {
    const std::uint32_t* data = message.data.data32;
    if (message.type == connection.atom("XdndEnter")) {
        source = data[0];
        hasFiles = offersFiles(message);
    } else if (source == XCB_NONE || data[0] != source) {
        return;
    } else if (message.type == connection.atom("XdndPosition")) {
        // The position is relative to the root window and packed into one word: 0x01900064 is x =
        // 400, y = 100. If the translation fails, the last position stays.
        const auto request = xcb_translate_coordinates(connection.get(), connection.getScreen().root, window,
                                                       data[2] >> 16, data[2] & 0xFFFF);
        if (const Reply<xcb_translate_coordinates_reply_t> local{
                xcb_translate_coordinates_reply(connection.get(), request, nullptr)})
            position = {static_cast<double>(local->dst_x), static_cast<double>(local->dst_y)};
        tellSource("XdndStatus", {hasFiles, 0, 0, hasFiles ? connection.atom("XdndActionCopy") : 0});
    } else if (message.type == connection.atom("XdndDrop")) {
        if (!hasFiles)
            return finish(false);
        const xcb_atom_t selection = connection.atom("XdndSelection");
        // The source writes the data to a property of our window; the timestamp of the drop tells
        // it which drag is meant.
        xcb_convert_selection(connection.get(), window, selection, connection.atom(kUriList), selection, data[2]);
    }
}

std::optional<FileDrop::Drop> FileDrop::receive(const xcb_selection_notify_event_t& notice) {
    if (source == XCB_NONE)
        return std::nullopt;
    Drop drop;
    drop.position = position;
    // A source that cannot deliver names no property. The list then stays empty, and the source
    // hears that nothing was taken.
    if (notice.property != XCB_NONE)
        drop.files.items = pathsFromUriList(connection.getProperty(window, notice.property, notice.target));
    finish(!drop.files.items.empty());
    return drop.files.items.empty() ? std::nullopt : std::optional(drop);
}

} // namespace Kit::X11
