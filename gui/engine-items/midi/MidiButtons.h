// The script classes "MidiInputLed" and "MidiLearnButton". GUI thread only.
#pragma once

#include "gui/engine-items/CustomMvnItem.h"
#include "gui/panels/items/CustomButton.h"

namespace Mvn {

/// Shows its last frame while the host delivers MIDI.
class CustomMidiInputLed : public CustomMvnItem<Fendrel::CustomButton> {
public:
    CustomMidiInputLed() { setMouseEnabled(false); }

protected:
    void subscribeTo(PluginEvents& hub) override;
};

/// A button that also tells its script when a note filter has learned a note. Starting to learn is up to the script.
class CustomMidiLearnButton : public CustomMvnItem<Fendrel::CustomButton> {
protected:
    void subscribeTo(PluginEvents& hub) override;
};

} // namespace Mvn
