#include "tests/platform/kit/RealDesktop.h"

#include "platform/kit/x11/Connection.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Testing {

using namespace Kit::X11;

namespace {

xcb_window_t idOf(void* window) {
    return static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window));
}

void xdotool(const std::string& arguments) {
    if (std::system(("xdotool " + arguments).c_str()) != 0)
        throw std::runtime_error("xdotool failed");
}

/// The sending side of XDND, for one file.
struct DragSource : EventHandler {
    void send(std::string_view what, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t message{XCB_CLIENT_MESSAGE, 32, 0, target, connection->atom(what), {}};
        std::ranges::copy(data, message.data.data32);
        connection->send(target, message);
    }

    void handle(const xcb_generic_event_t& event) override {
        if (typeOf(event) == XCB_CLIENT_MESSAGE)
            finished = as<xcb_client_message_event_t>(event).type == connection->atom("XdndFinished");
        if (typeOf(event) != XCB_SELECTION_REQUEST)
            return;
        const auto& asked = as<xcb_selection_request_event_t>(event);
        connection->setProperty(asked.requestor, asked.property, asked.target, uriList);
        connection->send(asked.requestor,
                         xcb_selection_notify_event_t{XCB_SELECTION_NOTIFY, 0, 0, asked.time, asked.requestor,
                                                      asked.selection, asked.target, asked.property});
    }

    std::shared_ptr<Connection> connection = Connection::forThisThread();
    xcb_window_t target = XCB_NONE;
    std::string uriList;
    bool finished = false;
};

} // namespace

struct RealDesktop::State {
    pid_t server = 0;
    std::string formerDisplay;
};

RealDesktop::RealDesktop() : state(std::make_unique<State>()) {
    int ends[2] = {};
    if (pipe(ends) != 0 || (state->server = fork()) < 0)
        throw std::runtime_error("cannot start Xvfb");
    if (state->server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(ends[1]).c_str(), "-noreset", "-screen", "0", "800x600x24",
               nullptr);
        _exit(1);
    }
    close(ends[1]);
    std::string display = ":";
    for (char digit = 0; read(ends[0], &digit, 1) == 1 && digit != '\n';)
        display += digit;
    close(ends[0]);
    state->formerDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), true);
}

RealDesktop::~RealDesktop() {
    setenv("DISPLAY", state->formerDisplay.c_str(), true);
    kill(state->server, SIGTERM);
    waitpid(state->server, nullptr, 0);
}

void RealDesktop::moveMouse(void* window, Kit::Point position) {
    xdotool("mousemove --window " + std::to_string(idOf(window)) + " " + std::to_string(Kit::toPixel(position.x)) +
            " " + std::to_string(Kit::toPixel(position.y)));
}

void RealDesktop::setLeftButton(bool down) {
    xdotool(down ? "mousedown 1" : "mouseup 1");
}

void RealDesktop::type(const std::string& text) {
    for (const char character : text)
        xdotool(character == '\n' ? "key Return" : std::string("key ") + character);
}

void RealDesktop::dropFile(void* window, Kit::Point position, const std::string& path,
                           const std::function<void()>& runEvents) {
    DragSource source;
    Connection& connection = *source.connection;
    xcb_connection_t* const xcb = connection.get();
    const xcb_window_t root = connection.getScreen().root;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, idOf(window)), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> onScreen(xcb_translate_coordinates_reply(
        xcb, xcb_translate_coordinates(xcb, idOf(window), root, position.x, position.y), nullptr));
    source.target = xcb_query_tree_children(tree.get())[0];
    source.uriList = "file://" + path + "\r\n";

    const xcb_window_t own = connection.createWindow(root, {1, 1}, 0, source);
    xcb_set_selection_owner(xcb, own, connection.atom("XdndSelection"), XCB_CURRENT_TIME);
    source.send("XdndEnter", {own, 5 << 24, connection.atom("text/uri-list")});
    source.send("XdndPosition", {own, 0, static_cast<std::uint32_t>(onScreen->dst_x << 16 | onScreen->dst_y)});
    source.send("XdndDrop", {own});
    for (int round = 0; round < 1000 && !source.finished; ++round)
        runEvents();
    connection.destroyWindow(own);
}

Kit::Color RealDesktop::getPixel(void* window, Kit::Point position) {
    const auto connection = Connection::forThisThread();
    const auto request =
        xcb_get_image(connection->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, idOf(window), position.x, position.y, 1, 1, ~0U);
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection->get(), request, nullptr));
    const std::uint8_t* bytes = image ? xcb_get_image_data(image.get()) : nullptr;
    return bytes ? Kit::Color{bytes[2], bytes[1], bytes[0]} : Kit::kTransparent;
}

} // namespace Testing
