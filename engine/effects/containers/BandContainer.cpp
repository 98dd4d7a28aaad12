/*
 * Keeps one chain of effects for each entry of a band table and passes on to them the calls that
 * reach the container. The rack owns the chains and is what forwarded calls and voices go through,
 * while the vector finds the same chains by band index, so a change to the vector has to be
 * followed by `publishChains`. An heir's voice fills the shared band buffers, calls `runBand` for
 * a band and mixes the result. Restoring a state or replacing a chain ends in a voice rebuild from
 * the outermost module, except for a full state.
 */
#include "engine/effects/containers/BandContainer.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/effects/containers/ForwardToChildren.h"

namespace Mvn {
namespace {

std::string chainNameOf(const BandInfo& band) {
    return std::string(band.name) + " Processor";
}

} // namespace

// The band table is declared before the buffers and so is set first, which lets its size give the
// channel count: four bands need 4 * 2 = 8 channels. The chains are published once, after the last
// is made.
BandContainer::BandContainer(const ModuleContext& context, std::span<const BandInfo> bandTable)
    : MvnEffect(context), bands(bandTable),
      bandBuffers(kNumChannels * static_cast<int>(bands.size()), context.instrument.getControlPeriod()) {
    for (const BandInfo& band : bands)
        chains.push_back(makeChain(band));
    publishChains();
}

// Gives a chain that nothing owns until `publishChains` hands it to the rack. The parent is set
// here because a chain with a parent leaves the start of global voices to the outermost module,
// and because `start` knows its own chains by it.
ParallelEffectChain* BandContainer::makeChain(const BandInfo& band) {
    auto* const chain = new ParallelEffectChain(
        {getOwnerInstrument(), Mvn::getPluginInfo("@ParallelChain"), getUid() + band.uidSuffix});
    chain->setParentModule(this);
    chain->setInstanceName(chainNameOf(band));
    return chain;
}

void BandContainer::publishChains() {
    rack.replaceModules({chains.begin(), chains.end()}, false);
}

// Finds the band by the chain's address, so a child that is not a current chain changes nothing.
// The position gives the table entry: the second chain is replaced by one made from `bands[1]`,
// with the same name and uid suffix.
void BandContainer::pluginDeleted(MvnPlugin& child) {
    const auto edit = lockForEdit();
    const auto place = std::ranges::find(chains, &child);
    if (place == chains.end())
        return;

    ParallelEffectChain* const chain = makeChain(bands[static_cast<std::size_t>(place - chains.begin())]);
    *place = chain;
    publishChains();
    // The newcomer missed what the container was told earlier, so it is started and given the
    // level, layer and instrument before voices are built for it.
    chain->start();
    chain->applyProcessingLevel(getProcessingLevel());
    chain->setOwnerLayer(getOwnerLayer());
    chain->setOwnerInstrument(getOwnerInstrument());
    child.shutup(false);
    getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
}

void BandContainer::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnEffect::getProgramState(out, fromFullState);
    for (std::size_t band = 0; band < chains.size(); ++band) {
        mvnjson::value state(mvnjson::Kind::Object);
        chains[band]->getState(state);
        out[bands[band].stateKey] = std::move(state);
    }
}

bool BandContainer::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;

    // Nothing has been touched when a state that is not an object is refused above. Both guards
    // live until the function returns, so they cover the follow-up steps as well.
    const InstrumentBase::Removal removal(getOwnerInstrument());
    const RestoreScope restoring(*this);
    if (fromFullState)
        return readProgram(state, true);

    // The uids are changed in a copy, because the caller's state is const. A full state has
    // returned above with its uids as they were.
    mvnjson::value copy = state;
    updateUids(copy, {});
    const bool accepted = readProgram(copy, false);
    // The program may come from a container at another level.
    applyProcessingLevel(getProcessingLevel());
    // Pass 0 runs before the voices are rebuilt and pass 1 after, even if part of the program was
    // refused.
    afterStateRestored(0);
    getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
    afterStateRestored(1);
    return accepted;
}

bool BandContainer::readProgram(const mvnjson::value& state, bool fromFullState) {
    // All go before any comes, since a module may want a uid that one in another band has.
    for (ParallelEffectChain* chain : chains)
        chain->deleteModules();

    bool accepted = true;
    for (std::size_t band = 0; band < chains.size(); ++band) {
        ParallelEffectChain& chain = *chains[band];
        // Carries the chain's own uid and name, so that a band without a stored object loses its
        // modules but keeps its identity.
        const mvnjson::value empty = mvnjson::object{
            {"uid", chain.getUid()}, {"instanceName", chainNameOf(bands[band])}, {"parameters", mvnjson::array{}}};
        const mvnjson::value& stored = state.get(bands[band].stateKey);
        // The call stands before `accepted`, since the other order would skip the remaining bands
        // once one had failed. The return below is arranged likewise.
        accepted = chain.setState(stored.isObject() ? stored : empty) && accepted;
        chain.setOwnerLayer(getOwnerLayer());
        chain.setOwnerInstrument(getOwnerInstrument());
    }
    return MvnEffect::setProgramState(state, fromFullState) && accepted;
}

