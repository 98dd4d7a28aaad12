// Gives a view that is costly to draw an image of itself, which it shows until that is dropped. GUI thread only.
#pragma once

#include "platform/kit/graphics/DrawContext.h"
#include "platform/kit/views/View.h"

namespace Fendrel {

template <std::derived_from<Kit::View> Base>
class BufferedDrawing : public Base {
public:
    using Base::Base;

    /// The next `draw` renders the content again. It does not ask for that `draw`.
    void dropCachedImage() { cachedImage = nullptr; }

    float getPersistenceAmount() const { return persistenceAmount; }
    /// Each rendering starts from the one before at this alpha, which leaves fading trails. The next starts afresh.
    void setPersistenceAmount(float amount) {
        persistenceAmount = amount;
        persistenceImage = nullptr;
    }

    void draw(Kit::DrawContext& context) override {
        if (!cachedImage || cachedSize != this->getBounds().size())
            render();
        if (cachedImage)
            context.drawBitmap(*cachedImage, this->getBounds());
    }

    void removed() override {
        persistenceImage = nullptr;
        Base::removed();
    }

protected:
    /// Draws into the image, in the coordinates of the view's bounds.
    virtual void drawContent(Kit::DrawContext& context) { Base::draw(context); }

private:
    void render() {
        cachedSize = this->getBounds().size();
        const std::shared_ptr<Kit::Bitmap> image = Kit::Bitmap::create(cachedSize);
        if (image) {
            Kit::DrawContext offscreen(*image);
            if (persistenceImage)
                offscreen.drawBitmap(*persistenceImage, image->getBounds(), {}, persistenceAmount);
            offscreen.translate(-this->getBounds().topLeft());
            drawContent(offscreen);
        }
        cachedImage = image;
        if (persistenceAmount != 0 && this->isAttached())
            persistenceImage = image;
    }

    std::shared_ptr<const Kit::Bitmap> cachedImage;
    Kit::Point cachedSize;
    /// The last rendering, which stays when the cached image is dropped.
    std::shared_ptr<const Kit::Bitmap> persistenceImage;
    float persistenceAmount = 0;
};

} // namespace Fendrel
