/*
 * Lays out, paints and drags a linear slider, all from one geometry and the current value. The
 * drawing and the hit test both use layoutSlider, so the handle is grabbed where it is seen. A
 * press and the moves after it go through dragTo to setValueAndNotify, which stores the value and
 * then tells the listener. The edit that a press begins stays open until onMouseUp ends it.
 */
#include "gui/widgets/controls/AbstractSlider.h"

#include "dsp/maths/Clamp.h"
#include "platform/kit/graphics/DrawContext.h"

#include <cmath>

namespace Fendrel {
namespace {

using Kit::MouseResult;
using Kit::Rect;

// Taken off every side of the handle range, so the pointer reaches both end values shortly before
// the edges.
constexpr double kDragAreaInset = 2;
constexpr float kFineAdjustment = 0.1f;

/// A part of a length, in whole pixels.
double portion(double length, double fraction) {
    // Rounds toward zero: half of 7 gives 3, and half of -7, from a track thicker than its range,
    // gives -3.
    return std::trunc(length * fraction);
}

// A bipolar track ends where the middle of the handle stops. With a handle 10 wide in a range from
// 0 to 100, it runs from 5 to 95, so the bar and the handle's middle meet at every position, apart
// from rounding.
Rect layOutTrack(const Rect& range, const AbstractSlider::IGlobalProperties& geometry, bool bipolar) {
    const double width = geometry.stripWidth;
    const double offset = geometry.stripOffset;
    if (geometry.isHorizontal) {
        const Rect track = range.inset(bipolar ? portion(geometry.handleSize.x, 0.5) : geometry.stripInset, 0);
        return offset == 0 ? track.inset(0, portion(range.height() - width, 0.5))
                           : Rect{track.left, range.top + offset, track.right, range.top + offset + width - 1};
    }
    const Rect track = range.inset(0, bipolar ? portion(geometry.handleSize.y, 0.5) : geometry.stripInset);
    return offset == 0 ? track.inset(portion(range.width() - width, 0.5), 0)
                       : Rect{range.left + offset, track.top, range.left + offset + width - 1, track.bottom};
}

/// `position` runs from 0 at the left or bottom to 1 at the other end.
Rect layOutValueBar(const Rect& track, const AbstractSlider::IGlobalProperties& geometry, bool bipolar,
                    float position) {
    // The edge of the bar that stands still: the middle of the track, or else the end at which the
    // value 0 lies.
    const double anchor = bipolar ? 0.5 : geometry.isReversed ? 1 : 0;
    Rect bar = track;
    if (geometry.isHorizontal) {
        // Half a handle is left out so that the bar does not come out beyond the handle's middle.
        // On a track from 0 to 100 with a handle 10 wide, position 1 puts the edge at 95, where
        // the middle of the handle is.
        const double length = track.width() - (bipolar ? 0 : portion(geometry.handleSize.x, 0.5));
        bar.left = track.left + portion(length, anchor);
        bar.right = track.left + portion(length, position);
    } else {
        const double length = track.height() - (bipolar ? 0 : portion(geometry.handleSize.y, 0.5));
        bar.bottom = track.bottom - portion(length, anchor);
        bar.top = track.bottom - portion(length, position);
    }
    // Below the anchor, as with a bipolar 0.25, the moving edge has crossed the fixed one, so the
    // edges must be put back in order.
    return bar.normalised();
}

Rect layOutHandle(const Rect& range, const AbstractSlider::IGlobalProperties& geometry, float position) {
    const Kit::Point size = geometry.handleSize;
    const Rect centred = Rect::ofSize(size).centredIn(range).rounded();
    if (geometry.isHorizontal)
        return centred.movedTo({range.left + portion(range.width() - size.x, position), centred.top});
    // y grows downward, so the position is counted up from the bottom: 0 rests the handle on the
    // lower edge and 1 brings it to the upper one.
    return centred.movedTo({centred.left, range.bottom - size.y - portion(range.height() - size.y, position)});
}

// The border is what the inner rectangle leaves uncovered, so a box with no room inside is all
// border.
void drawBorderedBox(Kit::DrawContext& context, const Rect& rect, int borderWidth, Kit::Color border,
                     Kit::Color inside) {
    context.fillRect(rect, border);
    if (const Rect inner = rect.inset(borderWidth, borderWidth); !inner.isEmpty())
        context.fillRect(inner, inside);
}

} // namespace

Rect AbstractSlider::getHandleRange() const {
    return getGlobalProperties().handleRange.movedBy(getBounds().topLeft());
}

Rect AbstractSlider::getDragArea() const {
    return getHandleRange().inset(kDragAreaInset, kDragAreaInset);
}

AbstractSlider::Layout AbstractSlider::layoutSlider() const {
    const IGlobalProperties& geometry = getGlobalProperties();
    // A reversed slider shows the value 0.2 at position 0.8. dragTo mirrors in the same way, and
    // the two must stay in agreement.
    const auto toPosition = [&](float shown) { return geometry.isReversed ? 1 - shown : shown; };
    const Rect range = getHandleRange();
    const Rect track = layOutTrack(range, geometry, bipolar);
    return {.track = track,
            .valueBar = layOutValueBar(track, geometry, bipolar, toPosition(getDisplayValue())),
            .handle = layOutHandle(range, geometry, toPosition(getValue()))};
}

void AbstractSlider::setBipolar(bool on) {
    if (std::exchange(bipolar, on) != on)
        invalidate();
}

void AbstractSlider::setCaption(std::string text) {
    caption = std::move(text);
    invalidate();
}

void AbstractSlider::setValue(float newValue) {
    // Spares a redraw for the many mouse moves that end on the same step.
    if (newValue == getValue())
        return;
    storeValue(newValue);
    invalidate();
}

void AbstractSlider::setValueAndNotify(float newValue) {
    setValue(newValue);
    valueChanged();
}

void AbstractSlider::draw(Kit::DrawContext& context) {
    const IProperties* look = getProperties();
    if (!look)
        return;
    if (look->backgroundBitmap)
        context.drawBitmap(*look->backgroundBitmap, getBounds());
    else
        drawBorderedBox(context, getBounds(), look->borderWidth, look->borderColor, look->backgroundColor);

    const Layout layout = layoutSlider();
    drawValueBar(context, *look, layout);
    drawHandle(context, *look, layout.handle);
    if (!caption.empty())
        drawText(context, *look);
}

void AbstractSlider::drawValueBar(Kit::DrawContext& context, const IProperties& look, const Layout& layout) {
    const Kit::Bitmap* bitmap = getFillBitmap(look);
    if (!bitmap)
        return context.fillRect(layout.valueBar, getFillColor(look));

    // Ties the bitmap to the track rather than to the bar. A vertical bar 30 high, standing at the
    // foot of a track of 100, gets an offset of 70.
    Kit::Point offset;
    if (bipolar)
        offset = layout.valueBar.topLeft() - layout.track.topLeft();
    else if (!getGlobalProperties().isHorizontal)
        offset.y = layout.track.height() - layout.valueBar.height();
    context.drawBitmap(*bitmap, layout.valueBar, offset);
}

void AbstractSlider::drawHandle(Kit::DrawContext& context, const IProperties& look, const Rect& handle) {
    // A handle size of width 0 gives a slider without a handle box. The shadow does not depend on
    // this.
    if (look.handleBitmap)
        context.drawBitmap(*look.handleBitmap, handle);
    else if (handle.width() != 0)
        drawBorderedBox(context, handle, look.handleBorderWidth, look.handleBorderColor, look.handleBackgroundColor);

    if (const Kit::Bitmap* shadow = look.handleBitmapShadow)
        context.drawBitmap(*shadow, shadow->getBounds().centredIn(handle).rounded());
}

void AbstractSlider::drawText(Kit::DrawContext& context, const IProperties& look) {
    context.setFont(look.font);
    context.setTextColor(look.textColor);
    context.drawText(caption, getBounds().inset(1, 0).movedBy(look.textPosition), look.textAlign);
}

MouseResult AbstractSlider::onMouseDown(const Kit::MouseEvent& event) {
    if (!event.has(Kit::kLeftButton))
        return MouseResult::NotHandled;
    // This press begins no drag, so the edit is opened and closed at once.
    if (event.has(Kit::kControl)) {
        beginEdit();
        setValueAndNotify(0);
        endEdit();
        return MouseResult::HandledOnce;
    }
    // At either end the handle sticks out of the drag area by its inset, so it is tested as well.
    if (!layoutSlider().handle.contains(event.position) && !getDragArea().contains(event.position))
        return MouseResult::NotHandled;
    beginEdit();
    dragTo(event);
    return MouseResult::Handled;
}

MouseResult AbstractSlider::onMouseMoved(const Kit::MouseEvent& event) {
    if (!event.has(Kit::kLeftButton))
        return MouseResult::NotHandled;
    dragTo(event);
    return MouseResult::Handled;
}

MouseResult AbstractSlider::onMouseUp(const Kit::MouseEvent&) {
    endEdit();
    return MouseResult::Handled;
}

void AbstractSlider::dragTo(const Kit::MouseEvent& event) {
    const IGlobalProperties& geometry = getGlobalProperties();
    const Rect area = getDragArea();
    const double length = geometry.isHorizontal ? area.width() : area.height();
    // A handle range of 4 pixels or less along the slider leaves no drag area, and the division
    // below needs a length above 0.
    if (!(length > 0))
        return;

    // In an area from 2 to 98, a pointer at 26 gives 24 / 96 = 0.25, or 0.75 when reversed. Beyond
    // the ends the clamp holds the value at 0 or 1.
    const double position =
        (geometry.isHorizontal ? event.position.x - area.left : area.bottom - event.position.y) / length;
    auto target = static_cast<float>(Dsp::clampUnit(geometry.isReversed ? 1 - position : position));
    // With 5 steps, index 3 becomes 3 / 4 = 0.75. Stepped sliders ignore Shift.
    if (numSteps > 1) {
        target = static_cast<float>(Dsp::choiceIndex(target, numSteps)) / static_cast<float>(numSteps - 1);
    } else if (event.has(Kit::kShift)) {
        // Goes a tenth of the way to the pointer: from 0.5 with the pointer at 0.7, to 0.52. The
        // next move starts from there. The clamp is needed because setValue also stores values
        // outside 0..1.
        const float current = Dsp::clampUnit(getValue());
        target = current + (target - current) * kFineAdjustment;
    }
    setValueAndNotify(target);
}

} // namespace Fendrel
