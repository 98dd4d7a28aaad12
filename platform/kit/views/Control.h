// A view that holds a value from 0 to 1 and reports the user's edits. GUI thread only.
#pragma once

#include "platform/kit/views/View.h"

namespace Kit {

class Control;

class ControlListener {
public:
    virtual ~ControlListener() = default;

    virtual void valueChanged(Control& control) = 0;
    virtual void controlBeginEdit(Control&) {}
    virtual void controlEndEdit(Control&) {}
};

class Control : public View {
public:
    explicit Control(const Rect& initialBounds = {}, ControlListener* initialListener = nullptr, int initialTag = -1)
        : View(initialBounds), listener(initialListener), tag(initialTag) {}

    float getValue() const { return value; }
    /// Clamps to 0..1 and redraws on a change. The listener is not told.
    virtual void setValue(float newValue);
    virtual float getDefaultValue() const { return defaultValue; }
    void setDefaultValue(float newDefault) { defaultValue = newDefault; }

    int getTag() const { return tag; }
    void setTag(int newTag) { tag = newTag; }
    ControlListener* getListener() const { return listener; }
    void setListener(ControlListener* newListener) { listener = newListener; }

    /// Tells the listener.
    virtual void valueChanged();

    /// Brackets nest: only the outermost pair reaches the listener and the frame's listener. An end without a begin
    /// does nothing, and removal ends an open edit, so the host never sees half a gesture.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editDepth > 0; }

    void removed() override;

protected:
    /// Neither clamps nor redraws.
    void storeValue(float newValue) { value = newValue; }

private:
    ControlListener* listener = nullptr;
    int tag = -1;
    float value = 0;
    float defaultValue = 0.5f;
    int editDepth = 0;
    /// The tag whose gesture the frame was told of; the control's own may change before the end.
    std::optional<int> gestureTag;
};

} // namespace Kit
