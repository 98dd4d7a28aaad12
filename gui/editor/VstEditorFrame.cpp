/*
 * Turns a change of bounds into a request to the editor, and keeps modal views on a stack of which
 * the last is on top. Adding to the stack and removing from it meet in showTopModalView, which
 * centres the top view, raises the veil if it is not up and makes the view modal. Once the stack
 * is empty the veil goes too.
 */
#include "gui/editor/VstEditorFrame.h"

#include "gui/skin/SkinClass.h"
#include "gui/widgets/popups/AbstractPanel.h"

namespace Fendrel {

VstEditorFrame::VstEditorFrame(Kit::Point size) : StrategyContainer(size) {
    setBackgroundBitmap(SkinClass("Frame").getBitmap("background"));
    obscurer->setFollowsParentSize(true);
}

void VstEditorFrame::setBounds(const Kit::Rect& newBounds) {
    if (requestSize)
        requestSize(newBounds.size());
}

bool VstEditorFrame::setModalView(Kit::Ref<Kit::View> view) {
    const Kit::Ref<Kit::View> self(this);
    if (!view) {
        if (!modalStack.empty())
            removeView(*modalStack.back());
        return true;
    }
    if (view->getParent() || view == this)
        return false;
    // A view can be on the stack and yet have no parent; its old entry goes, so that it is listed
    // once.
    std::erase(modalStack, view);
    modalStack.push_back(view);
    return showTopModalView();
}

bool VstEditorFrame::removeView(Kit::View& view) {
    const Kit::Ref<Kit::View> self(this);
    const Kit::Ref<Kit::View> leaving(&view);
    const bool wasModal = std::erase(modalStack, leaving) > 0;
    const bool wasChild = StrategyContainer::removeView(view);
    if (wasModal && !modalStack.empty()) {
        showTopModalView();
    } else if (wasModal) {
        StrategyContainer::removeView(*obscurer);
        refreshHover();
    }
    return wasChild;
}

bool VstEditorFrame::showTopModalView() {
    const Kit::Ref<Kit::View> top = modalStack.back();
    centreInFrame(*top, *this);
    if (!obscurer->getParent()) {
        obscurer->setBounds(getBounds());
        addView(obscurer);
    }
    markModal(top.get());
    if (top->getParent() != this && !addView(top)) {
        markModal(nullptr);
        return false;
    }
    // Adding the view may run code that shows another or closes this one, so the mark is checked
    // again.
    if (getModalView() == top.get())
        enterModal(*top);
    return true;
}

} // namespace Fendrel
