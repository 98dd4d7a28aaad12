// Gives any kind of container a layout strategy. GUI thread only.
#pragma once

#include "engine/base/process/ScopeExit.h"
#include "gui/widgets/layout/ILayoutStrategy.h"

namespace Fendrel {

template <std::derived_from<ILayoutStrategy> Strategy, std::derived_from<Kit::Container> Base>
class StrategyContainer : public Base {
public:
    using Base::Base;

    Strategy& getStrategy() { return strategy; }

    /// A view that is added while another is being added or placed keeps its bounds.
    bool addView(Kit::Ref<Kit::View> view) override {
        if (adding)
            return Base::addView(view);
        const Kit::Ref<Kit::View> self(this);
        const auto restore = setForScope(adding, true);
        if (!Base::addView(view))
            return false;
        // Attaching may have run a script that took the view away again.
        if (view->getParent() == this)
            strategy.viewAdded(*view);
        return true;
    }

    bool removeView(Kit::View& view) override {
        if (view.getParent() != this)
            return false;
        if (view.getReferenceCount() > 1)
            strategy.viewDetached(view);
        else
            strategy.viewRemoved(view);
        return Base::removeView(view);
    }

    void removeAll() override {
        strategy.allRemoved();
        Base::removeAll();
    }

    void setBounds(const Kit::Rect& newBounds) override {
        Base::setBounds(newBounds);
        layOut(*this);
    }

protected:
    void childBoundsChanged(Kit::View& child) override { layOut(child); }

private:
    void layOut(Kit::View& changed) {
        if (layingOut)
            return;
        const auto restore = setForScope(layingOut, true);
        strategy.layout(changed);
    }

    Strategy strategy{*this};
    bool adding = false;
    bool layingOut = false;
};

} // namespace Fendrel
