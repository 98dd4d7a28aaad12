// The bar at the edge of a scroll view. Its value runs from 0, the start of the content, to 1, its end.
#pragma once

#include "platform/kit/views/Control.h"

namespace Kit {

enum class Axis { Horizontal, Vertical };

class ScrollbarPainter {
public:
    virtual ~ScrollbarPainter() = default;

    virtual void drawTrack(DrawContext& context, const Rect& track) = 0;
    /// May reach beyond the track, as far as the edges of the scroll view.
    virtual void drawScroller(DrawContext& context, const Rect& scroller, Axis axis) = 0;
};

class Scrollbar final : public Control {
public:
    Scrollbar(Axis barAxis, ControlListener& scrollView) : Control({}, &scrollView), axis(barAxis) {}

    /// How much of the content shows. From 1 on there is nothing to scroll, and no scroller.
    void setVisibleFraction(double fraction) { visibleFraction = fraction; }
    /// The change of value for one notch of the wheel.
    void setWheelIncrement(float increment) { wheelIncrement = increment; }
    float getWheelIncrement() const { return wheelIncrement; }

    /// Sets the value and has the scroll view follow.
    void scrollTo(float newValue);
    /// False when there is nothing to scroll.
    bool scrollByWheel(double notches);

    Rect getScrollerRect() const;
    /// Called by the scroll view, so that the scroller is not clipped to the track. Null paints in plain grey.
    void paint(DrawContext& context, ScrollbarPainter* painter) const;

    MouseResult onMouseDown(const MouseEvent& event) override;
    MouseResult onMouseMoved(const MouseEvent& event) override;

private:
    bool canScroll() const { return visibleFraction < 1; }
    double along(Point point) const { return axis == Axis::Horizontal ? point.x : point.y; }
    double getScrollerLength() const;
    double getTravel() const { return along(getBounds().size()) - getScrollerLength(); }

    Axis axis = Axis::Horizontal;
    double visibleFraction = 1;
    float wheelIncrement = 0.1f;
    /// Where in the scroller the mouse holds it.
    double grip = 0;
};

} // namespace Kit
