/*
 * Paints a panel in two passes, one behind the children and one over them. Both ask for the look
 * of the current variant first, and its flags decide in which pass the overlay is drawn. Mouse
 * presses go to the base class before the panel itself may swallow them.
 */
#include "gui/widgets/layout/OverlayedContainer.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {

void OverlayedContainer::setTransparent(bool on) {
    transparent = on;
    invalidate();
}

void OverlayedContainer::setDisabledBackgroundBitmap(const Kit::Bitmap* bitmap) {
    disabledBitmap = bitmap;
    invalidate();
}

const OverlayedContainer::IProperties& OverlayedContainer::getLook() {
    if (const IProperties* look = getPropertiesFor(getVariantName()))
        return *look;
    // Copied afresh on each call, so that a colour or bitmap set later shows at the next drawing.
    ownLook.backgroundBitmap = getBackgroundBitmap();
    ownLook.backgroundColor = getBackgroundColor();
    return ownLook;
}

Kit::MouseResult OverlayedContainer::onMouseDown(const Kit::MouseEvent& event) {
    const Kit::MouseResult result = Container::onMouseDown(event);
    return result == Kit::MouseResult::NotHandled && swallowsClicks() ? Kit::MouseResult::HandledOnce : result;
}

void OverlayedContainer::drawBackground(Kit::DrawContext& context) {
    const IProperties& look = getLook();
    // Only a fully opaque colour is left out in a transparent container. With an alpha of 254, or
    // even 0, this branch still runs.
    if (!transparent || look.backgroundColor.alpha != 255) {
        context.setAntialiased(false);
        if (look.solidColorPolygon.size() > 1) {
            context.setFillColor(look.backgroundColor);
            context.setStrokeColor(look.backgroundColor);
            context.setLineWidth(1);
            context.drawPolygon(look.solidColorPolygon, Kit::DrawStyle::FilledAndStroked);
        } else {
            context.fillRect(getLocalBounds(), look.backgroundColor);
            drawBorder(context, getLocalBounds());
        }
    }
    drawBackgroundBitmap(context, getLocalBounds());
    if (look.overlayBitmap && !look.overlayOverChildren)
        context.drawBitmap(*look.overlayBitmap, getLocalBounds());
}

void OverlayedContainer::drawForeground(Kit::DrawContext& context) {
    const IProperties& look = getLook();
    if (look.borderOverChildren)
        drawBorder(context, getLocalBounds());
    if (look.overlayBitmap && look.overlayOverChildren)
        context.drawBitmap(*look.overlayBitmap, getLocalBounds());
}

void OverlayedContainer::drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect& rect) {
    // Without a disabled bitmap, the one of the look stays in use even while the mouse is
    // disabled.
    drawBitmapClipped(context, rect, disabledBitmap && !isMouseEnabled() ? disabledBitmap : getLook().backgroundBitmap,
                      1.0f);
}

void OverlayedContainer::drawBitmapClipped(Kit::DrawContext& context, const Kit::Rect& rect, const Kit::Bitmap* bitmap,
                                           float opacity) {
    if (!bitmap)
        return;
    const Kit::DrawContext::Scope scope(context);
    // The clip is set before the scaling, so that the rectangle is taken in unscaled local
    // coordinates.
    context.clipTo(rect);
    // The scale fits the bitmap to the whole view and not to the rectangle: a bitmap 150 wide in a
    // view 300 wide is doubled.
    if (getLook().stretchBackgroundBitmap)
        context.addTransform(
            Kit::Transform::scaling(getWidth() / bitmap->getWidth(), getHeight() / bitmap->getHeight()));
    context.drawBitmap(*bitmap, bitmap->getBounds(), {}, opacity);
}

} // namespace Fendrel
