// The script classes "Modwheel" and "Pitchwheel". GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/items/CustomKnob.h"

namespace Mvn {

/// A knob that sends the user's moves to the engine as MIDI, and follows the engine without sending anything back.
class CustomWheel : public CustomMvnItem<Fendrel::CustomKnob> {
public:
    void setValueAndNotify(float newValue) override;

protected:
    void follow(mvnevents::Event<float>& changes, float currentValue);
    virtual void sendValue(PluginEvents& hub) const = 0;
};

class CustomModWheel : public CustomWheel {
protected:
    void subscribeTo(PluginEvents& hub) override;
    void sendValue(PluginEvents& hub) const override;
};

/// Springs back to its centre when it is let go.
class CustomPitchWheel : public CustomWheel {
public:
    CustomPitchWheel() { setValue(kCentre); }

    void endEdit() override;

protected:
    void subscribeTo(PluginEvents& hub) override;
    void sendValue(PluginEvents& hub) const override;

private:
    static constexpr float kCentre = 0.5f;
};

} // namespace Mvn
