/*
 * Collects the voices that modules give for one note into three lists, links modulators to them,
 * and lets them go when the note is over. Starting fills the lists first, because linking finds
 * its targets through them, and applies modulation last. A module without a new voice may lend its
 * running one, which then sits in the lists of several notes while its owner pointer names one of
 * them. The lists hold plain pointers, so a voice that ends or is destroyed must be taken out of
 * them.
 */
#include "engine/modules/layers/MacroVoice.h"

#include "engine/modules/core/LayerBase.h"

#include <algorithm>

namespace Mvn {
namespace {

template <typename Rack>
std::size_t sizeOf(const Rack* rack) {
    return rack ? static_cast<std::size_t>(rack->size()) : 0;
}

MvnVoice* newestVoiceOf(const MvnPlugin& module) {
    const auto voices = module.readVoiceManager();
    return voices ? static_cast<MvnVoice*>(voices->getNewestVoice()) : nullptr;
}

} // namespace

void MacroVoiceBase::reserveSubVoices() {
    const SubVoiceRacks racks = getRacks();
    sourceVoices.reserve(sizeOf(racks.sources));
    effectVoices.reserve(sizeOf(racks.effects));
    modulatorVoices.reserve(sizeOf(racks.modulators));
}

void MacroVoiceBase::startSubVoices() {
    const SubVoiceRacks racks = getRacks();
    startVoicesOf(racks.modulators, modulatorVoices);
    startVoicesOf(racks.sources, sourceVoices);
    startVoicesOf(racks.effects, effectVoices);

    linkSubVoiceModulation();
    forEachSubVoice([](MvnVoice& voice) { voice.applyModulation(); });
    forEachSubVoice([](MvnVoice& voice) { voice.applyInitialModulation(); });
}

template <typename Rack>
void MacroVoiceBase::startVoicesOf(const Rack* rack, VoiceList& voices) {
    // Only forgets pointers from an earlier start; handing voices back is the work of
    // stopSubVoices.
    voices.clear();
    if (!rack)
        return;
    for (MvnPlugin* module : rack->read()) {
        // A container's voice may last for ever, so it needs the voices of its bypassed modules too.
        if (module->isBypassed() && !module->getParentModule())
            continue;
        if (MvnVoice* voice = startSubVoice(*module))
            voices.push_back(voice);
    }
}

MvnVoice* MacroVoiceBase::startSubVoice(MvnPlugin& module) {
    if (Fendrel::IVoice* started = module.startVoice(self.getNote(), self.getVelocity(), self.getChannel(), &self))
        return static_cast<MvnVoice*>(started);

    const ModuleKind kind = module.getPluginInfo().kind;
    const bool canBeShared = !module.isPerVoice() && (kind == ModuleKind::Effect || kind == ModuleKind::Modulator);
    MvnVoice* const running = canBeShared ? newestVoiceOf(module) : nullptr;
    // A new voice got its owner through startVoice. A borrowed one is taken over here from the
    // note that had it, which still keeps it in its list.
    if (running) {
        running->setOwner(&self);
        self.subVoiceStarted(running);
    }
    return running;
}

/// The one voice of a global module can serve several notes, of which only the latest is its owner.
template <typename Visit>
void MacroVoiceBase::forEachOtherUserOf(const Fendrel::IVoice& voice, Visit visit) {
    // Voices from larger pools are not shared, so the walk is skipped. Source lists are not
    // searched below, as startSubVoice lends only effect and modulator voices.
    if (!self.getManager() || !voice.getManager() || voice.getManager()->getPoolSize() != 1)
        return;
    for (const auto& sibling : self.getManager()->getAllVoices()) {
        auto& other = dynamic_cast<MacroVoiceBase&>(*sibling);
        if (&other != this &&
            (std::ranges::count(other.effectVoices, &voice) || std::ranges::count(other.modulatorVoices, &voice)))
            visit(other);
    }
}

void MacroVoiceBase::noteOffSubVoices(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    for (const VoiceList* list : {&sourceVoices, &modulatorVoices}) {
        for (MvnVoice* voice : *list)
            voice->noteOff(channel, note, velocity);
    }
}

void MacroVoiceBase::stopSubVoices() {
    forEachSubVoice([this](MvnVoice& voice) { releaseSubVoice(voice); });
    sourceVoices.clear();
    effectVoices.clear();
    modulatorVoices.clear();
}

void MacroVoiceBase::releaseSubVoice(MvnVoice& voice) {
    // Cleared first, so that the test below tells whether an heir was found. If notes A and B
    // share the voice and B lets go, A becomes owner and the voice runs on; with no other user it
    // returns to its pool.
    voice.setOwner(nullptr);
    forEachOtherUserOf(voice, [&](MacroVoiceBase& heir) { voice.setOwner(&heir.self); });
    if (!voice.getOwner())
        voice.returnToPool();
}

void MacroVoiceBase::removeSubVoice(const Fendrel::IVoice* voice) {
    for (VoiceList* list : {&modulatorVoices, &sourceVoices, &effectVoices})
        std::erase(*list, voice);
}

void MacroVoiceBase::dropDetachedSubVoice(Fendrel::IVoice& voice) {
    removeSubVoice(&voice);
    // Uses subVoiceStopped because subVoiceDeleted would start this same walk again from each
    // sibling.
    forEachOtherUserOf(voice, [&](MacroVoiceBase& other) { other.self.subVoiceStopped(&voice); });
}

MvnVoice* MacroVoiceBase::findOwnVoice(std::uint64_t instanceNumber) {
    // The qualified call is needed: MacroVoice overrides findVoiceOfPlugin and calls this method
    // from it, so a virtual call would recurse without end.
    return self.MvnVoice::findVoiceOfPlugin(instanceNumber);
}

MvnVoice* MacroVoiceBase::findSubVoice(std::uint64_t instanceNumber) const {
    MvnVoice* found = nullptr;
    forEachSubVoice([&](MvnVoice& voice) {
        // The walk cannot be cut short, so this test keeps the first match.
        if (!found)
            found = voice.findVoiceOfPlugin(instanceNumber);
    });
    return found;
}

void MacroVoiceBase::linkSubVoiceModulation() {
    for (MvnVoice* voice : modulatorVoices)
        linkSource(*voice);

    const MvnPlugin& module = self.getModule();
    linkGlobalSources(getRacks().globalModulators);
    if (const LayerBase* layer = module.getOwnerLayer())
        linkGlobalSources(layer->getGlobalModulators());
    linkGlobalSources(module.getOwnerInstrument().getGlobalModulators());
}

void MacroVoiceBase::linkGlobalSources(const ModulatorsStack* rack) {
    if (!rack)
        return;
    for (const MvnModulator* modulator : rack->read()) {
        // A global modulator with no running voice is passed over, and the note gets no link from
        // it.
        if (MvnVoice* voice = newestVoiceOf(*modulator))
            linkSource(*voice);
    }
}

void MacroVoiceBase::linkSource(MvnVoice& modulatorVoice) {
    static_cast<ModulatorVoice&>(modulatorVoice).linkToVoices([this](std::uint64_t instanceNumber) {
        return self.findVoiceOfPlugin(instanceNumber);
    });
}

} // namespace Mvn
