// Stands in for the window of a frame and for its user: no display is needed.
#pragma once

#include "platform/kit/system/Window.h"
#include "platform/kit/views/Frame.h"
#include "tests/support/kit/Pictures.h"

#include <deque>
#include <functional>

namespace Testing {

/// Positions are in frame coordinates. `buttons` is one button plus any modifiers.
class FrameDriver {
public:
    /// What the frame has asked of its window, and what the window answers.
    struct Desktop {
        Kit::Point windowSize;
        Kit::Point parentSize;
        /// "window" or "parent" and the new size, for each change of size in turn.
        std::vector<std::string> resizes;
        Kit::Cursor cursor = Kit::Cursor::Default;
        bool hasKeyboard = false;
        bool menuOpen = false;
        Kit::Buttons modifiers = 0;
        std::string clipboard;
        /// Answers file dialogs, and may throw. Without it they are cancelled.
        std::function<std::vector<std::string>(const Kit::FileDialog&)> fileDialog;
    };

    /// Drives whichever frame is opened inside `getNativeParent`, such as an editor's.
    FrameDriver();
    /// Opens a plain frame.
    explicit FrameDriver(Kit::Point size);
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    void* getNativeParent() { return this; }
    bool isOpen() const { return window && window->getFrame(); }
    Kit::Frame& frame();

    /// Makes a view and adds it to the frame.
    template <typename T, typename... Arguments>
    Kit::Ref<T> add(Arguments&&... arguments) {
        auto view = Kit::make<T>(std::forward<Arguments>(arguments)...);
        frame().addView(view);
        return view;
    }

    /// Paints what is dirty and returns those rectangles. The three below it paint first, too.
    std::vector<Kit::Rect> paint();
    const Kit::Bitmap& picture();
    Kit::Color pixel(int x, int y) { return picture().getPixel(x, y); }
    bool savePng(const std::string& path) { return Testing::savePng(picture(), path); }

    void press(Kit::Point position, Kit::Buttons buttons = Kit::kLeftButton);
    /// With the button and modifiers of the press in progress, if any.
    void moveTo(Kit::Point position);
    void release();
    void click(Kit::Point position, Kit::Buttons buttons = Kit::kLeftButton);
    void doubleClick(Kit::Point position);
    void drag(Kit::Point from, Kit::Point to, Kit::Buttons buttons = Kit::kLeftButton);
    /// Positive is upward.
    bool wheel(Kit::Point position, double notches);
    bool key(Kit::Key key, Kit::Buttons modifiers = 0);
    void type(std::string_view text, Kit::Buttons modifiers = 0);
    bool dropFiles(Kit::Point position, std::vector<std::string> paths);

    /// Queues something to do while the next menu is open. A menu that outlasts the queue is dismissed.
    void inMenu(std::function<void()> action) { menuActions.push_back(std::move(action)); }
    /// Queues the keys that choose from the next menu. Each number is the place among the selectable items of one
    /// level, from 0: {1, 0} is the first item of the submenu that comes second.
    void chooseInMenu(std::vector<int> places);

    Desktop desktop;

private:
    class OffscreenWindow;
    void log(std::string_view window, Kit::Point size);

    Kit::Window::Factory formerFactory = nullptr;
    Kit::Ref<Kit::Window> window;
    Kit::Ref<Kit::Frame> ownFrame;
    std::vector<Kit::Rect> presented;
    std::deque<std::function<void()>> menuActions;
    Kit::MouseEvent mouse;
};

} // namespace Testing
