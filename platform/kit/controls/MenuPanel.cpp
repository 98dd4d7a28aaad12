/*
 * Lays out a menu level once, in columns that start at the origin, and shows a window of it.
 * `getItemRect` shifts the stored rectangles by the panel's corner less the scroll offset, and hit
 * tests, drawing and `reveal` all go through it. Scrolling therefore changes only `scroll`, which
 * stays between zero and `maxScroll` on each axis.
 */
#include "platform/kit/controls/MenuPanel.h"

#include "platform/kit/graphics/DrawContext.h"

#include <cmath>
#include <utility>

namespace Kit {
namespace {

constexpr double kSeparatorHeight = 7;
constexpr double kPadding = 3;
/// Room for the check mark on the left and the submenu arrow on the right.
constexpr double kGutter = 22;
// Depth of the strips along the edges that scroll. `reveal` keeps the same margin, so that a
// revealed item does not end up under a strip.
constexpr double kScrollEdge = 12;

constexpr Color kBackground{44, 46, 50};
constexpr Color kOutline{92, 95, 102};
constexpr Color kHighlight{58, 110, 190};
constexpr Color kText{232, 233, 236};
constexpr Color kTitleText{150, 180, 225};
constexpr Color kDisabledText{130, 133, 140};

// `direction` must lie along one axis, as swapping its coordinates gives a perpendicular only
// then: {1, 0} puts the tip 3 to the right and the other corners 2 to the left, 4 above and below.
void drawArrow(DrawContext& context, Point centre, Point direction, Color color) {
    const Point across{direction.y, direction.x};
    const Point corners[] = {centre + direction * 3, centre - direction * 2 + across * 4,
                             centre - direction * 2 - across * 4};
    context.setFillColor(color);
    context.drawPolygon(corners, DrawStyle::Filled);
}

void drawCheckMark(DrawContext& context, Point centre, Color color) {
    Path mark;
    mark.moveTo(centre + Point{-4, 0});
    mark.lineTo(centre + Point{-1, 3});
    mark.lineTo(centre + Point{5, -4});
    context.setStrokeColor(color);
    context.setLineWidth(1.75);
    context.strokePath(mark);
}

} // namespace

MenuPanel::MenuPanel(const Menu& shownMenu, const Font* menuFont, const Rect& anchor, const Rect& area)
    : menu(&shownMenu), font(menuFont) {
    const Point content = layOutItems();
    // Never larger than `area`, which keeps `maxScroll` from going negative and the limits of the
    // clamps below in order.
    const Point size{std::min(content.x, area.width()), std::min(content.y, area.height())};
    maxScroll = content - size;

    const double roomOnRight = area.right - anchor.right;
    // Goes left only if the right is too narrow and the left has more room: a width of 120 with 50
    // on the right and 200 on the left opens left. If neither side fits, the clamp moves the panel
    // over the anchor.
    const bool onLeft = roomOnRight < size.x && anchor.left - area.left > roomOnRight;
    // Raised by the padding above the first row, so that this row lines up with the top of the
    // anchor.
    const Point wanted{onLeft ? anchor.left - size.x : anchor.right, anchor.top - kPadding};
    bounds = Rect::at({std::clamp<double>(toPixel(wanted.x), area.left, area.right - size.x),
                       std::clamp<double>(toPixel(wanted.y), area.top, area.bottom - size.y)},
                      size);

    // Brings the first checked item into view. `reveal` measures against `bounds` and `maxScroll`,
    // so both must be set by now.
    const auto& items = menu->getItems();
    const auto checked = std::ranges::find_if(items, [](const auto& item) { return item.flags & Menu::kChecked; });
    if (checked != items.end())
        reveal(static_cast<int>(checked - items.begin()));
}

// Stores one rectangle per item, in item order, and returns the full size. With 45 items and a
// column length of 20 the columns hold 20, 20 and 5. An empty menu skips the loop, so its column
// length of 0 does no harm.
Point MenuPanel::layOutItems() {
    const std::span items(menu->getItems());
    const std::size_t columnLength = menu->getItemsPerColumn() > 0 ? menu->getItemsPerColumn() : items.size();
    Point extent{1, kPadding};
    for (std::size_t first = 0; first < items.size(); first += columnLength) {
        const auto column = items.subspan(first, std::min(columnLength, items.size() - first));
        double textWidth = 0;
        for (const Menu::Item& item : column)
            textWidth = std::max(textWidth, font ? std::ceil(font->getTextWidth(item.text)) : 0);

        // An empty row above the first item; each item then starts at the bottom of the one
        // before.
        Rect row{extent.x, 0, extent.x + textWidth + 2 * kGutter, kPadding};
        for (const Menu::Item& item : column) {
            row.top = row.bottom;
            row.bottom += item.flags & Menu::kSeparator ? kSeparatorHeight : kRowHeight;
            itemRects.push_back(row);
        }
        // The right edge is where the next column starts, and the height is that of the tallest
        // column so far. Two plain items with a text width of 50 end at {95, 43}, which makes a
        // panel of 96 by 46.
        extent = {row.right, std::max(extent.y, row.bottom)};
    }
    return extent + Point{1, kPadding};
}

int MenuPanel::getSelectableItemAt(Point point) const {
    // Items scrolled out of view still have rectangles, hence the test against `bounds`. A point
    // in a strip that can scroll picks nothing, although an item lies beneath it.
    if (bounds.contains(point) && getScrollDirectionAt(point) == Point{})
        for (int index = 0; index < getNumItems(); ++index)
            if (getItemRect(index).contains(point) && getItem(index).isSelectable())
                return index;
    return kNoItem;
}

bool MenuPanel::scrollBy(Point distance) {
    const Point wanted = (scroll + distance).rounded();
    const Point limited{std::clamp(wanted.x, 0.0, maxScroll.x), std::clamp(wanted.y, 0.0, maxScroll.y)};
    // `exchange` yields the old offset. With 25 left to scroll, a request for 60 moves by 25 and
    // returns true, and the next one returns false.
    return std::exchange(scroll, limited) != limited;
}

void MenuPanel::reveal(int index) {
    const Rect wanted = getItemRect(index).inset(-kScrollEdge, -kScrollEdge);
    // Negative when the item starts before the panel, otherwise just enough to bring in its far
    // end, but never so much that its start is pushed out. An item too large for the panel thus
    // shows its start.
    const auto shortfall = [](double before, double beyond) { return std::min(before, std::max(beyond, 0.0)); };
    scrollBy({shortfall(wanted.left - bounds.left, wanted.right - bounds.right),
              shortfall(wanted.top - bounds.top, wanted.bottom - bounds.bottom)});
}

Point MenuPanel::getScrollDirectionAt(Point point) const {
    if (!bounds.contains(point))
        return {};
    const Rect middle = bounds.inset(kScrollEdge, kScrollEdge);
    const auto direction = [](bool back, bool forth) { return back ? -1.0 : forth ? 1.0 : 0.0; };
    return {direction(point.x < middle.left && scroll.x > 0, point.x >= middle.right && scroll.x < maxScroll.x),
            direction(point.y < middle.top && scroll.y > 0, point.y >= middle.bottom && scroll.y < maxScroll.y)};
}

void MenuPanel::draw(DrawContext& context) const {
    const DrawContext::Scope scope(context);
    context.setFillColor(kBackground);
    context.setStrokeColor(kOutline);
    context.drawRect(bounds, DrawStyle::FilledAndStroked);
    context.clipTo(bounds.inset(1, 1));
    context.setAntialiased(true);
    context.setFont(font);

    const Rect clip = context.getClip();
    for (int index = 0; index < getNumItems(); ++index)
        if (getItemRect(index).overlaps(clip))
            drawItem(context, index);

    // Strips are painted after the items to cover them. Asking `getScrollDirectionAt` for the
    // centre of each one ties the arrows to the rule the mouse follows.
    const Rect middle = bounds.inset(kScrollEdge, kScrollEdge);
    for (const Rect& edge : {Rect{bounds.left, bounds.top, bounds.right, middle.top},
                             Rect{bounds.left, middle.bottom, bounds.right, bounds.bottom},
                             Rect{bounds.left, bounds.top, middle.left, bounds.bottom},
                             Rect{middle.right, bounds.top, bounds.right, bounds.bottom}}) {
        if (const Point direction = getScrollDirectionAt(edge.centre()); direction != Point{}) {
            context.fillRect(edge, kBackground);
            drawArrow(context, edge.centre(), direction, kText);
        }
    }
}

void MenuPanel::drawItem(DrawContext& context, int index) const {
    const Menu::Item& item = getItem(index);
    const Rect rect = getItemRect(index);
    if (item.flags & Menu::kSeparator)
        return context.fillRect(rect.inset(kPadding, (kSeparatorHeight - 1) / 2), kOutline);

    if (index == highlight)
        context.fillRect(rect, kHighlight);
    // Titles are tested first because they are not selectable either and would get the disabled
    // colour.
    const Color color = item.flags & Menu::kTitle ? kTitleText : item.isSelectable() ? kText : kDisabledText;
    context.setTextColor(color);
    context.drawText(item.text, rect.inset(kGutter, 0), Alignment::Left);
    if (item.flags & Menu::kChecked)
        drawCheckMark(context, {rect.left + kGutter / 2, rect.centre().y}, color);
    if (item.submenu)
        drawArrow(context, {rect.right - kGutter / 2, rect.centre().y}, {1, 0}, color);
}

} // namespace Kit
