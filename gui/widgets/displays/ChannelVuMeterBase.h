// Feeds a meter view with the level of one channel of a provider. GUI thread only.
#pragma once

#include "gui/widgets/displays/VuMetersUpdater.h"

namespace Fendrel {

class VuMeterProvider;

class ChannelVuMeterBase : public VuMetersUpdater::Client {
public:
    explicit ChannelVuMeterBase(int shownChannel = 0) : channel(shownChannel) {}
    ~ChannelVuMeterBase() override;

    /// Borrowed, and kept measuring until it is replaced. May be null. Sets the meter to 0.
    void setProvider(VuMeterProvider* newProvider);
    VuMeterProvider* getProvider() const { return provider; }
    /// The linear level of the last reading.
    float getLastLevel() const { return lastLevel; }

    void update() override;

    virtual float getMeterValue() const = 0;
    virtual void setMeterValue(float value) = 0;
    /// A new reading, to which the view applies its own fall-off and peak hold.
    virtual void showLevel(float level) = 0;
    virtual void setPeakHold(float /*value*/) {}

    /// A channel that the provider lacks shows 0.
    int channel = 0;
    /// Skins may set it, but it has no effect on the level.
    float scaling = 1;

private:
    VuMeterProvider* provider = nullptr;
    float lastLevel = 0;
};

} // namespace Fendrel
