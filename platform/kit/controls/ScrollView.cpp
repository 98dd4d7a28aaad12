#include "platform/kit/controls/ScrollView.h"

namespace Kit {

ScrollView::ScrollView(const Rect& initialBounds, Point initialContentSize, double initialScrollbarWidth)
    : Container(initialBounds), contentSize(initialContentSize), scrollbarWidth(initialScrollbarWidth) {
    ControlListener& listener = *this;
    horizontalBar = make<Scrollbar>(Axis::Horizontal, listener);
    verticalBar = make<Scrollbar>(Axis::Vertical, listener);
    viewport->addView(content);
    Container::addView(viewport);
    Container::addView(horizontalBar);
    Container::addView(verticalBar);
    layOut();
}

void ScrollView::setContentSize(Point size) {
    contentSize = size;
    layOut();
}

void ScrollView::setStyle(int newStyle) {
    style = newStyle;
    layOut();
}

void ScrollView::setScrollbarWidth(double width) {
    scrollbarWidth = width;
    layOut();
}

Scrollbar* ScrollView::getScrollbar(Axis axis) const {
    if (axis == Axis::Horizontal)
        return style & kHorizontalScrollbar ? horizontalBar.get() : nullptr;
    return style & kVerticalScrollbar ? verticalBar.get() : nullptr;
}

void ScrollView::setScrollbarPainter(ScrollbarPainter* newPainter) {
    painter = newPainter;
    invalidate();
}

void ScrollView::setBounds(const Rect& newBounds) {
    Container::setBounds(newBounds);
    layOut();
}

void ScrollView::layOut() {
    const bool alwaysShown = !(style & kAutoHideScrollbars);
    const double thickness = std::max(scrollbarWidth, 0.0);
    bool horizontal = false;
    bool vertical = false;
    Point room = getBounds().size();
    // One bar may take the room that made the other needless, hence two rounds.
    for (int round = 0; round < 2; ++round) {
        horizontal = (style & kHorizontalScrollbar) && (alwaysShown || contentSize.x > room.x);
        vertical = (style & kVerticalScrollbar) && (alwaysShown || contentSize.y > room.y);
        room = {std::max(getWidth() - vertical * thickness, 0.0), std::max(getHeight() - horizontal * thickness, 0.0)};
    }

    const Point extent{std::max(room.x, contentSize.x), std::max(room.y, contentSize.y)};
    horizontalBar->setVisible(horizontal);
    horizontalBar->setBounds({0, room.y, room.x, getHeight()});
    horizontalBar->setVisibleFraction(extent.x > 0 ? room.x / extent.x : 1);
    verticalBar->setVisible(vertical);
    verticalBar->setBounds({room.x, 0, getWidth(), room.y});
    verticalBar->setVisibleFraction(extent.y > 0 ? room.y / extent.y : 1);

    const Point offset{(extent.x - room.x) * horizontalBar->getValue(), (extent.y - room.y) * verticalBar->getValue()};
    viewport->setBounds(Rect::ofSize(room));
    content->setBounds(Rect::at(-offset.rounded(), extent));
    invalidate();
}

bool ScrollView::onMouseWheel(const WheelEvent& event) {
    const Point notches = event.modifiers & kShift ? Point{event.notches.y, event.notches.x} : event.notches;
    const auto turn = [this](Axis axis, double amount) {
        Scrollbar* bar = getScrollbar(axis);
        return bar && bar->scrollByWheel(amount);
    };
    const bool movedSideways = turn(Axis::Horizontal, notches.x);
    return turn(Axis::Vertical, notches.y) || movedSideways;
}

void ScrollView::drawForeground(DrawContext& context) {
    horizontalBar->paint(context, painter);
    verticalBar->paint(context, painter);
}

} // namespace Kit
