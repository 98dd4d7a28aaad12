// What the level meter and the level LED share, and the script class "VuLed". GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/base/CustomPanelItemControl.h"
#include "gui/widgets/displays/ChannelVuMeterBase.h"
#include "gui/widgets/skinned/SkinnedWidgets.h"

namespace Mvn {

/// A filmstrip whose value follows one channel of a level provider: up at once, and down by a quarter of the way on
/// each tick.
class CustomChannelVuItem : public Fendrel::CustomPanelItemView<Fendrel::BitmapBox>,
                            public Fendrel::ChannelVuMeterBase {
public:
    CustomChannelVuItem() : CustomPanelItemView(Fendrel::CustomClassName, kUnlitAndLit) {}

    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override;
    const Kit::Bitmap* getBitmapFor(Fendrel::Variant variant) const override;
    void removed() override;

    float getMeterValue() const override { return getValue(); }
    void setMeterValue(float shown) override { setValue(shown); }
    void showLevel(float level) override { setMeterValue(fallToward(level)); }

protected:
    static constexpr int kUnlitAndLit = 2;

    virtual int readNumFrames() const { return kUnlitAndLit; }
    /// What to show on this tick.
    float fallToward(float level) const;
};

/// Fades from frame to frame with the level of the plug-in's output.
class CustomChannelVuLed : public CustomMvnItem<CustomChannelVuItem> {
public:
    void attached() override;

protected:
    int readNumFrames() const override { return getSkin().get("numFrames", kUnlitAndLit); }
    bool blendFrames() const override { return true; }
};

} // namespace Mvn
