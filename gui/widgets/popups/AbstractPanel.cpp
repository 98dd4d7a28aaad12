/*
 * Places a modal panel in its frame and paints its background. Attaching triggers the centring,
 * and setOutline stores what the next drawing uses and asks for a redraw.
 */
#include "gui/widgets/popups/AbstractPanel.h"

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/views/Frame.h"

#include <cmath>

namespace Fendrel {

void centreInFrame(Kit::View& view, const Kit::Frame& frame) {
    // Half of the space left over goes on each side: 801 less 400 gives 200.5, cut to 200. A view
    // larger than the frame gets a negative margin, cut towards zero.
    const Kit::Point margin = (frame.getBounds().size() - view.getBounds().size()) * 0.5;
    view.setBounds(view.getBounds().movedTo({std::trunc(margin.x), std::trunc(margin.y)}));
}

void AbstractPanel::setOutline(Kit::Color color, int cornerRadius, int lineWidth) {
    frameColor = color;
    radius = cornerRadius;
    borderWidth = lineWidth;
    invalidate();
}

void AbstractPanel::attached() {
    Container::attached();
    if (isAttached() && getFrame()->getModalView() == this)
        centreInFrame(*this, *getFrame());
}

void AbstractPanel::drawBackground(Kit::DrawContext& context) {
    if (radius == 0) {
        Container::drawBackground(context);
        return;
    }
    Kit::Path outline;
    // Inset by the whole line width, to leave room for the stroke.
    outline.addRoundedRect(getLocalBounds().inset(borderWidth, borderWidth), radius);
    context.setAntialiased(true);
    context.setLineWidth(borderWidth);
    context.setStrokeColor(frameColor);
    context.setFillColor(getBackgroundColor());
    context.drawPath(outline, borderWidth != 0 ? Kit::DrawStyle::FilledAndStroked : Kit::DrawStyle::Filled);
}

} // namespace Fendrel
