// The base of modal panels: a container that may have a rounded, framed background. GUI thread only.
#pragma once

#include "platform/kit/views/Container.h"

namespace Fendrel {

/// Moves a view to the middle of its frame, to whole pixels.
void centreInFrame(Kit::View& view, const Kit::Frame& frame);

class AbstractPanel : public Kit::Container {
public:
    using Container::Container;

    /// With a radius of 0 the background is that of any container, without a border.
    void setOutline(Kit::Color color, int cornerRadius, int lineWidth);

    /// The frame's modal view centres itself.
    void attached() override;

protected:
    void drawBackground(Kit::DrawContext& context) override;

private:
    Kit::Color frameColor = Kit::kTransparent;
    int radius = 0;
    int borderWidth = 0;
};

} // namespace Fendrel
