/*
 * Keeps child views and passes attaching, resizing, drawing and the mouse on to them. The list
 * runs from bottom to top, so drawing walks it forward and hit tests walk it backward. A child's
 * parent pointer tells whether it still belongs here, which is what the loops test after a handler
 * may have changed the list. The child that handles a press is remembered, and gets the moves and
 * the release that follow.
 */
#include "platform/kit/views/Container.h"

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/views/Frame.h"

#include <algorithm>

// Any call into a view may run a script that adds and removes views, so loops that make one go over a copy of the
// list and check that each child is still there.

namespace Kit {

Container::~Container() {
    // A child that is also held elsewhere outlives the container and must not keep a dangling
    // parent.
    for (const Ref<View>& child : children)
        child->parent = nullptr;
}

// The copy in `view` keeps the view alive while attaching it runs scripts, which may remove it again.
bool Container::addView(Ref<View> view) { // NOLINT(performance-unnecessary-value-param)
    // Taking in an ancestor would close a loop of references that keep each other alive.
    if (!view || view->parent || isInside(*view))
        return false;
    // Parent and list entry are both in place before attached runs, so its handlers see a finished
    // tree and can remove the view again.
    view->parent = this;
    children.push_back(view);
    if (isAttached()) {
        view->attached();
        view->invalidate();
    }
    return true;
}

bool Container::removeView(View& view) {
    const auto found = std::find(children.begin(), children.end(), &view);
    if (found == children.end())
        return false;
    // Takes over the list's reference, which may be the last one, so that the view lives to the
    // end of this method.
    const Ref<View> leaving = std::move(*found);
    children.erase(found);
    if (view.isAttached()) {
        // The handlers below may drop the last reference to this container.
        const Ref<View> self(this);
        // The view is in no list any more, so a frame that closes meanwhile would not detach it.
        const Ref<Frame> former(view.getFrame());
        view.invalidate();
        view.removed();
    }
    view.parent = nullptr;
    return true;
}

void Container::removeAll() {
    // The qualified call passes by overrides of removeView. A view that a handler has already
    // taken out is not found and is skipped.
    for (const Ref<View>& child : std::vector(children))
        Container::removeView(*child);
}

void Container::attached() {
    View::attached();
    // Each condition is tested anew per child, because the handler of an earlier one may have
    // detached this container, or moved or attached a sibling.
    for (const Ref<View>& child : std::vector(children))
        if (isAttached() && child->parent == this && !child->isAttached())
            child->attached();
}

void Container::removed() {
    // Detached first, so that a view added by one of the handlers below is not attached and then left so.
    View::removed();
    for (const Ref<View>& child : std::vector(children))
        if (child->parent == this && child->isAttached())
            child->removed();
}

void Container::setBounds(const Rect& newBounds) {
    // Must be worked out before the old bounds are replaced.
    const Point growth = newBounds.size() - getBounds().size();
    View::setBounds(newBounds);
    // A mere move leaves the children alone, as their bounds are relative to this container.
    if (growth == Point{})
        return;
    // Followers keep their top left corner and grow by the same amount: from 100 by 50 to 120 by
    // 60, a child of 30 by 10 becomes 50 by 20.
    for (const Ref<View>& child : std::vector(children))
        if (child->followsParentSize)
            child->setBounds(child->bounds.withSize(child->bounds.size() + growth));
}

void Container::sizeToFit() {
    std::optional<Rect> box;
    // The box starts as the first visible child, not at the origin, so that its left and top are
    // the real margins.
    for (const Ref<View>& child : children)
        if (child->isVisible())
            box = box.value_or(child->bounds).united(child->bounds);
    if (!box)
        return;

    // A child that followed this change would no longer fit.
    std::vector<Ref<View>> followers;
    // Tests and clears the flag in one step. The list remembers whose flag to restore, and keeps
    // those views alive through the resize.
    for (const Ref<View>& child : children)
        if (std::exchange(child->followsParentSize, false))
            followers.push_back(child);
    // Children that span 10 to 90 give a width of 100. A negative left or top adds no margin.
    setBounds(getBounds().withSize({box->right + std::max(box->left, 0.0), box->bottom + std::max(box->top, 0.0)}));
    for (const Ref<View>& child : followers)
        child->followsParentSize = true;
}

void Container::setBackgroundColor(Color color) {
    if (std::exchange(backgroundColor, color) != color)
        invalidate();
}

void Container::setBackgroundBitmap(const Bitmap* bitmap) {
    if (std::exchange(backgroundBitmap, bitmap) != bitmap)
        invalidate();
}

void Container::draw(DrawContext& context) {
    const DrawContext::Scope scope(context);
    context.translate(getBounds().topLeft());
    {
        // An override may change the state of the context; this scope ends such changes before the
        // children are drawn.
        const DrawContext::Scope backgroundScope(context);
        drawBackground(context);
    }
    drawChildren(context);
    drawForeground(context);
}

void Container::drawBackground(DrawContext& context) {
    context.fillRect(getLocalBounds(), backgroundColor);
    if (backgroundBitmap)
        context.drawBitmap(*backgroundBitmap, getLocalBounds());
}

void Container::drawChildren(DrawContext& context) {
    const Rect clip = context.getClip();
    std::vector<Ref<View>> showing;
    for (const Ref<View>& child : children)
        if (child->isVisible() && child->bounds.overlaps(clip))
            showing.push_back(child);

    for (const Ref<View>& child : showing) {
        if (child->parent != this)
            continue;
        // The context is not shifted for the child, whose bounds are in these coordinates; a
        // container shifts by its own bounds in draw. The scope keeps one child's clip and alpha
        // from the next.
        const DrawContext::Scope scope(context);
        context.clipTo(child->bounds);
        context.multiplyAlpha(child->alpha);
        child->draw(context);
    }
}

bool Container::isHit(const View& child, Point local, Search search) const {
    // A search for visible views ignores the mouse settings, so it also finds views that let
    // presses through.
    const bool eligible = search == Search::Visible || (child.mouseEnabled && letsMouseReach(child));
    return eligible && child.isVisible() && child.hitTest(local);
}

View* Container::getChildAt(Point local, Search search) const {
    const auto hit = std::find_if(children.rbegin(), children.rend(),
                                  [&](const Ref<View>& child) { return isHit(*child, local, search); });
    return hit == children.rend() ? nullptr : hit->get();
}

std::vector<Ref<View>> Container::getViewsAt(Point local, Search search) const {
    std::vector<Ref<View>> views;
    // Goes down one level per round, restating the point for the child: (50, 40) in a child at
    // (30, 10) becomes (20, 30). Ends where nothing is hit or the child holds no views.
    for (const Container* container = this; container;) {
        View* child = container->getChildAt(local, search);
        if (!child)
            break;
        views.emplace_back(child);
        local = local - child->bounds.topLeft();
        container = child->asContainer();
    }
    return views;
}

View* Container::getDeepestViewAt(Point local) const {
    const auto views = getViewsAt(local);
    return views.empty() ? nullptr : views.back().get();
}

View* Container::getPressedView() const {
    // A removed view may still be remembered, but counts only while it is a child here.
    return pressedView && pressedView->parent == this ? pressedView.get() : nullptr;
}

MouseResult Container::onMouseDown(const MouseEvent& event) {
    const MouseEvent local = event.movedBy(-getBounds().topLeft());
    // Forgets an earlier press, so that one nobody handles leaves no child to receive moves.
    pressedView = nullptr;
    for (const Ref<View>& child : std::vector(children.rbegin(), children.rend())) {
        if (child->parent != this || !isHit(*child, local.position, Search::TakingMouse))
            continue;
        const MouseResult result = child->onMouseDown(local);
        // Any other result but NotHandled also ends the search, yet leaves no child to get the
        // moves and the release.
        if (result == MouseResult::Handled)
            pressedView = child;
        if (result != MouseResult::NotHandled)
            return result;
    }
    return MouseResult::NotHandled;
}

MouseResult Container::onMouseMoved(const MouseEvent& event) {
    const MouseEvent local = event.movedBy(-getBounds().topLeft());
    // While a button is down, moves go to the pressed child even when the pointer has left it, and
    // to nobody if no child handled the press. The reference keeps the target alive during the
    // call.
    const Ref<View> target = event.has(kAnyButton) ? getPressedView() : getChildAt(local.position, Search::TakingMouse);
    return target ? target->onMouseMoved(local) : MouseResult::NotHandled;
}

MouseResult Container::onMouseUp(const MouseEvent& event) {
    const Ref<View> target = getPressedView();
    // Cleared before the call, so that the handler finds no press in progress; the local reference
    // keeps the view alive meanwhile.
    pressedView = nullptr;
    return target ? target->onMouseUp(event.movedBy(-getBounds().topLeft())) : MouseResult::NotHandled;
}

} // namespace Kit