void BandContainer::start() {
    const auto edit = lockForEdit();
    MvnEffect::start();
    rack.startAll();

    // A chain that has made itself new voices would otherwise never be heard again.
    subscribe(getPluginEvents().effectStructureChanged, [this](MvnEffect* effect) {
        // Effects deeper inside a chain have another parent and are ignored. The flag stops a
        // rebuild from being requested by the chains that are just then being rebuilt.
        if (effect->getParentModule() == this && !isRebuilding)
            getOutermostModule().rebuildVoices({.notify = true, .startGlobal = true});
    });
}

void BandContainer::stop() {
    const auto edit = lockForEdit();
    MvnEffect::stop();
    rack.stopAll();
}

void BandContainer::beforeDelete() {
    const auto edit = lockForEdit();
    // The list is copied before the chains are cleared. With `chains` already empty, a
    // `pluginDeleted` for one of them finds no band and makes no replacement.
    const std::vector<MvnPlugin*> doomed(chains.begin(), chains.end());
    chains.clear();
    publishChains();
    deleteSubModules(getOwnerInstrument(), doomed);
    MvnEffect::beforeDelete();
}

void BandContainer::setOwnerInstrument(InstrumentBase& instrument) {
    MvnEffect::setOwnerInstrument(instrument);
    forwardToChildren(eachChain(), &MvnPlugin::setOwnerInstrument, instrument);
}

void BandContainer::setOwnerLayer(LayerBase* layer) {
    MvnEffect::setOwnerLayer(layer);
    forwardToChildren(eachChain(), &MvnPlugin::setOwnerLayer, layer);
}

void BandContainer::applyProcessingLevel(int level) {
    forwardToChildren(eachChain(), &MvnPlugin::applyProcessingLevel, level);
    MvnEffect::applyProcessingLevel(level);
}

// Rebuilds the container's own voices quietly, then those of the chains, which may notify but not
// start global voices. Only a container without a parent starts these, after everything below it
// has been rebuilt. Its own notification comes last, when the flag is down again.
void BandContainer::rebuildVoices(VoiceRebuild how) {
    const auto [notify, startGlobal] = how;
    const auto edit = lockForEdit();
    {
        const auto rebuilding = Fendrel::setForScope(isRebuilding, true);
        MvnEffect::rebuildVoices({.notify = false, .startGlobal = false});
        forwardToChildren(eachChain(), &MvnPlugin::rebuildVoices, VoiceRebuild{.notify = notify, .startGlobal = false});
    }
    if (startGlobal && !getParentModule())
        startGlobalVoice();
    if (notify)
        notifyStructureChanged();
}

void BandContainer::startGlobalVoice() {
    const auto edit = lockForEdit();
    MvnEffect::startGlobalVoice();
    forwardToChildren(eachChain(), &MvnPlugin::startGlobalVoice);
}

// The chains go first, so each pass is complete below before the base takes it.
void BandContainer::afterStateRestored(int pass) {
    const auto edit = lockForEdit();
    forwardToChildren(eachChain(), &MvnPlugin::afterStateRestored, pass);
    MvnEffect::afterStateRestored(pass);
}

void BandContainer::setSealed(bool shouldBeSealed) {
    MvnEffect::setSealed(shouldBeSealed);
    forwardToChildren(eachChain(), &MvnPlugin::setSealed, shouldBeSealed);
}

void BandContainer::controlRateTick() {
    rack.controlRateTick();
    MvnEffect::controlRateTick();
}

void BandContainer::processMidiMessage(const std::uint8_t* midiData) {
    forwardToChildren(eachChain(), &MvnPlugin::processMidiMessage, midiData);
    MvnEffect::processMidiMessage(midiData);
}

void BandContainer::shutup(bool deferred) {
    MvnEffect::shutup(deferred);
    forwardToChildren(eachChain(), &MvnPlugin::shutup, deferred);
}

void BandContainer::BandVoice::runBand(int band, int count, float** whileBypassed, int offset) {
    const MvnPlugin& chain = getModule().getChain(band);
    // Matched by module rather than by band index, so a chain that has no voice yet is skipped and
    // its band stays in the buffers as it was split.
    const auto voice = std::ranges::find(effectVoices, &chain, [](const MvnVoice* each) { return &each->getModule(); });
    if (voice == effectVoices.end())
        return;
    // A bypassed chain leaves the band buffers alone, so the band passes unchanged. Frames count
    // from 0 in the buffers, but from `offset` in what a bypassed chain listens to.
    if (!chain.isBypassed())
        (*voice)->process(getBandBuffers(band), getBandBuffers(band), 0, count);
    else if (chain.processesWhenBypassed())
        (*voice)->processWhenBypassed(whileBypassed, offset, count);
}

} // namespace Mvn
