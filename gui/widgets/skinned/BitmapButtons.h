// Buttons whose states are the frames of a filmstrip. GUI thread only.
#pragma once

#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Fendrel {

/// A click takes it to its next frame, and from the last to the first.
class BitmapButton : public BitmapBox {
public:
    /// Has as many frames as its class's "numFrames", one by default.
    explicit BitmapButton(std::string_view className, Kit::ControlListener* initialListener = nullptr,
                          int initialTag = -1);

    /// What the mouse does to the button. The listener is not told.
    virtual void setState(int state) { setFrame(state); }

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;

protected:
    BitmapButton(std::string_view className, int numFrames, Kit::ControlListener* initialListener, int initialTag)
        : BitmapBox(className, numFrames, initialListener, initialTag) {}
};

/// In state 1 while the left button is held on it, wherever the mouse goes, and otherwise in state 0.
class BitmapKickButton : public BitmapButton {
public:
    explicit BitmapKickButton(std::string_view className, Kit::ControlListener* initialListener = nullptr,
                              int initialTag = -1)
        : BitmapButton(className, 2, initialListener, initialTag) {}

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;
};

} // namespace Fendrel
