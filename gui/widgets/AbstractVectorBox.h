// A control drawn as a bitmap under a framed and filled shape. GUI thread only.
#pragma once

#include "gui/skin/GuiProperties.h"
#include "gui/widgets/IHoverable.h"
#include "platform/kit/views/Control.h"

namespace Fendrel {

class AbstractVectorBox : public Hoverable<Kit::Control> {
public:
    /// The look of one variant. The font and the foreground colour are for what derived boxes draw on top.
    struct IProperties {
        const Kit::Font* font = nullptr;
        const Kit::Bitmap* backgroundBitmap = nullptr;
        double borderWidth = 1;
        Kit::Color borderColor = Kit::kTransparent;
        Kit::Color backgroundColor = Kit::kTransparent;
        Kit::Color foregroundColor = Kit::kTransparent;
        /// Of the corners. A negative one makes an ellipse.
        int radius = 0;
        /// Counts only with square corners.
        int borderSides = kAllSides;
    };

    using Hoverable::Hoverable;

    /// Null draws nothing.
    virtual const IProperties* getPropertiesFor(Variant variant) const = 0;
    virtual const IProperties* getProperties() const { return getPropertiesFor(getVariantName()); }
    virtual const Kit::Bitmap* getBitmap() const;
    virtual const Kit::Bitmap* getCurrentBitmap() const { return getBitmap(); }

    /// Takes any value, also outside 0..1.
    void setValue(float newValue) override;
    void draw(Kit::DrawContext& context) override;

protected:
    virtual void drawBitmap(Kit::DrawContext& context, const IProperties& look);
    virtual Kit::Point getBitmapOffset() const { return {}; }
    /// False draws the bitmap into a rectangle of its own size.
    virtual bool keepViewSizeForBitmap() const { return true; }
    virtual void adjustColors(Kit::Color& /*border*/, Kit::Color& /*fill*/) const {}
};

} // namespace Fendrel
