/*
 * Draws a border as nested rectangles or as single lines, depending on the sides, once wantsBorder
 * has agreed and the width is not 0.
 */
#include "gui/widgets/IBorderDrawer.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {

void IBorderDrawer::drawBorder(Kit::DrawContext& context, const Kit::Rect& rect) const {
    const IBorderProperties* border = wantsBorder(context, rect) ? getBorderProperties() : nullptr;
    if (!border || border->width == 0)
        return;

    const Kit::DrawContext::Scope scope(context);
    context.setStrokeColor(border->color);
    context.setLineWidth(1);
    context.setAntialiased(false);

    if (border->sides == kAllSides) {
        constexpr int kWidthLimit = 4096;
        // Each ring lies one pixel further in, so width 3 strokes the insets 0, 1 and 2. The loop
        // stops early when nothing is left inside, and the limit bounds it for a huge width.
        for (int ring = 0; ring < std::min(border->width, kWidthLimit) && !rect.inset(ring, ring).isEmpty(); ++ring)
            context.drawRect(rect.inset(ring, ring), Kit::DrawStyle::Stroked);
        return;
    }

    const auto [left, top, right, bottom] = rect;
    const double width = border->width;
    if (border->sides & kLeftSide)
        context.drawLine({left, top}, {left, bottom});
    if (border->sides & kTopSide)
        context.drawLine({left, top}, {right + width, top});
    // With width 1 and a right edge at 10, this line runs at x = 9.
    if (border->sides & kRightSide)
        context.drawLine({right - width, top}, {right - width, bottom});
    if (border->sides & kBottomSide)
        context.drawLine({left, bottom - width}, {right + width, bottom - width});
}

} // namespace Fendrel
