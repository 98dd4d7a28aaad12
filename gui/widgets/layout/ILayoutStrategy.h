// Places the children of a StrategyContainer. GUI thread only.
#pragma once

#include "platform/kit/views/Container.h"

namespace Fendrel {

class ILayoutStrategy {
public:
    explicit ILayoutStrategy(Kit::Container& owner) : container(owner) {}
    virtual ~ILayoutStrategy() = default;

    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }

    /// The bounds of a child, or of the container itself, have changed.
    virtual void layout(Kit::View&) {}
    /// Comes when the view is a child already.
    virtual void viewAdded(Kit::View& view) = 0;
    /// The view is about to leave the container, and lives on.
    virtual void viewDetached(Kit::View&) {}
    /// The view is about to leave the container, and to be destroyed.
    virtual void viewRemoved(Kit::View&) {}
    virtual void allRemoved() {}

protected:
    /// True when the view has moved or changed its size.
    static bool applyRect(Kit::View& view, const Kit::Rect& rect) {
        const bool changes = view.getBounds() != rect;
        view.setBounds(rect);
        return changes;
    }

    Kit::Container& container;

private:
    bool enabled = true;
};

} // namespace Fendrel
