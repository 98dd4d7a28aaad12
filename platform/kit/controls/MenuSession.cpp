/*
 * Runs an open menu as a stack of panels, the root first and the deepest submenu last. The mouse
 * acts on the panel under it, the keys on the last one, and both work by moving highlights. Each
 * panel but the last keeps the item of the next one highlighted, so changing a highlight closes
 * what lies below. Choosing an item without a submenu stores its tag and ends the run.
 */
#include "platform/kit/controls/MenuSession.h"

#include "platform/kit/graphics/Utf8.h"
#include "platform/kit/views/Frame.h"

#include <cmath>

namespace Kit {
namespace {

constexpr double kAimDistance = 6;
constexpr double kEdgeScrollStep = 6;
constexpr double kWheelStep = 3 * MenuPanel::kRowHeight;

char32_t lowerCase(char32_t character) {
    return character >= U'A' && character <= U'Z' ? character - U'A' + U'a' : character;
}

// Only A to Z ignore case; other letters must match exactly. The test for empty text guards
// `front`.
bool beginsWith(const std::string& text, char32_t initial) {
    return !text.empty() && lowerCase(decodeUtf8(text).front()) == lowerCase(initial);
}

} // namespace

MenuSession::MenuSession(Frame& owner, const Menu& menu, Point position)
    : frame(owner), font(Font::create({}, MenuPanel::kFontSize)), mouseAtStart(owner.getMousePosition()),
      running(!menu.getItems().empty()) {
    panels.emplace_back(menu, font.get(), Rect::at(position, {}), frame.getBounds());
    frame.invalidateRect(panels.back().getBounds());
}

std::optional<std::size_t> MenuSession::getLevelAt(Point position) const {
    // Searches from the deepest level, since a submenu may cover its parents and is drawn over
    // them.
    for (std::size_t level = panels.size(); level-- > 0;)
        if (panels[level].getBounds().contains(position))
            return level;
    return std::nullopt;
}

void MenuSession::closeBelow(std::size_t level) {
    // The area is invalidated before the panel, which knows its bounds, is removed.
    for (; panels.size() > level + 1; panels.pop_back())
        frame.invalidateRect(panels.back().getBounds());
}

void MenuSession::highlight(std::size_t level, int index) {
    // Returning early keeps the submenu open while the mouse moves about on its item.
    if (panels[level].getHighlight() == index)
        return;
    closeBelow(level);
    panels[level].setHighlight(index);
    frame.invalidateRect(panels[level].getBounds());
}

void MenuSession::scroll(std::size_t level, Point distance) {
    if (!panels[level].scrollBy(distance))
        return;
    // Also closes the submenus, whose anchor has just moved. It does nothing when no item is
    // highlighted, so the redraw is asked for separately.
    highlight(level, MenuPanel::kNoItem);
    frame.invalidateRect(panels[level].getBounds());
}

bool MenuSession::openSubmenu() {
    const MenuPanel& parent = panels.back();
    const int index = parent.getHighlight();
    const Menu* submenu = index == MenuPanel::kNoItem ? nullptr : parent.getItem(index).submenu.get();
    if (!submenu || submenu->getItems().empty())
        return false;
    const Rect anchor = parent.getItemRect(index);
    panels.emplace_back(*submenu, font.get(), anchor, frame.getBounds());
    frame.invalidateRect(panels.back().getBounds());
    return true;
}

void MenuSession::activate() {
    const MenuPanel& panel = panels.back();
    if (!running || panel.getHighlight() == MenuPanel::kNoItem)
        return;
    // An item with a submenu is no choice, and the menu stays open. Disabled items need no test,
    // because only selectable ones get highlighted.
    if (const Menu::Item& item = panel.getItem(panel.getHighlight()); !item.submenu) {
        choice = item.tag;
        running = false;
    }
}

void MenuSession::moveHighlight(int from, int step, char32_t initial) {
    MenuPanel& panel = panels.back();
    const int count = panel.getNumItems();
    for (int tried = 1; tried <= count; ++tried) {
        // Adding twice the count keeps the sum from going negative. With 5 items, going up from 0
        // gives 9 % 5 = 4, and going down from -1 gives 10 % 5 = 0. The last try is the starting
        // item itself, and an empty panel never gets to the division.
        const int index = (from + step * tried + 2 * count) % count;
        if (panel.getItem(index).isSelectable() && (!initial || beginsWith(panel.getItem(index).text, initial))) {
            panel.reveal(index);
            return highlight(panels.size() - 1, index);
        }
    }
}

void MenuSession::mouseDown(Point position) {
    aimed = true;
    if (getLevelAt(position))
        mouseMoved(position);
    else
        dismiss();
}

void MenuSession::mouseMoved(Point position) {
    // Until the mouse has travelled more than 6 or a button is pressed, moves and releases are
    // ignored, so letting go of the click that opened the menu chooses nothing. A move by {4, 4}
    // is about 5.7 and too short; {5, 4} is about 6.4 and counts from then on.
    aimed = aimed || std::hypot(position.x - mouseAtStart.x, position.y - mouseAtStart.y) > kAimDistance;
    if (!aimed)
        return;
    mouse = position;
    const auto level = getLevelAt(position);
    if (!level)
        return highlight(panels.size() - 1, MenuPanel::kNoItem);
    // A new item closes the deeper panels, which makes this level the last, and its submenu opens.
    // On the same item the open submenu stays and only loses its highlight, together with the
    // panels below it.
    highlight(*level, panels[*level].getSelectableItemAt(position));
    if (*level + 1 == panels.size())
        openSubmenu();
    else
        highlight(*level + 1, MenuPanel::kNoItem);
}

void MenuSession::mouseUp(Point position) {
    // Settles the highlight at the release point first. Off the panels, or on an item with a
    // submenu, the last panel then has no highlight and `activate` does nothing.
    mouseMoved(position);
    if (aimed)
        activate();
}

void MenuSession::mouseWheel(const WheelEvent& event) {
    const std::size_t level = getLevelAt(event.position).value_or(panels.size() - 1);
    // A positive notch scrolls back toward the start. The move that follows highlights the item
    // now under the mouse.
    scroll(level, event.notches * -kWheelStep);
    mouseMoved(event.position);
}

void MenuSession::scrollTowardMouse() {
    if (const auto level = mouse ? getLevelAt(*mouse) : std::nullopt)
        scroll(*level, panels[*level].getScrollDirectionAt(*mouse) * kEdgeScrollStep);
}

void MenuSession::keyDown(const KeyEvent& event) {
    // Forgetting the mouse stops `scrollTowardMouse` from working against the keys until it moves
    // again.
    mouse.reset();
    const int current = panels.back().getHighlight();
    switch (event.key) {
    case Key::Down:
    case Key::Tab:
        return moveHighlight(current, 1);
    case Key::Up:
        // With no highlight, starting from -1 would skip the last item: -2 + 2 * 5 is 3 modulo 5,
        // while starting from 0 gives 4.
        return moveHighlight(std::max(current, 0), -1);
    case Key::Home:
        return moveHighlight(-1, 1);
    case Key::End:
        return moveHighlight(0, -1);
    case Key::Character:
        // The search starts after the current item, so repeating a letter steps through its
        // matches.
        return moveHighlight(current, 1, event.character);
    case Key::Right:
    case Key::Return:
        // `moveHighlight` works on the last panel, which is now the new submenu, and takes its
        // first selectable item.
        if (openSubmenu())
            moveHighlight(-1, 1);
        else if (event.key == Key::Return)
            activate();
        return;
    case Key::Left:
    case Key::Escape:
        if (panels.size() > 1)
            closeBelow(panels.size() - 2);
        else if (event.key == Key::Escape)
            dismiss();
        return;
    default:
        return;
    }
}

void MenuSession::draw(DrawContext& context) const {
    // Parents come first, so that submenus lie on top.
    for (const MenuPanel& panel : panels)
        panel.draw(context);
}

} // namespace Kit
