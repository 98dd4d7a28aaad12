// Joins the panel item base and a widget, and turns what happens to the widget into script events. GUI thread only.
#pragma once

#include "gui/panels/base/CustomPanelItem.h"
#include "gui/widgets/IHoverable.h"

namespace Fendrel {

/// The least that makes a widget an item: "whenIdle" and "whenDeleted". The arguments are those of the widget.
template <typename Widget>
class CustomPanelItemView : public CustomPanelItem, public Widget {
public:
    template <typename... Arguments>
    explicit CustomPanelItemView(Arguments&&... arguments) : Widget(std::forward<Arguments>(arguments)...) {}

    Kit::View& getItemView() final { return *this; }

    void onIdle() override {
        Widget::onIdle();
        callScriptEvent("whenIdle");
    }

protected:
    void aboutToBeDeleted() final { retire(); }
};

/// Adds the events of attaching, removal and dropping. Which mouse events fire differs by kind, and is left to them.
template <typename Widget>
class CustomPanelItemControl : public CustomPanelItemView<Widget> {
public:
    using CustomPanelItemView<Widget>::CustomPanelItemView;

    /// Overrides that of a widget which follows the hover: a variant that a script has chosen comes first. Only such a
    /// widget has a virtual one, so this cannot say `override`.
    Variant getVariantName() const { // NOLINT(modernize-use-override)
        if (!this->getForcedVariant().empty())
            return this->getForcedVariant().c_str();
        if constexpr (std::derived_from<Widget, IHoverable>)
            return Widget::getVariantName();
        else
            return VARIANT_NONE;
    }

    void attached() override {
        Widget::attached();
        this->callScriptEvent("whenAttached");
    }

    void removed() override {
        // A handler that removes its own item comes here a second time.
        if (!std::exchange(isLeaving, true)) {
            announceRemoval();
            isLeaving = false;
        }
        Widget::removed();
    }

    void onDragEnter(const Kit::DataPackage&, Kit::Point) override { this->fireDragEvent("whenDragEnter"); }
    void onDragLeave(const Kit::DataPackage&, Kit::Point) override { this->fireDragEvent("whenDragLeave"); }
    bool onDrop(const Kit::DataPackage&, Kit::Point) override {
        this->fireDragEvent("whenItemDropped");
        return true;
    }

protected:
    virtual void announceRemoval() { this->callScriptEvent("whenRemoved"); }

private:
    bool isLeaving = false;
};

} // namespace Fendrel
