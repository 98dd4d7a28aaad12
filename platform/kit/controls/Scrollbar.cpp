#include "platform/kit/controls/Scrollbar.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Kit {
namespace {

constexpr double kMinScrollerLength = 8;
constexpr Color kPlainTrack{60, 60, 60};
constexpr Color kPlainScroller{160, 160, 160};

} // namespace

void Scrollbar::scrollTo(float newValue) {
    setValue(newValue);
    valueChanged();
}

bool Scrollbar::scrollByWheel(double notches) {
    if (!canScroll() || notches == 0)
        return false;
    scrollTo(getValue() - static_cast<float>(notches) * wheelIncrement);
    return true;
}

double Scrollbar::getScrollerLength() const {
    const double track = along(getBounds().size());
    return std::min(std::max(track * visibleFraction, kMinScrollerLength), track);
}

Rect Scrollbar::getScrollerRect() const {
    const double start = getTravel() * getValue();
    const double end = start + getScrollerLength();
    const Rect local = axis == Axis::Horizontal ? Rect{start, 0, end, getHeight()} : Rect{0, start, getWidth(), end};
    return local.movedBy(getBounds().topLeft());
}

void Scrollbar::paint(DrawContext& context, ScrollbarPainter* painter) const {
    if (!isVisible() || getBounds().isEmpty())
        return;
    const DrawContext::Scope scope(context);
    painter ? painter->drawTrack(context, getBounds()) : context.fillRect(getBounds(), kPlainTrack);
    if (canScroll())
        painter ? painter->drawScroller(context, getScrollerRect(), axis)
                : context.fillRect(getScrollerRect(), kPlainScroller);
}

MouseResult Scrollbar::onMouseDown(const MouseEvent& event) {
    if (!event.has(kLeftButton) || !canScroll())
        return MouseResult::HandledOnce;
    grip = along(event.position - getScrollerRect().topLeft());
    if (grip >= 0 && grip < getScrollerLength())
        return MouseResult::Handled;

    const auto page = static_cast<float>(visibleFraction / (1 - visibleFraction));
    scrollTo(getValue() + (grip < 0 ? -page : page));
    return MouseResult::HandledOnce;
}

MouseResult Scrollbar::onMouseMoved(const MouseEvent& event) {
    if (event.has(kLeftButton) && getTravel() > 0)
        scrollTo(static_cast<float>((along(event.position - getBounds().topLeft()) - grip) / getTravel()));
    return MouseResult::Handled;
}

} // namespace Kit
