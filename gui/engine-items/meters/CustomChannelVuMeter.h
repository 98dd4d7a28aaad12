// The script class "VuMeter". GUI thread only.
#pragma once

#include "gui/engine-items/meters/CustomChannelVuItem.h"
#include "platform/os/Clock.h"

namespace Mvn {

/// Shows the lit frame of its bitmap over the unlit one as far as the level reaches, and a line at the held peak.
class CustomChannelVuMeter : public CustomMvnItemWithStateWatch<CustomChannelVuItem> {
public:
    void init(const mvnjson::value& description, Fendrel::CustomPluginUI& ui) override;

    /// "plugin.input", "plugin.output", or the uid of a module that meters itself. It is looked up once the meter is
    /// attached, and a name that is not found becomes empty.
    void setProviderName(std::string name);
    const std::string& getProviderName() const { return providerName; }

    /// On the scale of the value, but not limited to 1.
    float getPeakHold() const { return peak; }
    void setPeakHold(float newPeak) override;
    void showLevel(float level) override;

    void setValue(float newValue) override;
    void attached() override;
    void draw(Kit::DrawContext& context) override;

    int peakHoldTimeMs = 1000;

protected:
    void reloadFromEngine() override { setProviderName(providerName); }
    void releaseEngineData() override { setProvider(nullptr); }

private:
    Fendrel::VuMeterProvider* findProvider() const;
    bool isVertical() const;
    /// The part of the view from its bottom or left edge up to a level.
    Kit::Rect getReach(float level) const;
    void drawPeak(Kit::DrawContext& context) const;

    std::string providerName;
    float peak = 0;
    /// When the running hold period began. A rising peak does not begin another.
    Fendrel::Instant peakTime = Fendrel::steadyNow();
    Kit::Color peakColor = Kit::kTransparent;
    const Kit::Bitmap* peakBitmap = nullptr;
};

void bindVuMeterScriptClass(mvnbind::Context& context);

} // namespace Mvn
