/*
 * Turns mouse drags into a value, or into one end of the second arc, and paints the knob from the
 * look of its variant. A press opens an edit and records in drag what was hit and its value; later
 * moves work out a new value from that record, and the release closes the edit. The knob's own
 * value goes through setValue, which refreshes the angles that draw takes from arc.
 */
#include "gui/widgets/controls/VectorKnobBase.h"

#include "dsp/maths/Clamp.h"
#include "platform/kit/graphics/DrawContext.h"

#include <cmath>

namespace Fendrel {
namespace {

using Kit::MouseResult;
using Kit::Point;

constexpr float kFirstAngle = 120;
constexpr float kSweep = 300;
constexpr float kTopAngle = 270;
constexpr float kDotHalfAngle = 2;
constexpr double kHandleReach = 10;
constexpr double kFineAdjustment = 0.1;

// Position 0 gives 120, 0.5 gives 270, which is the top, and 1 gives 420, which is 60 after a full
// turn.
float angleOf(float position) {
    return position * kSweep + kFirstAngle;
}

// Measured from the press, not from the last move. A direction outside the enum lets no drag
// through.
bool leavesPress(Point moved, int direction) {
    const bool any = direction == VectorKnobBase::kAnyDrag;
    return (moved.x != 0 && (any || direction == VectorKnobBase::kHorizontalDrag)) ||
           (moved.y != 0 && (any || direction == VectorKnobBase::kVerticalDrag));
}

bool hasHandles(const VectorKnobBase::IProperties& look) {
    return look.secondaryArcHandleStartLength != 0 || look.secondaryArcHandleEndLength != 0;
}

void setPen(Kit::DrawContext& context, int width, Kit::Color color) {
    context.setLineWidth(width);
    context.setStrokeColor(color);
}

} // namespace

const Kit::Bitmap* VectorKnobBase::getBitmap() const {
    const IProperties* look = getProperties();
    return look ? look->backgroundBitmap : nullptr;
}

void VectorKnobBase::setKnobMode(int mode) {
    knobMode = mode;
    // updateArcAngles moves only the start in this mode, so an end left behind by another mode has
    // to be put back.
    if (mode == kUnipolar)
        arc.endAngle = kFirstAngle;
    updateArcAngles();
    invalidate();
}

void VectorKnobBase::setInvertedDrag(bool on) {
    invertedDrag = on;
    setValue(getValue());
}

// The present value is not pulled inside; the limit counts from the next drag move.
void VectorKnobBase::setMin(float limit) {
    minimum = limit;
    invalidate();
}

void VectorKnobBase::setMax(float limit) {
    maximum = limit;
    invalidate();
}

void VectorKnobBase::setValue(float newValue) {
    AbstractBitmapBox::setValue(newValue);
    storeValue(newValue);
    updateArcAngles();
}

// With notifyOnEndEditOnly the value still changes at once, but the listener's call waits for
// endEdit.
void VectorKnobBase::setValueAndNotify(float newValue) {
    if (newValue == getValue())
        return;
    setValue(newValue);
    if (!notifyOnEndEditOnly)
        valueChanged();
}

std::string VectorKnobBase::getValueText() const {
    return std::to_string(Dsp::truncateToInt(getValue() * 100));
}

// A bipolar arc runs between the top and the value: 0.25 is at 195 and gives 270 to 195, while
// 0.75 is at 345 and gives 345 to 270. A dot is 4 degrees wide, so 0.5 gives 272 to 268.
void VectorKnobBase::updateArcAngles() {
    const float angle = angleOf(getArcValue());
    if (knobMode == kUnipolar)
        arc.startAngle = angle;
    else if (knobMode == kBipolar)
        arc = {std::max(angle, kTopAngle), std::min(angle, kTopAngle)};
    else if (knobMode == kDot)
        arc = {angle + kDotHalfAngle, angle - kDotHalfAngle};
}

bool VectorKnobBase::hasSecondaryArc() const {
    const IProperties* look = getProperties();
    return look && look->secondaryArcLineWidth != 0;
}

// Neither limits the position nor keeps it before the end. The hook comes last so that it finds
// the new position stored.
void VectorKnobBase::setSecondaryArcStart(float position) {
    secondaryArcStart = position;
    invalidate();
    secondaryArcStartChanged();
}

void VectorKnobBase::setSecondaryArcEnd(float position) {
    secondaryArcEnd = position;
    invalidate();
    secondaryArcEndChanged();
}

void VectorKnobBase::attached() {
    if (const IProperties* look = getProperties())
        setMouseArea(getBounds().inset(look->mouseableAreaInset.x, look->mouseableAreaInset.y));
    AbstractBitmapBox::attached();
}

void VectorKnobBase::endEdit() {
    // Keeps the knob alive should a listener drop the last other reference during valueChanged, as
    // the base class is still called after it.
    const Kit::Ref<Kit::View> self(this);
    if (notifyOnEndEditOnly && isEditing())
        valueChanged();
    AbstractBitmapBox::endEdit();
}

// With y growing downwards, the sine turns clockwise: 0.5 is at 270 degrees, straight above the
// centre.
Point VectorKnobBase::pointOnArc(float position, double radius) const {
    // The handles are drawn, and hit, where an angle worked out in float with this pi puts them.
    constexpr float kPi = 3.1415925f;
    const double radians = angleOf(position) * kPi / 180;
    return getBounds().centre() + Point{std::cos(radians), std::sin(radians)} * radius;
}

// Points outwards: a width of 60, an inset of 5 and a length of 8 give a line from 25 to 33 off
// the centre. The height is not used, so the arc has to be a circle for the handles to meet it
// everywhere.
VectorKnobBase::Line VectorKnobBase::getHandleLine(const IProperties& look, DragTarget handle) const {
    const bool isStart = handle == DragTarget::SecondaryArcStart;
    const int length = isStart ? look.secondaryArcHandleStartLength : look.secondaryArcHandleEndLength;
    const double radius = getWidth() / 2 - look.secondaryArcInset.x;
    const float position = getTargetValue(handle);
    return {pointOnArc(position, radius), pointOnArc(position, radius + length)};
}

// Later parts cover earlier ones, so the lighting lies over both arcs and the mark over
// everything.
void VectorKnobBase::draw(Kit::DrawContext& context) {
    const IProperties* look = getProperties();
    if (!look)
        return;
    const Kit::Rect& area = getBounds();
    context.setAntialiased(true);

    if (look->backgroundBitmap)
        AbstractBitmapBox::draw(context);
    else
        drawDisc(context, *look);

    if (look->textureBitmap) {
        // Ends the rotation with this block, or the parts drawn after it would turn too.
        const Kit::DrawContext::Scope scope(context);
        context.addTransform(Kit::Transform::rotation(angleOf(getArcValue()), area.centre()));
        context.drawBitmap(*look->textureBitmap, area, {}, look->textureAlpha);
    }
    if (look->arcLineWidth != 0) {
        setPen(context, look->arcLineWidth, getArcColor(*look));
        context.drawArc(area.inset(look->arcInset.x, look->arcInset.y), arc.startAngle, arc.endAngle);
    }
    if (look->secondaryArcLineWidth != 0)
        drawSecondaryArc(context, *look);
    if (look->lightingBitmap)
        context.drawBitmap(*look->lightingBitmap, area, {}, look->lightingAlpha);
    if (look->markWidth != 0)
        drawMark(context, *look);
}

void VectorKnobBase::drawDisc(Kit::DrawContext& context, const IProperties& look) const {
    setPen(context, look.discLineWidth, look.discFrameColor);
    context.setFillColor(look.discBackgroundColor);
    context.drawEllipse(getBounds().inset(look.discLineWidth + look.discInset.x, look.discLineWidth + look.discInset.y),
                        Kit::DrawStyle::FilledAndStroked);
}

void VectorKnobBase::drawSecondaryArc(Kit::DrawContext& context, const IProperties& look) const {
    setPen(context, look.secondaryArcLineWidth, getSecondaryArcColor(look));
    context.drawArc(getBounds().inset(look.secondaryArcInset.x, look.secondaryArcInset.y), angleOf(secondaryArcStart),
                    angleOf(secondaryArcEnd));
    // One handle with a length is enough for both to be drawn, with the arc's pen width.
    if (!hasHandles(look))
        return;

    const auto drawHandle = [&](DragTarget handle, Kit::Color color) {
        const Line line = getHandleLine(look, handle);
        context.setStrokeColor(color);
        context.drawLine(line.from, line.to);
    };
    drawHandle(DragTarget::SecondaryArcStart, look.secondaryArcHandleStartColor);
    drawHandle(DragTarget::SecondaryArcEnd, look.secondaryArcHandleEndColor);
}

// A length of 40 with a coefficient of 0.25 runs from 30 to 40.
void VectorKnobBase::drawMark(Kit::DrawContext& context, const IProperties& look) const {
    const double outerRadius = look.markLength;
    setPen(context, look.markWidth, look.markColor);
    context.drawLine(pointOnArc(getArcValue(), outerRadius * (1 - look.markLengthCoeff)),
                     pointOnArc(getArcValue(), outerRadius));
}

// A handle is hit less than 10 pixels from its middle. The start is tested first and wins where
// the two overlap. hasSecondaryArc has ruled out a null look before the dereference.
VectorKnobBase::DragTarget VectorKnobBase::findDragTarget(Point point) const {
    if (!hasSecondaryArc() || !hasHandles(*getProperties()))
        return DragTarget::Value;
    for (const DragTarget handle : {DragTarget::SecondaryArcStart, DragTarget::SecondaryArcEnd}) {
        const Line line = getHandleLine(*getProperties(), handle);
        const Point away = point - (line.from + line.to) * 0.5;
        if (away.x * away.x + away.y * away.y < kHandleReach * kHandleReach)
            return handle;
    }
    return DragTarget::Value;
}

float VectorKnobBase::getTargetValue(DragTarget target) const {
    if (target == DragTarget::Value)
        return getValue();
    return target == DragTarget::SecondaryArcStart ? secondaryArcStart : secondaryArcEnd;
}

void VectorKnobBase::setTargetValue(DragTarget target, float newValue) {
    if (target == DragTarget::Value)
        setValueAndNotify(newValue);
    else if (target == DragTarget::SecondaryArcStart)
        setSecondaryArcStart(newValue);
    else
        setSecondaryArcEnd(newValue);
}

MouseResult VectorKnobBase::onMouseDown(const Kit::MouseEvent& event) {
    if (!event.has(Kit::kLeftButton))
        return MouseResult::NotHandled;
    beginEdit();
    // Control resets the value even when the press is on a handle, and closes the edit here.
    if (event.has(Kit::kControl)) {
        setValueAndNotify(getDefaultValue());
        endEdit();
        return MouseResult::HandledOnce;
    }
    const DragTarget target = findDragTarget(event.position);
    drag = {.target = target,
            .pressPoint = event.position,
            .lastPoint = event.position,
            .startValue = getTargetValue(target)};
    return MouseResult::Handled;
}

MouseResult VectorKnobBase::onMouseMoved(const Kit::MouseEvent& event) {
    const IProperties* look = getProperties();
    if (!look || !event.has(Kit::kLeftButton))
        return MouseResult::NotHandled;
    const Point moved = event.position - drag.pressPoint;
    if (!leavesPress(moved, look->dragDirection) || event.position == drag.lastPoint)
        return MouseResult::Handled;
    drag.lastPoint = event.position;

    // Once a drag counts, both axes do: right and up turn the knob up.
    const double pixels = (std::trunc(moved.x) - std::trunc(moved.y)) * (invertedDrag ? -1 : 1);
    // 30 pixels right and 20 up make 50, which at a scale of 1 and 100 steps adds 0.5, or 0.05
    // with Shift. Shift scales the whole distance since the press.
    const double steps = look->dragScale * pixels * (event.has(Kit::kShift) ? kFineAdjustment : 1);
    const auto result = static_cast<float>(drag.startValue + steps / numSteps);
    // The limits hold for the second arc's ends too. A NaN result becomes the minimum, since
    // std::max keeps its first argument when the comparison fails.
    setTargetValue(drag.target, result > maximum ? maximum : std::max(minimum, result));
    return MouseResult::Handled;
}

MouseResult VectorKnobBase::onMouseUp(const Kit::MouseEvent& event) {
    if (event.has(Kit::kLeftButton))
        endEdit();
    return MouseResult::Handled;
}

} // namespace Fendrel
