/*
 * Turns mouse clicks into frame changes and wraps them in an edit, with the listener told between
 * its start and end. One button finishes its edit within the click, the other when the mouse is
 * released.
 */
#include "gui/widgets/skinned/BitmapButtons.h"

namespace Fendrel {

using Kit::MouseResult;

BitmapButton::BitmapButton(std::string_view className, Kit::ControlListener* initialListener, int initialTag)
    : BitmapBox(className, SkinClass(className).get("numFrames", 1), initialListener, initialTag) {}

MouseResult BitmapButton::onMouseDown(const Kit::MouseEvent& event) {
    if (!event.has(Kit::kLeftButton))
        return MouseResult::NotHandled;
    beginEdit();
    const int formerFrame = getCurrentFrame();
    // Three frames go 0, 1, 2 and back to 0. With a single frame nothing changes, and no value is
    // reported.
    setState(formerFrame + 1 < getFrameCount() ? formerFrame + 1 : 0);
    if (getCurrentFrame() != formerFrame)
        valueChanged();
    endEdit();
    return MouseResult::HandledOnce;
}

MouseResult BitmapKickButton::onMouseDown(const Kit::MouseEvent& event) {
    if (!event.isOnly(Kit::kLeftButton))
        return MouseResult::NotHandled;
    // The edit stays open until onMouseUp ends it.
    beginEdit();
    setState(1);
    valueChanged();
    return MouseResult::Handled;
}

MouseResult BitmapKickButton::onMouseUp(const Kit::MouseEvent&) {
    setState(0);
    valueChanged();
    endEdit();
    return MouseResult::Handled;
}

} // namespace Fendrel
