#pragma once

// Tells how many keys are down in its layer, or else in the instrument, and gives a pulse for a new note.

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnNoteCount final : public MvnModulator {
public:
    enum Output : int { kTotal, kOnOff, kLegato, kPulse, kNumOutputs };

    using MvnModulator::MvnModulator;

    /// Although its descriptor does not say so.
    bool receivesMidi() const override { return true; }
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void controlRateTick() override;

    int getNumModulationOutputs() const override { return kNumOutputs; }
    std::string getDefaultOutputName(int output) const override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    int getNumHeldNotes() const;

    /// It lasts until the tick, however MIDI splits the period, because links read their sources only then.
    bool noteCameInPeriod = false;
};

} // namespace Mvn
