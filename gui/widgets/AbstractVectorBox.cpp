/*
 * Paints a control in two layers, the bitmap first and the shape over it, both taken from the look
 * that getProperties gives for the current variant. A null look leaves the control unpainted.
 * Storing a value only asks for a redraw, so all painting happens in draw. The two colours pass
 * through adjustColors before draw decides anything from them, so a derived box can add or drop
 * the frame or the fill by changing a colour.
 */
#include "gui/widgets/AbstractVectorBox.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {
namespace {

// Filled strips lie within the rectangle: with width 2 in a box from 0 to 10, the right strip
// covers x from 8 to 10.
void fillSides(Kit::DrawContext& context, const Kit::Rect& rect, int sides, double width, Kit::Color color) {
    const auto [left, top, right, bottom] = rect;
    if (sides & kTopSide)
        context.fillRect({left, top, right, top + width}, color);
    if (sides & kRightSide)
        context.fillRect({right - width, top, right, bottom}, color);
    if (sides & kBottomSide)
        context.fillRect({left, bottom - width, right, bottom}, color);
    if (sides & kLeftSide)
        context.fillRect({left, top, left + width, bottom}, color);
}

} // namespace

const Kit::Bitmap* AbstractVectorBox::getBitmap() const {
    const IProperties* look = getProperties();
    return look ? look->backgroundBitmap : nullptr;
}

void AbstractVectorBox::setValue(float newValue) {
    storeValue(newValue);
    invalidate();
}

void AbstractVectorBox::drawBitmap(Kit::DrawContext& context, const IProperties& look) {
    if (const Kit::Bitmap* bitmap = look.backgroundBitmap)
        context.drawBitmap(*bitmap, keepViewSizeForBitmap() ? getBounds() : getBounds().withSize(bitmap->getSize()),
                           getBitmapOffset());
}

void AbstractVectorBox::draw(Kit::DrawContext& context) {
    const IProperties* look = getProperties();
    if (!look)
        return;
    drawBitmap(context, *look);

    Kit::Color border = look->borderColor;
    Kit::Color fill = look->backgroundColor;
    adjustColors(border, fill);
    // A border in the fill's own colour would not stand out from it, so the shape is then only
    // filled.
    const bool framed = border != Kit::kTransparent && look->borderWidth != 0 && border != fill;
    const bool filled = fill != Kit::kTransparent;
    if (!framed && !filled)
        return;

    using enum Kit::DrawStyle;
    const Kit::DrawStyle style = !framed ? Filled : filled ? FilledAndStroked : Stroked;
    const Kit::DrawContext::Scope scope(context);
    context.setLineWidth(look->borderWidth);
    context.setStrokeColor(border);
    context.setFillColor(fill);
    context.setAntialiased(look->radius != 0);

    if (look->radius < 0) {
        context.drawEllipse(getBounds(), style);
    } else if (look->radius > 0) {
        Kit::Path outline;
        outline.addRoundedRect(getBounds(), look->radius);
        context.drawPath(outline, style);
    } else if (look->borderSides == kAllSides) {
        context.drawRect(getBounds(), style);
    } else {
        // The style is not used here, as a stroke would run round all four sides. The strips must
        // follow the fill, which would cover them.
        context.fillRect(getBounds(), fill);
        if (framed)
            fillSides(context, getBounds(), look->borderSides, look->borderWidth, border);
    }
}

} // namespace Fendrel
