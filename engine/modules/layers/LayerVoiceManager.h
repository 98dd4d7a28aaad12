#pragma once

// Hands out the voices of a layer: it steals when they run short, and plays the mono modes when the polyphony is 1.
// Nothing allocates once it is built. Audio thread, or under the edit lock.

#include "engine/base/voices/VoiceManager.h"
#include "engine/modules/layers/LayerVoice.h"

#include <vector>

namespace Mvn {

class LayerVoiceManager final : public Fendrel::VoiceManager<LayerVoice> {
public:
    explicit LayerVoiceManager(MvnLayer& layer);
    ~LayerVoiceManager() override;

    int getMaxVoices() const override { return polyphony; }
    /// A count that the pool cannot give, or a negative one, stands for the whole pool.
    void setPolyphony(std::int64_t count);
    void setMonoMode(bool restoresHeldNotes, bool legato);

    Fendrel::IVoice* noteOn(std::uint8_t note, std::int8_t velocity, std::uint8_t channel,
                            Fendrel::IVoice* owner) override;
    void noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override;
    void releaseSustainedNotes(std::uint8_t channel) override;
    void allNotesOff(std::uint8_t channel) override;
    /// With `fade` the voices give way, and else they end at once.
    void allVoicesOff(bool fade) override;
    void notifyAllNotesOff() override;
    void freeVoice(Fendrel::IVoice* voice) override;

    void fadeOutAllVoices();

private:
    struct HeldNote {
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
    };

    bool isMono() const { return polyphony == 1; }
    void stealVoice(Fendrel::IVoice* newVoice) override;
    void legatoNoteOff(std::uint8_t note, std::uint8_t velocity);
    void restoreSuspendedVoice();
    void forgetHeldNote(std::uint8_t note);
    template <typename Predicate>
    void freeSuspendedVoicesIf(Predicate isDone);
    void freeSuspendedVoices(std::uint8_t note, std::uint8_t channel);
    void clearMonoState();

    int polyphony = 0;
    bool monoBehavior = true;
    bool trueLegato = false;
    /// The latest note in the mono modes.
    LayerVoice* monoVoice = nullptr;
    /// Voices that gave way to a newer note while their keys stayed down. They are neither active nor free.
    std::vector<LayerVoice*> suspendedVoices;
    /// The keys that are down in true legato, oldest first.
    std::vector<HeldNote> noteStack;
};

} // namespace Mvn
