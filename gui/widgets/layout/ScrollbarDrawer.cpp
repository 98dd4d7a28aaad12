/*
 * Reads the colours and the shape of the bars once from a skin class, then uses them for every
 * track and scroller. Both drawing methods set up their pen through the same helper and draw
 * nothing when fill and outline are fully transparent.
 */
#include "gui/widgets/layout/ScrollbarDrawer.h"

#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {
namespace {

/// False when neither colour would show.
bool choosePen(Kit::DrawContext& context, Kit::Color fill, Kit::Color outline) {
    context.setLineWidth(1);
    context.setFillColor(fill);
    context.setStrokeColor(outline);
    return fill.alpha != 0 || outline.alpha != 0;
}

} // namespace

void ScrollbarDrawer::loadProperties(const SkinClass& skin) {
    // The class's own value wins, then the global one for the same key, and last the fallback
    // given here.
    const auto read = [&skin](const char* key, auto fallback) {
        return skin.get(key, GuiProperties::instance().getValue(key, fallback));
    };
    roundStyle = read("scrollbarRoundStyle", false);
    trackColor = read("scrollbarBackgroundColor", Kit::kTransparent);
    trackFrameColor = read("scrollbarFrameColor", Kit::kTransparent);
    scrollerColor = read("scrollerColor", Kit::kTransparent);
    scrollerFrameColor = read("scrollerFrameColor", Kit::kTransparent);
    scrollerExtraWidth = read("scrollerExtraWidth", 0);
}

void ScrollbarDrawer::drawTrack(Kit::DrawContext& context, const Kit::Rect& track) {
    if (choosePen(context, trackColor, trackFrameColor))
        context.drawRect(track, Kit::DrawStyle::FilledAndStroked);
}

void ScrollbarDrawer::drawScroller(Kit::DrawContext& context, const Kit::Rect& scroller, Kit::Axis axis) {
    if (!choosePen(context, scrollerColor, scrollerFrameColor))
        return;

    const bool isVertical = axis == Kit::Axis::Vertical;
    Kit::Point size = scroller.size();
    const double thickness = isVertical ? size.x : size.y;
    // A reference into the size, so that the minimum set below changes the shape that is drawn. A
    // round bar 10 thick and 12 long becomes 20 long, which leaves a straight part between its
    // ends.
    double& length = isVertical ? size.y : size.x;
    if (roundStyle)
        length = std::max(length, 2 * thickness);

    const Kit::Point extra = isVertical ? Kit::Point{scrollerExtraWidth, 0} : Kit::Point{0, scrollerExtraWidth};
    // A negative inset widens the bar across its axis: an extra width of 2 turns 10 into 14.
    const Kit::Rect shape = scroller.withSize(size).inset(-extra.x, -extra.y).rounded();
    const double radius = roundStyle ? std::min(size.x, size.y) / 2 : 0;
    // Also taken by a round bar without thickness.
    if (radius == 0)
        return context.drawRect(shape, Kit::DrawStyle::FilledAndStroked);

    Kit::Path path;
    path.addRoundedRect(shape, radius);
    context.setAntialiased(true);
    context.drawPath(path, Kit::DrawStyle::FilledAndStroked);
}

} // namespace Fendrel
