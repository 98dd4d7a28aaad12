// A mix-in for views with a plain border. GUI thread only.
#pragma once

#include "gui/skin/GuiProperties.h"

namespace Kit {
class DrawContext;
}

namespace Fendrel {

class IBorderDrawer {
public:
    struct IBorderProperties {
        Kit::Color color = Kit::kTransparent;
        int width = 0;
        int sides = kAllSides;
    };

    virtual ~IBorderDrawer() = default;

    /// Null for no border.
    virtual const IBorderProperties* getBorderProperties() const = 0;
    virtual bool wantsBorder(Kit::DrawContext&, const Kit::Rect&) const { return true; }

    /// A border on all sides is as thick as its width. On fewer it is one pixel thick, and the width sets the right
    /// and bottom lines in from their edges.
    void drawBorder(Kit::DrawContext& context, const Kit::Rect& rect) const;
};

} // namespace Fendrel
