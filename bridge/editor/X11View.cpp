// The window lives on an XCB connection of its own. There a request about a window that the host has destroyed merely
// fails, whereas on JUCE's Xlib connection it may end the process.
#include "bridge/editor/ViewComponent.h"

#include <xcb/xcb.h>

namespace Bridge {
namespace {

template <typename Record>
auto own(Record* reply) {
    return std::unique_ptr<Record, decltype([](void* memory) { std::free(memory); })>(reply);
}

xcb_window_t windowOf(const juce::Component& component) {
    return static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(component.getWindowHandle()));
}

std::uint32_t extent(int pixels) {
    return static_cast<std::uint32_t>(std::clamp<int>(pixels, 1, std::numeric_limits<std::int16_t>::max()));
}

} // namespace

class ViewComponent::Inner {
public:
    /// `window` is none when it cannot be made.
    explicit Inner(xcb_window_t outerWindow) : outer(outerWindow) {
        if (xcb_connection_has_error(xcb) != 0)
            return;
        const std::uint32_t black = 0xFF000000;
        const xcb_window_t id = xcb_generate_id(xcb);
        const auto request =
            xcb_create_window_checked(xcb, XCB_COPY_FROM_PARENT, id, outer, 0, 0, 1, 1, 0,
                                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &black);
        if (succeeded(request) && succeeded(xcb_map_window_checked(xcb, id)))
            window = id;
    }

    /// The server destroys the window with the connection.
    ~Inner() { xcb_disconnect(xcb); }
    Inner(const Inner&) = delete;
    Inner& operator=(const Inner&) = delete;

    /// Waits for the server, so that the other connections see the result.
    bool succeeded(xcb_void_cookie_t request) const { return own(xcb_request_check(xcb, request)) == nullptr; }

    xcb_window_t getChild() const {
        const auto tree = own(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
        return tree && xcb_query_tree_children_length(tree.get()) > 0 ? *xcb_query_tree_children(tree.get()) : XCB_NONE;
    }

    /// The only events that this connection asks for are keys.
    void forwardKeys() const {
        while (const auto event = own(xcb_poll_for_event(xcb))) {
            constexpr int kTypeMask = 0x7F;
            const int type = event->response_type & kTypeMask;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
                continue;
            reinterpret_cast<xcb_key_press_event_t*>(event.get())->event = outer;
            succeeded(xcb_send_event_checked(xcb, 0, outer, XCB_EVENT_MASK_NO_EVENT,
                                             reinterpret_cast<const char*>(event.get())));
        }
    }

    xcb_connection_t* const xcb = xcb_connect(nullptr, nullptr);
    const xcb_window_t outer;
    xcb_window_t window = XCB_NONE;
};

ViewComponent::ViewComponent() {
    setOpaque(true);
}

ViewComponent::~ViewComponent() = default;

void* ViewComponent::prepareParentWindow() {
    // Any question to the server makes sure that it has heard of JUCE's window.
    getPeer()->isMinimised();
    inner = std::make_unique<Inner>(windowOf(*this));
    updateNativeBounds();
    return reinterpret_cast<void*>(std::uintptr_t{inner->window});
}

void ViewComponent::updateNativeBounds() {
    const juce::ComponentPeer* const peer = getPeer();
    if (inner == nullptr || peer == nullptr)
        return;
    const auto area = (peer->getAreaCoveredBy(*this).toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
    const std::array values{static_cast<std::uint32_t>(area.getX()), static_cast<std::uint32_t>(area.getY()),
                            extent(area.getWidth()), extent(area.getHeight())};
    constexpr auto kFields =
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    inner->succeeded(xcb_configure_window_checked(inner->xcb, inner->window, kFields, values.data()));
}

std::optional<ViewComponent::Size> ViewComponent::getChildSize() const {
    const auto area = own(xcb_get_geometry_reply(inner->xcb, xcb_get_geometry(inner->xcb, inner->getChild()), nullptr));
    return area ? std::optional(Size(area->width, area->height)) : std::nullopt;
}

void ViewComponent::setChildSize(Size size) {
    const std::array values{extent(size.x), extent(size.y)};
    constexpr auto kFields = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    inner->succeeded(xcb_configure_window_checked(inner->xcb, inner->getChild(), kFields, values.data()));
}

void ViewComponent::setForwardsKeys(bool shouldForward) {
    const std::uint32_t events = shouldForward ? XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE : 0;
    inner->succeeded(xcb_change_window_attributes_checked(inner->xcb, inner->getChild(), XCB_CW_EVENT_MASK, &events));
}

void ViewComponent::idle(const std::function<void()>& idleEffect) {
    inner->forwardKeys();
    idleEffect();
}

} // namespace Bridge
