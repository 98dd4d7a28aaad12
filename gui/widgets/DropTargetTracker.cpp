/*
 * Turns the moves of one drag into enter, move and leave calls on the views beneath it. Each move
 * searches again for the accepting view and compares it with the target kept from the move before.
 * The new target is stored before any view is called. A drop makes its own search and offers the
 * data to views whether or not they are IDropable.
 */
#include "gui/widgets/DropTargetTracker.h"

#include "platform/kit/views/Frame.h"

// Every call into a view may run a script that removes views, so each is held for the length of its call.

namespace Fendrel {
namespace {

Kit::View* findViewUnder(const Kit::View& dragged, Kit::Point inFrame) {
    const Kit::Frame* frame = dragged.getFrame();
    return frame ? frame->getDeepestViewAt(inFrame) : nullptr;
}

Kit::View* findAccepting(Kit::View* view) {
    for (; view; view = view->getParent())
        if (const auto* dropable = dynamic_cast<const IDropable*>(view); dropable && dropable->acceptsDrop())
            return view;
    return nullptr;
}

} // namespace

Kit::View* DropTargetTracker::getDropTarget() const {
    // The watch must be asked before the pointer is followed, since the view may be gone.
    return target && targetLife.isAlive() && target->isAttached() ? target : nullptr;
}

void DropTargetTracker::onDragMove(Kit::View& dragged, Kit::Point point, const Kit::DataPackage& package) {
    const Kit::Point inFrame = dragged.toFrame(point);
    Kit::View* const accepting = findAccepting(findViewUnder(dragged, inFrame));
    // When the dragged view itself is the innermost that accepts, there is no target; its parents
    // are not tried.
    const Kit::Ref<Kit::View> next = accepting == &dragged ? nullptr : accepting;
    const Kit::Ref<Kit::View> previous = getDropTarget();

    target = next.get();
    if (next)
        targetLife = dynamic_cast<IDropable&>(*next).dropLifetime.watch();

    if (next == previous) {
        if (next)
            next->onDragMove(package, next->fromFrame(inFrame));
        return;
    }
    if (previous)
        previous->onDragLeave(package, previous->fromFrame(inFrame));
    // The leave call may have detached this view.
    if (next && next->isAttached())
        next->onDragEnter(package, next->fromFrame(inFrame));
}

void DropTargetTracker::onDrop(Kit::View& dragged, Kit::Point point, const Kit::DataPackage& package) {
    target = nullptr;
    const Kit::Point inFrame = dragged.toFrame(point);
    Kit::Ref<Kit::View> view = findViewUnder(dragged, inFrame);
    while (view && !view->onDrop(package, view->fromFrame(inFrame)))
        view = view->getParent();
}

} // namespace Fendrel
