// A control that shows its value as one frame of a filmstrip, whose frames lie one below the other. GUI thread only.
#pragma once

#include "gui/widgets/IHoverable.h"
#include "platform/kit/views/Control.h"

namespace Kit {
class Bitmap;
}

namespace Fendrel {

class AbstractBitmapBox : public Hoverable<Kit::Control> {
public:
    using Hoverable::Hoverable;

    /// The filmstrip, or null.
    virtual const Kit::Bitmap* getBitmap() const = 0;

    /// To be called when the bitmap or the height of the view has changed.
    void updateFrameCount();
    int getFrameCount() const { return frameCount; }
    virtual bool isMultiFrame() const { return frameCount > 1; }

    /// The frame of the filmstrip; `getFrame` is the view's window.
    virtual int getCurrentFrame() const { return currentFrame; }
    /// Clamps, and makes the value follow.
    virtual void setFrame(int index);
    virtual int valueToFrame(float normalised) const;
    virtual float frameToValue(int index) const;

    void setValue(float newValue) override;
    void draw(Kit::DrawContext& context) override;
    bool hitTest(Kit::Point point) const override;

protected:
    /// Whether the mouse passes through the transparent pixels of the first frame.
    virtual bool hitTestOpaqueOnly() const { return false; }
    /// Whether a value between two frames fades the upper one in.
    virtual bool blendFrames() const { return false; }
    virtual float getBlendValue() const { return getValue(); }
    virtual float getDrawAlpha() const { return 1.0f; }

    void drawFrame(Kit::DrawContext& context, int index, float opacity) const;

private:
    void followValue();

    int frameCount = 1;
    int currentFrame = 0;
};

} // namespace Fendrel
