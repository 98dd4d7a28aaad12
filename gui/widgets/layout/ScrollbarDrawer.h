// Paints the two bars of a scroll view in the colours of a skin class. GUI thread only.
#pragma once

#include "gui/skin/SkinClass.h"
#include "platform/kit/controls/Scrollbar.h"

namespace Fendrel {

class ScrollbarDrawer final : public Kit::ScrollbarPainter {
public:
    /// A key that stands without a class is the default for all classes.
    void loadProperties(const SkinClass& skin);

    void drawTrack(Kit::DrawContext& context, const Kit::Rect& track) override;
    void drawScroller(Kit::DrawContext& context, const Kit::Rect& scroller, Kit::Axis axis) override;

private:
    bool roundStyle = false;
    Kit::Color trackColor = Kit::kTransparent;
    Kit::Color trackFrameColor = Kit::kTransparent;
    Kit::Color scrollerColor = Kit::kTransparent;
    Kit::Color scrollerFrameColor = Kit::kTransparent;
    /// On each side of the bar.
    double scrollerExtraWidth = 0;
};

} // namespace Fendrel
