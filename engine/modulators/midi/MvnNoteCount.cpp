/*
 * Offers the held keys as a share of the polyphony, two gates drawn from the same count, and a
 * pulse for a new note. The count is fetched anew for each read of those outputs. The pulse starts
 * as a flag that noteOn() sets on the module, and the voices copy it when they are processed or
 * ticked.
 */
#include "engine/modulators/midi/MvnNoteCount.h"

#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"

namespace Mvn {

/// `output` is the pulse.
class MvnNoteCount::Voice final : public VoiceOf<MvnNoteCount, ModulatorVoice> {
public:
    using VoiceOf::VoiceOf;

    void takePulse() { output = getModule().noteCameInPeriod ? 1.0f : 0.0f; }

    bool process(float**, float**, int, int) override {
        takePulse();
        return true;
    }

    float getOutputValue(int index) const override {
        const int held = getModule().getNumHeldNotes();
        switch (index) {
        case kTotal:
            // Three keys with a polyphony of 8 give 0.375. The lower limit of 1 prevents a
            // division by zero.
            return static_cast<float>(held) / static_cast<float>(std::max(getModule().getMaxPolyphony(), 1));
        case kOnOff:
            return held >= 1 ? 1.0f : 0.0f;
        case kLegato:
            return held >= 2 ? 1.0f : 0.0f;
        default:
            return output;
        }
    }
};

void MvnNoteCount::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    MvnModulator::noteOn(channel, note, velocity);
    noteCameInPeriod = true;
}

void MvnNoteCount::controlRateTick() {
    // The voices must copy the flag before it is cleared, or one that is ticked without being
    // processed would miss the note.
    forEachActiveVoice<Voice>([](Voice& voice) { voice.takePulse(); });
    noteCameInPeriod = false;
    MvnModulator::controlRateTick();
}

std::string MvnNoteCount::getDefaultOutputName(int output) const {
    constexpr const char* kNames[kNumOutputs] = {"Total", "On/Off", "Legato", "Pulse"};
    return output >= 0 && output < kNumOutputs ? kNames[output] : "";
}

std::unique_ptr<Fendrel::IVoiceManager> MvnNoteCount::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

int MvnNoteCount::getNumHeldNotes() const {
    const LayerBase* layer = getOwnerLayer();
    return layer ? layer->getNumHeldNotes() : getOwnerInstrument().performance.heldNoteCount.get();
}

} // namespace Mvn
