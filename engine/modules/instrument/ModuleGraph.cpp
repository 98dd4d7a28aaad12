/*
 * Owns the instrument's five racks and carries out the changes to them: adding, copying, detaching
 * and deleting modules. Each change happens under the edit lock or a removal, and the notice of a
 * changed module list goes out after that scope has closed. Besides the racks it keeps a list of
 * the effect buses, and sizes the pool of modulation links from the number that a load has
 * counted.
 */
#include "engine/modules/instrument/ModuleGraph.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/project/MvnProject.h"

namespace Mvn {
namespace {

constexpr std::int64_t kDefaultLinkPoolSize = 512;
/// Content cannot make the pool take more in advance. It still refills itself when it runs dry.
constexpr std::int64_t kMostPreparedLinks = 1 << 20;
/// Stolen notes keep their links while they fade.
constexpr std::int64_t kSpareVoices = 4;

/// These are in no rack, and last as long as the module that they belong to.
bool isPartOfAnotherModule(const MvnPlugin& module) {
    const std::string_view typeId = module.getPluginInfo().typeId;
    return typeId == "@StepAnimatorStepEntry" || (module.getOwnerLayer() && typeId == "@LayerGlobalOscParameters");
}

} // namespace

ModuleGraph::ModuleGraph(InstrumentBase& owner)
    : layers(owner), fxs(owner), mods(owner), midiPlayers(owner), utilities(owner),
      fxBusList(std::make_unique<std::vector<MvnPlugin*>>()), instrument(owner) {
    growLinkPoolTo(
        instrument.getProject().getDescriptionOrDefaults().getInt("modulationLinksPoolSize", kDefaultLinkPoolSize));
}

MvnPlugin* ModuleGraph::add(ModuleKind kind, const std::string& typeId, const std::string& uid) {
    switch (kind) {
    case ModuleKind::Effect:
        return addTo(fxs, typeId, uid, true);
    case ModuleKind::Modulator:
        return addTo(mods, typeId, uid, true);
    case ModuleKind::MidiPlayer:
        return addTo(midiPlayers, typeId, uid, false);
    case ModuleKind::Utility:
        return addTo(utilities, typeId, uid, false);
    // A layer ends up here too, as it has no case above. It is made through addLayer, and
    // duplicate therefore tells the two apart.
    default:
        return nullptr;
    }
}

template <typename Rack>
MvnPlugin* ModuleGraph::addTo(Rack& rack, const std::string& typeId, const std::string& uid, bool notifyStructure) {
    MvnPlugin* added = nullptr;
    {
        // The rack publishes the module before it has its voice.
        const EditLock::Edit edit(instrument.getEditLock());
        added = rack.addPlugin(typeId, uid);
        if (!added)
            return nullptr;
        added->applyProcessingLevel(kGlobalLevel);
        added->setOwnerLayer(nullptr);
        added->setOwnerInstrument(instrument);
        added->rebuildVoices({.notify = notifyStructure, .startGlobal = true});
    }
    // Outside the block on purpose, so that the listeners run when this function no longer holds
    // the lock.
    instrument.notifyModuleListChanged(false);
    return added;
}

MvnLayer* ModuleGraph::addLayer(const std::string& uid) {
    const EditLock::Edit edit(instrument.getEditLock());
    // The other way round from addTo: the layer has its voices before the rack lists it. The
    // pointer gives up ownership only after addPlugin has returned. Nobody is notified here, so
    // the caller has to do it, as duplicate does.
    Fendrel::PluginPtr<MvnLayer> layer = layers.createPlugin({}, uid);
    layer->rebuildVoices({.notify = false, .startGlobal = false});
    layers.addPlugin(layer.get());
    return layer.release();
}

MvnPlugin* ModuleGraph::duplicate(MvnPlugin& original) {
    const MvnPluginInfo& type = original.getPluginInfo();
    MvnPlugin* const copy =
        dynamic_cast<MvnLayer*>(&original) ? addLayer({}) : add(type.kind, std::string(type.typeId), {});
    if (!copy)
        return nullptr;

    mvnjson::value state(mvnjson::Kind::Object);
    original.getState(state);
    // The state still carries the uids of the original, so they are dealt with before it is
    // applied. Otherwise two modules could answer to one uid.
    copy->updateUids(state, {});
    {
        const EditLock::Edit edit(instrument.getEditLock());
        copy->setProgramState(state, false);
        growLinkPool();
    }
    if (original.isSealed())
        copy->setSealed(false);
    instrument.notifyModuleListChanged(true);
    return copy;
}

// A copy of the uid, since the caller's may belong to the module that goes.
void ModuleGraph::removeModuleByUid(std::string uid) { // NOLINT(performance-unnecessary-value-param)
    PluginEvents& hub = instrument.getPluginEvents();
    MvnPlugin* const module = instrument.findModule(uid);
    // The event fires for an unknown uid as well, so a listener can get one that it has never
    // seen.
    if (!module)
        return hub.moduleRemoved.fire(uid);
    if (isPartOfAnotherModule(*module))
        return;

    {
        const InstrumentBase::Removal removal(instrument);
        // The editor hears of it below, when the module can no longer be found and audio runs again.
        const mvnevents::ScopedDisable quiet(hub.moduleListChanged);
        // The order matters: the module is cut off from its events first, then its parent, its
        // layer and the listeners are told, and only then is it deleted, so none of them is handed
        // a module that is gone. The test against the module itself keeps a layer from being told
        // of its own removal.
        module->unsubscribeAll();
        if (MvnPlugin* parent = module->getParentModule())
            parent->pluginDeleted(*module);
        if (LayerBase* layer = module->getOwnerLayer(); layer && layer != module)
            layer->pluginDeleted(*module);
        hub.moduleRemoved.fire(uid);
        module->deletePlugin();
    }
    instrument.notifyModuleListChanged(false);
}

void ModuleGraph::detachModule(const std::string& uid) {
    {
        const EditLock::Edit edit(instrument.getEditLock());
        MvnPlugin* const detached = detachFromRacks(uid);
        if (!detached)
            return;
        detached->shutup(false);
    }
    instrument.notifyModuleListChanged(false);
}

MvnPlugin* ModuleGraph::detachFromRacks(const std::string& uid) {
    // Layers need more than leaving the rack. The solo must not go on pointing at this one, and
    // the recount comes after the detaching so that it no longer counts.
    if (MvnLayer* layer = layers.detachPlugin(uid)) {
        layers.forget(*layer);
        layers.recountSolos();
        layer->clearModules(true);
        return layer;
    }
    if (MvnPlugin* effect = fxs.detachPlugin(uid))
        return effect;
    if (MvnPlugin* modulator = mods.detachPlugin(uid))
        return modulator;
    if (MvnPlugin* player = midiPlayers.detachPlugin(uid))
        return player;
    return utilities.detachPlugin(uid);
}

void ModuleGraph::deleteAll() {
    const EditLock::Edit edit(instrument.getEditLock());
    utilities.removeAll(true);
    mods.removeAll(true);
    layers.removeAll(true);
    fxs.removeAll(true);
    midiPlayers.removeAll(true);
    layers.recountSolos();
}

bool ModuleGraph::isListedBus(const MvnPlugin& module) const {
    return std::ranges::count(*fxBusList.get(), &module) != 0;
}

void ModuleGraph::registerPlugin(MvnPlugin& module) {
    if (module.getPluginInfo().has(ModuleFlag::FxBus) && !isListedBus(module)) {
        // The flag drops before the bus is listed, and in unregisterPlugin it is set only after
        // the list has shrunk. Code that skips the list when the flag is set thus never misses a
        // listed bus; at worst it walks an empty list.
        noFxBuses = false;
        fxBusList.update([&](auto& buses) { buses.push_back(&module); });
    }
}

void ModuleGraph::unregisterPlugin(MvnPlugin& module) {
    layers.forget(module);
    if (isListedBus(module)) {
        fxBusList.update([&](auto& buses) { std::erase(buses, &module); });
        noFxBuses = fxBusList.get()->empty();
    }
}

void ModuleGraph::setLoading(bool loading) {
    // The layers are not among these racks, so loading does not hold back their ticks by this
    // flag.
    for (std::atomic<bool>* noTick : {&utilities.noTick, &midiPlayers.noTick, &mods.noTick, &fxs.noTick})
        *noTick = loading;
}

void ModuleGraph::growLinkPool() {
    const std::int64_t polyphony = instrument.getProject().getOptions().maxPolyphony;
    // With a polyphony of 16 and 10 counted links this asks for (16 + 4) * 10 = 200. A negative
    // polyphony counts as 0 and leaves the 4 spare voices. The counter is emptied as it is read,
    // so the same links are not counted again next time.
    const std::int64_t numVoices = std::clamp<std::int64_t>(polyphony, 0, kMostPreparedLinks) + kSpareVoices;
    growLinkPoolTo(numVoices * std::exchange(instrument.linkCounter, 0));
}

void ModuleGraph::growLinkPoolTo(std::int64_t numLinks) {
    Fendrel::ModulationLinkPool& pool = instrument.getLinkPool();
    const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(numLinks, 0, kMostPreparedLinks));
    // The pool only grows here. With 512 links created, a wish for 2000 adds 1488 and one for 200
    // adds none; without the test the unsigned difference would wrap round.
    if (wanted > pool.getNumCreated())
        pool.grow(wanted - pool.getNumCreated());
}

} // namespace Mvn
