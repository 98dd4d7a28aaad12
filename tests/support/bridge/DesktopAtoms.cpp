// JUCE's windows count on names that any desktop has registered with the X server. The tests' display has no desktop.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

class DesktopAtoms final : public testing::Environment {
    void SetUp() override {
        connection = xcb_connect(nullptr, nullptr);
        for (const std::string_view name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE",
                                            "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"})
            std::free(
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr));
    }

    void TearDown() override { xcb_disconnect(connection); }

    xcb_connection_t* connection = nullptr;
};

const testing::Environment* const kRegistered = testing::AddGlobalTestEnvironment(new DesktopAtoms);

} // namespace
