// The layout and the picture of one level of a pop-up menu, in frame coordinates.
#pragma once

#include "platform/kit/controls/Menu.h"
#include "platform/kit/graphics/Geometry.h"

namespace Kit {

class DrawContext;
class Font;

/// A menu larger than the frame shows what fits, and scrolls.
class MenuPanel {
public:
    static constexpr double kFontSize = 13;
    static constexpr double kRowHeight = 20;
    static constexpr int kNoItem = -1;

    /// Opens at the top right corner of `anchor`, or on its left when there is more room, and stays inside `area`.
    MenuPanel(const Menu& shownMenu, const Font* menuFont, const Rect& anchor, const Rect& area);

    const Rect& getBounds() const { return bounds; }
    int getNumItems() const { return static_cast<int>(itemRects.size()); }
    const Menu::Item& getItem(int index) const { return menu->getItems()[index]; }
    Rect getItemRect(int index) const { return itemRects[index].movedBy(bounds.topLeft() - scroll); }
    int getSelectableItemAt(Point point) const;

    int getHighlight() const { return highlight; }
    void setHighlight(int index) { highlight = index; }

    /// True when it moved.
    bool scrollBy(Point distance);
    void reveal(int index);
    /// -1, 0 or 1 on each axis: the way to the hidden items when `point` is at an edge that has some.
    Point getScrollDirectionAt(Point point) const;

    void draw(DrawContext& context) const;

private:
    Point layOutItems();
    void drawItem(DrawContext& context, int index) const;

    const Menu* menu = nullptr;
    const Font* font = nullptr;
    std::vector<Rect> itemRects;
    Rect bounds;
    Point scroll;
    Point maxScroll;
    int highlight = kNoItem;
};

} // namespace Kit
