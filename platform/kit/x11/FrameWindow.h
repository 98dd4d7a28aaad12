// The X11 window of a frame.
#pragma once

#include "platform/kit/system/Window.h"
#include "platform/kit/x11/FileDrop.h"

namespace Kit::X11 {

// Reference counted: create() adopts the first reference, and close() may come long before the
// last one goes.
class FrameWindow final : public Window, private EventHandler {
public:
    /// Null without a display or with a bad parent.
    static Ref<FrameWindow> create(xcb_window_t parent, Point size);
    ~FrameWindow() override;

    xcb_window_t getId() const { return window; }

    void close() override;
    void setSize(Point size) override;
    void resizeParent(Point size) override;
    void present(const Bitmap& picture, std::span<const Rect> rects) override;
    void processEvents() override;
    bool waitForEvents() override;
    void setCursor(Cursor cursor) override;
    void setKeyboardWanted(bool wanted) override;
    void setMouseGrabbed(bool grabbed) override;
    Buttons getModifiers() override;
    std::string getClipboardText() override;
    void setClipboardText(const std::string& text) override;
    std::vector<std::string> runFileDialog(const FileDialog& dialog) override;

private:
    FrameWindow() = default;

    // The order matters: without a window there may be no connection to ask.
    bool isUsable() const { return window != XCB_NONE && !connection->isBroken(); }
    void handle(const xcb_generic_event_t& event) override;
    void buttonPressed(const xcb_button_press_event_t& press);
    void buttonReleased(const xcb_button_release_event_t& release);
    void keyPressed(const xcb_key_press_event_t& press);
    void exposed(const xcb_expose_event_t& exposure);
    xcb_window_t getFocusWindow() const;

    // Declared before `fileDrop`, which refers to the connection and so must be destroyed first.
    std::shared_ptr<Connection> connection;
    xcb_window_t parent = XCB_NONE;
    xcb_window_t window = XCB_NONE;
    xcb_gcontext_t graphics = XCB_NONE;
    // Empty until create() has a window to give it.
    std::optional<FileDrop> fileDrop;
    // Pixels of the current image request; a member so that its memory is reused between calls of
    // present().
    std::vector<std::uint32_t> transfer;

    Cursor shownCursor = Cursor::Default;
    // Whether the keyboard was last asked for, not whether the focus is really here.
    bool hasKeyboard = false;
    // Gets the focus back when the keyboard is no longer wanted.
    xcb_window_t formerFocus = XCB_NONE;
    /// The fourth and fifth button, which the state in X events leaves out.
    Buttons extraButtons = 0;
    // The press that a second one may complete to a double click; empty after a double click.
    std::optional<xcb_button_press_event_t> firstClick;
};

} // namespace Kit::X11
