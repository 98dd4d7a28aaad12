// One showing of a pop-up menu. It lies over all views of a frame, which hands it all input meanwhile.
#pragma once

#include "platform/kit/controls/MenuPanel.h"
#include "platform/kit/graphics/Font.h"
#include "platform/kit/views/Input.h"

namespace Kit {

class Frame;

class MenuSession {
public:
    MenuSession(Frame& owner, const Menu& menu, Point position);

    bool isRunning() const { return running; }
    std::optional<int> getChoice() const { return choice; }
    void dismiss() { running = false; }

    void mouseDown(Point position);
    void mouseMoved(Point position);
    void mouseUp(Point position);
    void mouseWheel(const WheelEvent& event);
    void keyDown(const KeyEvent& event);
    /// Scrolls a step while the mouse rests at the edge of a menu that does not fit.
    void scrollTowardMouse();

    void draw(DrawContext& context) const;

private:
    std::optional<std::size_t> getLevelAt(Point position) const;
    void closeBelow(std::size_t level);
    void highlight(std::size_t level, int index);
    void scroll(std::size_t level, Point distance);
    bool openSubmenu();
    void activate();
    void moveHighlight(int from, int step, char32_t initial = 0);

    Frame& frame;
    std::unique_ptr<Font> font;
    /// The menu, then its open submenus.
    std::vector<MenuPanel> panels;
    Point mouseAtStart;
    std::optional<Point> mouse;
    /// False until the user has aimed at something: the release of the click that opened the menu chooses nothing.
    bool aimed = false;
    bool running = true;
    std::optional<int> choice;
};

} // namespace Kit
