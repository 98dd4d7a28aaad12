#pragma once

// A voice that plays through voices of other modules: that of a layer, and those of the container effects. When its
// note starts it takes a sub-voice from each module of its racks and links their modulation. Audio thread, or under the
// edit lock.

#include "engine/modules/racks/Stacks.h"

#include <vector>

namespace Mvn {

/// The racks whose modules give a macro voice its sub-voices. Any of them may be missing.
struct SubVoiceRacks {
    const OscsStack* sources = nullptr;
    const EffectsStack* effects = nullptr;
    const ModulatorsStack* modulators = nullptr;
    /// These give no sub-voices, but their one running voice is linked to every note.
    const ModulatorsStack* globalModulators = nullptr;
};

/// All that does not depend on the base class of the voice.
class MacroVoiceBase {
public:
    virtual ~MacroVoiceBase() = default;

    /// Makes room for a sub-voice of every module, so that starting a note does not allocate.
    void reserveSubVoices();

protected:
    using VoiceList = std::vector<MvnVoice*>;

    explicit MacroVoiceBase(MvnVoice& wholeVoice) : self(wholeVoice) {}

    virtual SubVoiceRacks getRacks() const = 0;
    /// The voice of that module, if it is this voice or one that it keeps outside the three lists.
    virtual MvnVoice* findOwnVoice(std::uint64_t instanceNumber);

    virtual void startSubVoices();
    /// Effects get no note-off.
    virtual void noteOffSubVoices(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
    virtual void stopSubVoices();
    virtual void linkSubVoiceModulation();

    /// Null when the module has no voice to give.
    MvnVoice* startSubVoice(MvnPlugin& module);
    void releaseSubVoice(MvnVoice& voice);
    /// Drops a voice that has ended or is about to be destroyed.
    void removeSubVoice(const Fendrel::IVoice* voice);
    void dropDetachedSubVoice(Fendrel::IVoice& voice);
    /// At any depth.
    MvnVoice* findSubVoice(std::uint64_t instanceNumber) const;

    /// Modulators first, so that the others see their new values.
    template <typename Visit>
    void forEachSubVoice(Visit visit) const {
        for (const VoiceList* list : {&modulatorVoices, &sourceVoices, &effectVoices}) {
            for (MvnVoice* voice : *list)
                visit(*voice);
        }
    }

    VoiceList sourceVoices;
    /// In the order of the rack.
    VoiceList effectVoices;
    VoiceList modulatorVoices;

private:
    template <typename Rack>
    void startVoicesOf(const Rack* rack, VoiceList& voices);
    void linkSource(MvnVoice& modulatorVoice);
    void linkGlobalSources(const ModulatorsStack* rack);
    template <typename Visit>
    void forEachOtherUserOf(const Fendrel::IVoice& voice, Visit visit);

    MvnVoice& self;
};

/// Passes what happens to a voice on to its sub-voices. A subclass names its racks and renders.
template <typename Base = MvnVoice>
class MacroVoice : public Base, public MacroVoiceBase {
public:
    explicit MacroVoice(MvnPlugin& owningModule) : Base(owningModule), MacroVoiceBase(static_cast<Base&>(*this)) {}

    void prepare() override { reserveSubVoices(); }

    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        Base::noteOn(channel, note, velocity);
        startSubVoices();
    }

    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        Base::noteOff(channel, note, velocity);
        noteOffSubVoices(channel, note, velocity);
    }

    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override {
        Base::setNote(note, velocity, restored);
        forEachSubVoice([=](MvnVoice& voice) { voice.setNote(note, velocity, restored); });
    }

    void noteReleased(std::uint8_t velocity) override {
        Base::noteReleased(velocity);
        forEachSubVoice([=](MvnVoice& voice) { voice.noteReleased(velocity); });
    }

    void pitchBend(std::uint8_t channel, float value) override {
        for (MvnVoice* voice : sourceVoices)
            voice->pitchBend(channel, value);
    }

    void tuningChanged() override {
        for (MvnVoice* voice : sourceVoices)
            voice->tuningChanged();
    }

    void resetFade() override {
        forEachSubVoice([](MvnVoice& voice) { voice.resetFade(); });
        Base::resetFade();
    }

    void resetDsp() override {
        forEachSubVoice([](MvnVoice& voice) { voice.resetDsp(); });
        Base::resetDsp();
    }

    void processWhenBypassed(float** buffers, int offset, int count) override {
        for (MvnVoice* voice : effectVoices) {
            if (voice->getModule().processesWhenBypassed())
                voice->processWhenBypassed(buffers, offset, count);
        }
    }

    void applyInitialModulation() override {
        forEachSubVoice([](MvnVoice& voice) { voice.applyInitialModulation(); });
    }

    void applyModulation() override {
        Base::applyModulation();
        forEachSubVoice([](MvnVoice& voice) { voice.applyModulation(); });
    }

    void removeAllLinks() override {
        Base::removeAllLinks();
        forEachSubVoice([](MvnVoice& voice) { voice.removeAllLinks(); });
    }

    MvnVoice* findVoiceOfPlugin(std::uint64_t instanceNumber) override {
        MvnVoice* const own = findOwnVoice(instanceNumber);
        return own ? own : findSubVoice(instanceNumber);
    }

    void detachFromOwner() override {
        Base::detachFromOwner();
        stopSubVoices();
    }

    void subVoiceStopped(Fendrel::IVoice* voice) override {
        Base::subVoiceStopped(voice);
        removeSubVoice(voice);
    }

    void subVoiceDeleted(Fendrel::IVoice* voice) override {
        Base::subVoiceDeleted(voice);
        dropDetachedSubVoice(*voice);
    }
};

} // namespace Mvn
