// Follows a drag that one view of an editor makes over the others. GUI thread only.
#pragma once

#include "engine/base/threads/Lifetime.h"
#include "platform/kit/views/View.h"

namespace Fendrel {

/// A mix-in for views that want to hear of drags entering and leaving them.
class IDropable {
public:
    virtual ~IDropable() = default;

    virtual bool acceptsDrop() const = 0;

private:
    friend class DropTargetTracker;
    Lifetime dropLifetime;
};

/// Points come in the coordinates of the dragged view's bounds, and each target gets them in those of its own.
class DropTargetTracker {
public:
    virtual ~DropTargetTracker() = default;

    /// The innermost view under the point that accepts drops becomes the target, unless it is the dragged one.
    void onDragMove(Kit::View& dragged, Kit::Point point, const Kit::DataPackage& package);
    /// Asks the views under the point, from the inside out, until one takes it. The target is forgotten silently.
    void onDrop(Kit::View& dragged, Kit::Point point, const Kit::DataPackage& package);

    /// Null also when the target has been removed or destroyed.
    Kit::View* getDropTarget() const;

private:
    Kit::View* target = nullptr;
    Lifetime::Watch targetLife;
};

} // namespace Fendrel
