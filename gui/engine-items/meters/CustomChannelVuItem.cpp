/*
 * Sets up a filmstrip view from its skin and gives it the falling motion of a level display. The
 * skin supplies the bitmap, position, channel and scaling, and the size comes from one frame of
 * the bitmap. The LED takes the plug-in's output as its provider on attaching, and the shared code
 * drops the provider on removal.
 */
#include "gui/engine-items/meters/CustomChannelVuItem.h"

#include "engine/host/engine-object/EngineVst.h"

namespace Mvn {

using namespace Fendrel;

void CustomChannelVuItem::init(const mvnjson::value& description, CustomPluginUI& ui) {
    CustomPanelItem::init(description, ui);
    const SkinClass skin = getSkin();
    // readNumFrames is virtual, so the LED can take its count from the skin while other items keep
    // two frames.
    const Kit::Point size = getFilmstripFrameSize(getBitmapFor(VARIANT_NONE), readNumFrames());
    setBounds(Kit::Rect::at(skin.get("position", Kit::Point{}), size));
    updateFrameCount();
    setHoverEnabled(skin.get("hasHover", false));
    channel = skin.get("channel", 0);
    scaling = skin.get("scaling", 1.0f);
}

const Kit::Bitmap* CustomChannelVuItem::getBitmapFor(Variant variant) const {
    return getSkinRecord<ItemLook::bitmap>(getName(), variant);
}

void CustomChannelVuItem::removed() {
    setProvider(nullptr);
    BitmapBox::removed();
}

float CustomChannelVuItem::fallToward(float level) const {
    constexpr float kFallPerTick = 0.25f;
    const float shown = getValue();
    // With 0.8 shown and a level of 0.4, the result is 0.75 * 0.8 + 0.25 * 0.4 = 0.7, and the next
    // tick gives 0.625. An equal or higher level is returned as it is.
    return shown > level ? (1 - kFallPerTick) * shown + kFallPerTick * level : level;
}

void CustomChannelVuLed::attached() {
    CustomChannelVuItem::attached();
    if (EngineVst* const engine = getEngine())
        setProvider(&engine->getOutputVuMeterProvider());
}

} // namespace Mvn
