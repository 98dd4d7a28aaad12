// A linear fader: a handle that travels over a track, and a bar that grows with the value. GUI thread only.
#pragma once

#include "gui/widgets/IHoverable.h"
#include "platform/kit/graphics/Bitmap.h"
#include "platform/kit/graphics/Font.h"
#include "platform/kit/views/Control.h"

namespace Fendrel {

class AbstractSlider : public Hoverable<Kit::Control> {
public:
    /// The geometry, which all variants share.
    struct IGlobalProperties {
        Kit::Point handleSize;
        /// Where the handle moves, from the view's top left corner.
        Kit::Rect handleRange;
        bool isHorizontal = true;
        /// Puts the value 1 at the left or the bottom.
        bool isReversed = false;
        /// The thickness of the track.
        int stripWidth = 4;
        /// Shortens the track at both ends, unless the slider is bipolar.
        int stripInset = 0;
        /// From the top or left edge of the handle range. 0 centres the track.
        int stripOffset = 0;
    };

    /// The look of one variant. A bitmap replaces the colours of its part.
    struct IProperties {
        const Kit::Bitmap* handleBitmap = nullptr;
        const Kit::Bitmap* handleBitmapShadow = nullptr;
        const Kit::Bitmap* backgroundBitmap = nullptr;
        const Kit::Bitmap* fillBitmap = nullptr;
        Kit::Color borderColor = Kit::kTransparent;
        Kit::Color backgroundColor = Kit::kTransparent;
        Kit::Color fillColor = Kit::kTransparent;
        Kit::Color handleBorderColor = Kit::kTransparent;
        Kit::Color handleBackgroundColor = Kit::kTransparent;
        const Kit::Font* font = nullptr;
        Kit::Color textColor = Kit::kTransparent;
        Kit::Alignment textAlign = Kit::Alignment::Left;
        Kit::Point textPosition;
        int borderWidth = 1;
        int handleBorderWidth = 1;
    };

    /// In the coordinates of the view's bounds.
    struct Layout {
        Kit::Rect track;
        Kit::Rect valueBar;
        Kit::Rect handle;
    };

    using Hoverable::Hoverable;

    /// Null draws nothing.
    virtual const IProperties* getPropertiesFor(Variant variant) const = 0;
    const IProperties* getProperties() const { return getPropertiesFor(getVariantName()); }
    virtual const IGlobalProperties& getGlobalProperties() const = 0;

    /// Worked out afresh from the bounds, the geometry and the value, so it is never out of date.
    Layout layoutSlider() const;

    /// From 2 on, the mouse snaps to that many evenly spaced values.
    void setNumSteps(int count) { numSteps = count; }
    int getNumSteps() const { return numSteps; }
    /// Makes the bar grow from the middle of the track.
    void setBipolar(bool on);
    bool isBipolar() const { return bipolar; }
    /// A caption that is drawn over the slider.
    void setCaption(std::string text);
    const std::string& getCaption() const { return caption; }

    /// Takes any value, also outside 0..1.
    void setValue(float newValue) override;
    /// Tells the listener even when the value stays the same.
    virtual void setValueAndNotify(float newValue);
    /// What the bar shows. The handle always shows the value itself.
    virtual float getDisplayValue() const { return getValue(); }
    float getDefaultValue() const override { return 0; }

    void draw(Kit::DrawContext& context) override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    virtual Kit::Color getFillColor(const IProperties& look) const { return look.fillColor; }
    virtual const Kit::Bitmap* getFillBitmap(const IProperties& look) const { return look.fillBitmap; }

    virtual void drawValueBar(Kit::DrawContext& context, const IProperties& look, const Layout& layout);
    virtual void drawHandle(Kit::DrawContext& context, const IProperties& look, const Kit::Rect& handle);
    virtual void drawText(Kit::DrawContext& context, const IProperties& look);

private:
    Kit::Rect getHandleRange() const;
    /// The mouse covers the whole range of values across this.
    Kit::Rect getDragArea() const;
    void dragTo(const Kit::MouseEvent& event);

    int numSteps = 0;
    bool bipolar = false;
    std::string caption;
};

} // namespace Fendrel
