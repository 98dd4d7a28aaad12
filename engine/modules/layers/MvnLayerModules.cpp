// The modules of a layer: how they come and go, and which rack they run in.

#include "engine/modules/layers/MvnLayer.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modules/layers/LayerVoice.h"

#include <optional>

namespace Mvn {

// Keeps the modules of a layer in racks and moves them between those racks as they are added,
// copied, deleted or given another level. The racks effects and modulators hold every module of
// their kind and decide its lifetime, while the racks for each processing level list the same
// pointers again and are emptied or refilled without deleting. Each change runs under lockForEdit,
// updates the full rack first, then the level racks, and ends by bringing the voices and the CPU
// cost up to date. The main envelope is a plain pointer into these modules, so it is cleared
// whenever its module goes.
std::vector<MvnPlugin*> MvnLayer::listModules() const {
    std::vector<MvnPlugin*> modules;
    forEachModule([&](MvnPlugin& module) { modules.push_back(&module); });
    if (globalOscParameters)
        modules.push_back(globalOscParameters.get());
    return modules;
}

MvnPlugin* MvnLayer::getModuleByName(const std::string& name) const {
    return findByInstanceName(name, oscillators, earlyEffects, lateEffects, perVoiceEffects, perVoiceModulators,
                              globalModulators, midiPlayers);
}

/// A module that has the uid already gives up its place.
template <typename Rack>
MvnPlugin* MvnLayer::addToRack(Rack& rack, const std::string& typeId, const std::string& uid) {
    // Stays empty unless a module is about to be replaced. It is declared before the edit lock, so
    // it ends after the lock is released and covers the whole replacement.
    std::optional<InstrumentBase::Removal> removal;
    if (rack.indexOf(uid) >= 0)
        removal.emplace(getOwnerInstrument());
    const auto edit = lockForEdit();

    // These must not list an effect while it is deleted.
    for (EffectsStack* levelRack : {&perVoiceEffects, &earlyEffects, &lateEffects})
        levelRack->removeAll(false);
    // When the uid is taken, this deletes the old module and puts the new one at the same index,
    // so the order of the rack is kept.
    MvnPlugin* const added = rack.addPlugin(typeId, uid);
    // Runs before the null check, because the level racks were emptied above and must be filled
    // again even when the type is unknown and nothing was added.
    redistributeEffects();
    if (!added)
        return nullptr;

    // The new module has the uid of the one it replaced, so this tells listeners about the old
    // module. It has to come before the new one is set up and announced.
    if (removal)
        getPluginEvents().pluginDeleted.fire(added->getUid());
    added->setOwnerLayer(this);
    added->rebuildVoices({.notify = true, .startGlobal = true});
    return added;
}

MvnPlugin* MvnLayer::addOscillator(const std::string& typeId, const std::string& uid) {
    return addToRack(oscillators, typeId, uid);
}

MvnPlugin* MvnLayer::addEffect(const std::string& typeId, const std::string& uid) {
    return addToRack(effects, typeId, uid);
}

MvnPlugin* MvnLayer::addMidiPlayer(const std::string& typeId, const std::string& uid) {
    return addToRack(midiPlayers, typeId, uid);
}

// Unlike addToRack, this makes the modulator before taking the lock and always appends it. The
// rack takes over the released pointer, and redistributeModulators sets its owner layer.
MvnPlugin* MvnLayer::addModulator(const std::string& typeId, const std::string& uid) {
    MvnModulator* const added = modulators.createPlugin(typeId, uid).release();
    if (!added)
        return nullptr;

    const auto edit = lockForEdit();
    modulators.addPlugin(added);
    redistributeModulators();
    added->rebuildVoices({.notify = true, .startGlobal = true});
    // Only takes effect when the layer has no main envelope yet, so the first envelope added
    // becomes the main one and later ones leave it alone.
    if (added->isEnvelope())
        offerMainEnvelope(*added);
    return added;
}

// Returns null, with the racks left as they are, when no copy could be made. The copy is sorted
// into the level racks before its voices are rebuilt and its restore is finished.
MvnPlugin* MvnLayer::duplicateChild(MvnPlugin& child) {
    const auto edit = lockForEdit();
    MvnPlugin* const copy = addCopyOf(child);
    if (!copy)
        return nullptr;

    if (child.isSealed())
        copy->setSealed(false);
    // The copy now has the original's processing level.
    redistributeEffects();
    redistributeModulators();
    copy->rebuildVoices({.notify = true, .startGlobal = true});
    copy->afterStateRestored(1);
    return copy;
}

// Takes the module out of the racks without deleting it. The child must still be alive here, since
// its uid is read for the search.
void MvnLayer::pluginDeleted(MvnPlugin& child) {
    const auto edit = lockForEdit();
    if (&child == mainEnvelope) {
        // The voices drop the envelope before the layer does, all under one edit, so that none of
        // them keeps a pointer to a module that is going.
        forEachVoice<LayerVoice>([](LayerVoice& voice) { voice.forgetMainEnvelope(); });
        mainEnvelope = nullptr;
    }

    const std::string& uid = child.getUid();
    // A hit in the full rack tells the kind of the module, and only then are its level racks
    // searched. The chain of || stops at the first rack that held it, as a module is in one level
    // rack at most.
    if (effects.detachPlugin(uid))
        perVoiceEffects.detachPlugin(uid) || earlyEffects.detachPlugin(uid) || lateEffects.detachPlugin(uid);
    else if (modulators.detachPlugin(uid))
        perVoiceModulators.detachPlugin(uid) || globalModulators.detachPlugin(uid);
    else if (!midiPlayers.detachPlugin(uid))
        oscillators.detachPlugin(uid);
    updateCpuCost();
}

// Deletes every module of the layer. With notify set, a removal request is sent for each uid
// afterwards.
void MvnLayer::clearModules(bool notify) {
    const auto edit = lockForEdit();
    // The uids are copied now because the modules they belong to no longer exist when the events
    // are fired.
    std::vector<std::string> uids;
    for (const MvnPlugin* module : listModules())
        uids.push_back(module->getUid());

    // Voices stop and the level racks are emptied before anything is deleted, so that no voice
    // still plays a deleted module and no rack still lists one.
    stopAllVoicesNow();
    mainEnvelope = nullptr;
    for (EffectsStack* levelRack : {&perVoiceEffects, &earlyEffects, &lateEffects})
        levelRack->removeAll(false);
    perVoiceModulators.removeAll(false);
    globalModulators.removeAll(false);

    // These racks hold the modules for good, so here they are really deleted. The level racks
    // above only let go of the pointers.
    modulators.removeAll(true);
    oscillators.removeAll(true);
    effects.removeAll(true);
    midiPlayers.removeAll(true);
    globalOscParameters.reset();
    updateCpuCost();

    if (notify) {
        for (const std::string& uid : uids)
            getPluginEvents().removeModuleRequest.fire(uid);
    }
}

// Fills the level racks afresh from the full rack, keeping its order. Call it after an effect is
// added or its level changes. It takes the edit lock again under callers that already hold it, so
// the lock must allow nesting.
void MvnLayer::redistributeEffects() {
    const auto edit = lockForEdit();
    for (MvnEffect* effect : effects.copyList())
        effect->setOwnerLayer(this);
    perVoiceEffects.selectFrom(effects, [](const MvnPlugin& each) { return each.isPerVoice(); });
    earlyEffects.selectFrom(effects, [](const MvnPlugin& each) { return each.getProcessingLevel() == kGlobalLevel; });
    lateEffects.selectFrom(effects, [](const MvnPlugin& each) { return each.getProcessingLevel() > kGlobalLevel; });
    modulesChanged();
}

void MvnLayer::redistributeModulators() {
    const auto edit = lockForEdit();
    for (MvnModulator* modulator : modulators.copyList())
        modulator->setOwnerLayer(this);
    perVoiceModulators.selectFrom(modulators, [](const MvnPlugin& each) { return each.isPerVoice(); });
    globalModulators.selectFrom(modulators, [](const MvnPlugin& each) { return !each.isPerVoice(); });
    modulesChanged();
}

// Has to follow any change to what the level racks list, since both the sub-voices and the cost
// depend on it.
void MvnLayer::modulesChanged() {
    forEachVoice<LayerVoice>([](LayerVoice& voice) { voice.reserveSubVoices(); });
    updateCpuCost();
}

void MvnLayer::setMainEnvelope(MvnModulator* envelope) {
    {
        // The lock covers only the assignment and is released before the event fires. A caller
        // that holds its own edit, such as addModulator, still holds it while the handlers run.
        const auto edit = lockForEdit();
        mainEnvelope = envelope;
    }
    getPluginEvents().mainEnvelopeChanged.fire(this, envelope);
}

void MvnLayer::offerMainEnvelope(MvnModulator& envelope) {
    // One inside a container is not the layer's to keep: nobody would say when it goes.
    if (!mainEnvelope && !envelope.getParentModule())
        setMainEnvelope(&envelope);
}

// Replaces the module for the global oscillator parameters, deleting the old one. The pitch ranges
// and the level are set before the state is read, and a state that is not an object leaves the
// defaults.
void MvnLayer::createGlobalOscParameters(const mvnjson::value& state) {
    globalOscParameters.reset(new LayerGlobalOscParameters(*this));
    LayerGlobalOscParameters& module = *globalOscParameters;
    module.setOwnerLayer(this);
    module.setPitchRanges(layerSettings.globalTransposeRange, layerSettings.globalPitchShiftRange);
    module.applyProcessingLevel(kPerVoiceLevel);
    if (isStarted())
        module.start();
    if (state.isObject())
        module.setState(state);
    module.setOwnerLayer(this);
    module.setParentModule(this);
}

void MvnLayer::updateCpuCost() {
    // Global cost is summed over all modules, whatever their level.
    globalCpuCost = 0.0f;
    for (const MvnPlugin* module : listModules())
        globalCpuCost += module->getGlobalCpuCost();

    // Per-voice cost counts only the racks that run in each voice. Early and late effects and
    // global modulators are left out, because their cost does not grow with the number of voices.
    perVoiceCpuCost = 0.0f;
    const auto addCost = [this](const MvnPlugin& module) { perVoiceCpuCost += module.getCpuCost(); };
    midiPlayers.forEach(addCost);
    oscillators.forEach(addCost);
    perVoiceEffects.forEach(addCost);
    perVoiceModulators.forEach(addCost);
}

// Assumes that all voices are playing. With a polyphony of 8, a per-voice cost of 0.5 and a global
// cost of 1.5, the result is 8 * 0.5 + 1.5 = 5.5.
float MvnLayer::getTotalCpuCost() const {
    return static_cast<float>(layerSettings.polyphony) * perVoiceCpuCost + globalCpuCost;
}

} // namespace Mvn
