// A rotary control with a sweep of 300 degrees, turned by relative drags. A second arc with a handle at each end can
// show a range. GUI thread only.
#pragma once

#include "gui/widgets/AbstractBitmapBox.h"
#include "platform/kit/graphics/Color.h"
#include "platform/kit/graphics/Font.h"

namespace Fendrel {

/// Angles are in degrees, clockwise from the right.
class VectorKnobBase : public AbstractBitmapBox {
public:
    /// Scripts pass these numbers. With any other, the arc stands still.
    enum KnobMode : int { kUnipolar, kBipolar, kDot };
    /// Along which axes the mouse has to leave the point of the press for a drag to count.
    enum DragDirection : int { kHorizontalDrag, kVerticalDrag, kAnyDrag };

    /// The look of one variant. A line width of 0 hides its part.
    struct IProperties {
        /// For derived knobs that print their value.
        const Kit::Font* font = nullptr;
        Kit::Color textColor = Kit::kTransparent;

        /// A filmstrip that replaces the disc.
        const Kit::Bitmap* backgroundBitmap = nullptr;
        Kit::Color discFrameColor = Kit::kTransparent;
        Kit::Color discBackgroundColor = Kit::kTransparent;
        int discLineWidth = 0;
        Kit::Point discInset;

        /// Turns with the value. Its mark points to the right.
        const Kit::Bitmap* textureBitmap = nullptr;
        float textureAlpha = 0.5f;
        const Kit::Bitmap* lightingBitmap = nullptr;
        float lightingAlpha = 0.5f;

        Kit::Color arcColor = Kit::kTransparent;
        int arcLineWidth = 1;
        Kit::Point arcInset;

        Kit::Color secondaryArcColor = Kit::kTransparent;
        int secondaryArcLineWidth = 0;
        Kit::Point secondaryArcInset;
        Kit::Color secondaryArcHandleStartColor = Kit::kTransparent;
        Kit::Color secondaryArcHandleEndColor = Kit::kTransparent;
        int secondaryArcHandleStartLength = 0;
        int secondaryArcHandleEndLength = 0;

        Kit::Color markColor = Kit::kTransparent;
        int markWidth = 0;
        /// From the centre to the mark's outer end.
        int markLength = 0;
        /// The part of that distance which the mark covers.
        float markLengthCoeff = 1;

        Kit::Point mouseableAreaInset;
        int dragDirection = kAnyDrag;
        float dragScale = 1;
    };

    /// The value arc covers the angles between the two, whichever is the larger.
    struct KnobArcData {
        float startAngle = 60;
        float endAngle = 120;
    };

    using AbstractBitmapBox::AbstractBitmapBox;

    /// Null draws nothing.
    virtual const IProperties* getPropertiesFor(Variant variant) const = 0;
    const IProperties* getProperties() const { return getPropertiesFor(getVariantName()); }
    const Kit::Bitmap* getBitmap() const override;

    /// The pixels of drag that cover the whole range. 0 counts as 1.
    void setNumSteps(int count) { numSteps = count != 0 ? count : 1; }
    int getNumSteps() const { return numSteps; }
    void setKnobMode(int mode);
    int getKnobMode() const { return knobMode; }
    void setInvertedDrag(bool on);
    bool getInvertedDrag() const { return invertedDrag; }
    /// Tells the listener of a drag once, when it ends.
    void setNotifyOnEndEditOnly(bool on) { notifyOnEndEditOnly = on; }
    bool getNotifyOnEndEditOnly() const { return notifyOnEndEditOnly; }
    /// The limits of what a drag can give.
    void setMin(float limit);
    void setMax(float limit);
    float getMin() const { return minimum; }
    float getMax() const { return maximum; }

    /// Takes any value, also outside 0..1.
    void setValue(float newValue) override;
    /// Does nothing when the value stays the same.
    virtual void setValueAndNotify(float newValue);
    /// What the arc, the texture and the mark show.
    virtual float getArcValue() const { return getValue(); }
    /// A whole percentage.
    virtual std::string getValueText() const;
    const KnobArcData& getArcData() const { return arc; }

    bool hasSecondaryArc() const;
    float getSecondaryArcStart() const { return secondaryArcStart; }
    float getSecondaryArcEnd() const { return secondaryArcEnd; }
    void setSecondaryArcStart(float position);
    void setSecondaryArcEnd(float position);

    void attached() override;
    void endEdit() override;
    void draw(Kit::DrawContext& context) override;
    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseMoved(const Kit::MouseEvent& event) override;
    Kit::MouseResult onMouseUp(const Kit::MouseEvent& event) override;

protected:
    virtual Kit::Color getArcColor(const IProperties& look) const { return look.arcColor; }
    virtual Kit::Color getSecondaryArcColor(const IProperties& look) const { return look.secondaryArcColor; }
    /// Called on every set, by the mouse or not.
    virtual void secondaryArcStartChanged() {}
    virtual void secondaryArcEndChanged() {}

    void updateArcAngles();

private:
    enum class DragTarget { Value, SecondaryArcStart, SecondaryArcEnd };

    struct Drag {
        DragTarget target = DragTarget::Value;
        Kit::Point pressPoint;
        Kit::Point lastPoint;
        float startValue = 0;
    };

    struct Line {
        Kit::Point from;
        Kit::Point to;
    };

    Kit::Point pointOnArc(float position, double radius) const;
    Line getHandleLine(const IProperties& look, DragTarget handle) const;
    DragTarget findDragTarget(Kit::Point point) const;
    float getTargetValue(DragTarget target) const;
    void setTargetValue(DragTarget target, float newValue);

    void drawDisc(Kit::DrawContext& context, const IProperties& look) const;
    void drawSecondaryArc(Kit::DrawContext& context, const IProperties& look) const;
    void drawMark(Kit::DrawContext& context, const IProperties& look) const;

    int numSteps = 100;
    int knobMode = kUnipolar;
    bool invertedDrag = false;
    bool notifyOnEndEditOnly = false;
    float minimum = 0;
    float maximum = 1;
    float secondaryArcStart = 0;
    float secondaryArcEnd = 0;
    KnobArcData arc;
    Drag drag;
};

} // namespace Fendrel
