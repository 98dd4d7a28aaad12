// The look of every panel: a colour, a border and a bitmap behind the children, and an overlay. GUI thread only.
#pragma once

#include "gui/widgets/IBorderDrawer.h"
#include "gui/widgets/IHoverable.h"
#include "platform/kit/views/Container.h"

namespace Fendrel {

class OverlayedContainer : public Hoverable<Kit::Container>, public IBorderDrawer {
public:
    /// The look of one variant.
    struct IProperties {
        const Kit::Bitmap* backgroundBitmap = nullptr;
        const Kit::Bitmap* overlayBitmap = nullptr;
        Kit::Color backgroundColor = Kit::kTransparent;
        /// From two points on, it is filled in place of the whole view, and there is no border under the children.
        std::vector<Kit::Point> solidColorPolygon{};
        bool overlayOverChildren = true;
        bool borderOverChildren = false;
        bool stretchBackgroundBitmap = true;
    };

    using Hoverable::Hoverable;

    /// Without a look, the container shows the background colour and bitmap that were set on it.
    virtual const IProperties* getPropertiesFor(Variant) const { return nullptr; }
    const IBorderProperties* getBorderProperties() const override { return nullptr; }

    /// A container that is marked transparent leaves out an opaque background colour, and the border with it.
    void setTransparent(bool on);
    bool isTransparent() const { return transparent; }
    /// Borrowed. Takes the place of the background bitmap while the mouse is disabled.
    void setDisabledBackgroundBitmap(const Kit::Bitmap* bitmap);

    Kit::MouseResult onMouseDown(const Kit::MouseEvent& event) override;

protected:
    /// Whether a press that no child handles is kept from the views behind.
    virtual bool swallowsClicks() const { return true; }

    void drawBackground(Kit::DrawContext& context) override;
    void drawForeground(Kit::DrawContext& context) override;

    // In local coordinates. `rect` only clips.
    virtual void drawBackgroundBitmap(Kit::DrawContext& context, const Kit::Rect& rect);
    virtual void drawBitmapClipped(Kit::DrawContext& context, const Kit::Rect& rect, const Kit::Bitmap* bitmap,
                                   float opacity);

private:
    const IProperties& getLook();

    IProperties ownLook;
    const Kit::Bitmap* disabledBitmap = nullptr;
    bool transparent = false;
};

} // namespace Fendrel
