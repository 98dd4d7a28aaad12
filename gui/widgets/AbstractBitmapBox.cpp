/*
 * Shows one frame of a filmstrip, a bitmap whose frames lie one below the other, each as high as
 * the widget. A new value selects the nearest frame, and a frame set directly writes its value
 * back. The frame count comes from the heights of bitmap and widget, so updateFrameCount has to
 * run again when either changes.
 */
#include "gui/widgets/AbstractBitmapBox.h"

#include "dsp/maths/Clamp.h"
#include "platform/kit/graphics/DrawContext.h"

namespace Fendrel {
namespace {

// A float holds every whole number up to this one exactly, so frame indices convert without loss.
constexpr int kFrameLimit = 1 << 24;

} // namespace

void AbstractBitmapBox::updateFrameCount() {
    const Kit::Bitmap* bitmap = getBitmap();
    // A bitmap 480 high in a widget 60 high has 8 frames. One lower than the widget gives 0, which
    // the other methods have to allow for.
    frameCount = bitmap && getHeight() != 0 ? Dsp::truncateTo(bitmap->getHeight() / getHeight(), 0, kFrameLimit) : 1;
    // The old index may lie beyond the new count, and followValue does not always set another.
    currentFrame = 0;
    followValue();
    setMouseArea(getBounds());
}

void AbstractBitmapBox::setFrame(int index) {
    // The value follows even when the frame stays, since a value between two frames shows the nearer one.
    currentFrame = Dsp::clampedIndex(index, std::max(frameCount, 1));
    if (isMultiFrame())
        storeValue(frameToValue(currentFrame));
    invalidate();
}

int AbstractBitmapBox::valueToFrame(float normalised) const {
    // Adding a half rounds to the nearest: with 5 frames, 0.6 gives 2.9 and so frame 2. The result
    // may lie outside the strip, which the caller has to check.
    return Dsp::truncateTo(static_cast<float>(frameCount - 1) * normalised + 0.5f, -kFrameLimit, kFrameLimit);
}

float AbstractBitmapBox::frameToValue(int index) const {
    // The test avoids a division by zero for a single frame.
    return frameCount > 1 ? static_cast<float>(index) / static_cast<float>(frameCount - 1) : 0.0f;
}

void AbstractBitmapBox::setValue(float newValue) {
    Control::setValue(newValue);
    followValue();
}

void AbstractBitmapBox::followValue() {
    // A value outside the strip leaves the frame as it was.
    if (isMultiFrame())
        if (const int index = valueToFrame(getValue()); index >= 0 && index < frameCount)
            currentFrame = index;
    invalidate();
}

void AbstractBitmapBox::draw(Kit::DrawContext& context) {
    const float opacity = getDrawAlpha();
    if (!blendFrames() || frameCount < 2) {
        drawFrame(context, getCurrentFrame(), opacity);
        return;
    }
    const float blendValue = getBlendValue();
    // With 5 frames, 0.6 falls at 2.4: frame 2 is drawn in full, then frame 3 over it at (0.6 -
    // 0.5) / 0.25 = 0.4 of the opacity. The last frame has none above it to blend in.
    const int lower = Dsp::clampedIndex(static_cast<float>(frameCount - 1) * blendValue, frameCount);
    drawFrame(context, lower, opacity);
    if (lower + 1 < frameCount)
        drawFrame(context, lower + 1, opacity * (blendValue - frameToValue(lower)) / frameToValue(1));
}

void AbstractBitmapBox::drawFrame(Kit::DrawContext& context, int index, float opacity) const {
    if (const Kit::Bitmap* bitmap = getBitmap())
        context.drawBitmap(*bitmap, getBounds(), {0, index * getHeight()}, opacity);
}

bool AbstractBitmapBox::hitTest(Kit::Point point) const {
    if (!Control::hitTest(point))
        return false;
    // Without a bitmap, or when transparency does not matter, the base's test alone decides.
    const Kit::Bitmap* bitmap = hitTestOpaqueOnly() ? getBitmap() : nullptr;
    if (!bitmap)
        return true;
    const Kit::Point offset = point - getBounds().topLeft();
    // The bitmap can be smaller than the widget, so the bounds are tested before the pixel is
    // read.
    return bitmap->getBounds().contains(offset) &&
           bitmap->getPixel(static_cast<int>(offset.x), static_cast<int>(offset.y)).alpha != 0;
}

} // namespace Fendrel
