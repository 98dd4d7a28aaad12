// The frame of a plug-in's editor. It leaves changes of its size to the editor, and stacks modal views over a veil.
// GUI thread only.
#pragma once

#include "gui/widgets/layout/ConstraintLayoutStrategy.h"
#include "gui/widgets/layout/StrategyContainer.h"
#include "gui/widgets/popups/ModalObscurer.h"
#include "platform/kit/views/Frame.h"

#include <functional>

namespace Fendrel {

class VstEditorFrame : public StrategyContainer<ConstraintLayoutStrategy, Kit::Frame> {
public:
    using SizeRequest = std::function<void(Kit::Point size)>;

    explicit VstEditorFrame(Kit::Point size);

    void setSizeRequest(SizeRequest handler) { requestSize = std::move(handler); }
    /// Only asks for the size. The frame keeps its own until `setSize` is called.
    void setBounds(const Kit::Rect& newBounds) override;

    /// Shows a view in the middle, on top of any modal views before it; refuses one that is in a container already.
    /// Null removes the top one.
    bool setModalView(Kit::Ref<Kit::View> view) override;
    /// A modal view that is removed leaves the stack, wherever it stands in it.
    bool removeView(Kit::View& view) override;
    bool hasModalViews() const { return !modalStack.empty(); }

private:
    bool showTopModalView();

    SizeRequest requestSize;
    std::vector<Kit::Ref<Kit::View>> modalStack;
    Kit::Ref<ModalObscurer> obscurer = Kit::make<ModalObscurer>(getBounds());
};

} // namespace Fendrel
