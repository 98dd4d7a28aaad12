/*
 * Keeps a view's geometry, visibility and link to its frame. Changes become dirty rectangles,
 * which climb through the parents to the frame.
 */
#include "platform/kit/views/View.h"

#include "platform/kit/views/Frame.h"

namespace Kit {

void View::setBounds(const Rect& newBounds) {
    // Precedes the early return, so setting equal bounds still resets the mouse area.
    mouseArea = newBounds;
    if (newBounds == bounds)
        return;
    invalidate();
    bounds = newBounds;
    invalidate();
    if (parent)
        parent->childBoundsChanged(*this);
}

void View::setVisible(bool on) {
    if (on == visible)
        return;
    // Invisible views are ignored, so the first call serves hiding and the second showing.
    invalidate();
    visible = on;
    invalidate();
}

void View::setAlpha(float newAlpha) {
    newAlpha = newAlpha > 0 ? std::min(newAlpha, 1.0f) : 0;
    if (std::exchange(alpha, newAlpha) != newAlpha)
        invalidate();
}

bool View::isInside(const View& ancestor) const {
    const View* view = this;
    while (view && view != &ancestor)
        view = view->parent;
    return view != nullptr;
}

Point View::toFrame(Point point) const {
    // The view's own corner is left out, as its points already count from the parent's corner.
    for (const View* above = parent; above; above = above->parent)
        point = point + above->bounds.topLeft();
    return point;
}

void View::attached() {
    frame = parent ? parent->frame : frame;
    if (frame && idleWanted)
        frame->setIdleWanted(*this, true);
}

void View::removed() {
    // Detached first, so handlers that `forget` runs see no frame.
    if (Frame* former = std::exchange(frame, nullptr))
        former->forget(*this);
}

void View::invalidateRect(const Rect& rect) {
    if (!frame || !visible)
        return;
    Rect area = rect;
    for (const View* above = parent; above; above = above->parent) {
        if (!above->visible)
            return;
        // A rectangle at 5, 5 under a parent at 10, 20 moves to 15, 25 and is cut to that parent.
        area = area.movedBy(above->bounds.topLeft()).intersected(above->bounds);
    }
    frame->addDirtyRect(area);
}

void View::setWantsIdle(bool on) {
    if (std::exchange(idleWanted, on) != on && frame)
        frame->setIdleWanted(*this, on);
}

} // namespace Kit
