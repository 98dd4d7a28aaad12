/*
 * Clamps the value and collapses nested edit brackets into one gesture, which removal closes if
 * still open.
 */
#include "platform/kit/views/Control.h"

#include "platform/kit/views/Frame.h"

namespace Kit {

void Control::setValue(float newValue) {
    // NaN fails the comparison and becomes 0.
    newValue = newValue > 0 ? std::min(newValue, 1.0f) : 0;
    if (std::exchange(value, newValue) != newValue)
        invalidate();
}

void Control::valueChanged() {
    if (listener)
        listener->valueChanged(*this);
}

void Control::beginEdit() {
    if (++editDepth > 1)
        return;
    const Ref<Control> self(this);
    if (listener)
        listener->controlBeginEdit(*this);
    // The listener may have ended the edit or detached the control.
    if (isEditing() && isAttached()) {
        gestureTag = tag;
        getFrame()->beginEdit(tag);
    }
}

void Control::endEdit() {
    if (editDepth == 0 || --editDepth > 0)
        return;
    const Ref<Control> self(this);
    if (const auto ended = std::exchange(gestureTag, std::nullopt); ended && isAttached())
        getFrame()->endEdit(*ended);
    if (listener)
        listener->controlEndEdit(*this);
}

void Control::removed() {
    if (isEditing()) {
        // Depth 3 becomes 1, so one `endEdit` reaches the frame before `View::removed` detaches
        // the control.
        editDepth = 1;
        endEdit();
    }
    View::removed();
}

} // namespace Kit
