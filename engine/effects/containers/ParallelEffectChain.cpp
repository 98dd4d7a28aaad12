// A chain's parameters and settings, and what it passes on to its modules.

#include "engine/effects/containers/ParallelEffectChain.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/effects/containers/ChainVoice.h"
#include "engine/effects/containers/ForwardToChildren.h"
#include "engine/script/Class.h"

namespace Mvn {

// These strings are the keys in stored settings and need not match the members:
// "dryWetDezipperTime" sets `dryWetSmoothingMs`.
void ParallelEffectChain::Options::describe(SettingsTable& table) {
    table.add("presetsFolder", presetsFolder);
    table.add("preserveDryWetStatus", preserveDryWetStatus);
    table.add("silentMutesOutput", silentMutesOutput);
    table.add("dryWetDezipperTime", dryWetSmoothingMs);
}

// The scratch space holds two stereo pairs, one for the voice's work and one for its sum, each a
// control period long.
ParallelEffectChain::ParallelEffectChain(const ModuleContext& context)
    : MvnEffect(context), scratch(2 * kNumChannels, context.instrument.getControlPeriod()) {
    // The entries have to follow the order of the parameter enumeration, and the choices of "Mode"
    // that of `ChainVoice::Routing`. With "Feedback2 Mix" at its default of 1, the second effect
    // is fed from the first one's last output, and "FX Mix" at 0.5 takes half of each.
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Mode", .text = choiceText({"Parallel", "Feedback (//)", "Feedback (==)", "Serial"})},
        {.name = "Feedback1", .bipolar = true},
        {.name = "Feedback1 Mix", .bipolar = true},
        {.name = "Feedback2", .bipolar = true},
        {.name = "Feedback2 Mix", .defaultValue = 1.0f, .bipolar = true},
        {.name = "FX Mix", .defaultValue = 0.5f, .bipolar = true},
        {.name = "Silent Out"},
    });
}

void ParallelEffectChain::bindScriptApi(mvnbind::Context& context) {
    mvnbind::Class<ParallelEffectChain>(context).base<MvnEffect>().method("getModuleByName",
                                                                          &ParallelEffectChain::getModuleByName);
}

std::unique_ptr<Fendrel::IVoiceManager> ParallelEffectChain::createVoiceManager() {
    return makeVoices<ChainVoice>(*this);
}

// The modules are started before the subscriptions are made. The hub's events are not filtered
// here: each goes to `moduleRebuilt` with the module concerned.
void ParallelEffectChain::start() {
    const auto edit = lockForEdit();
    MvnEffect::start();
    forwardToChildren(eachModule(), &MvnPlugin::start);

    PluginEvents& hub = getPluginEvents();
    subscribe(hub.effectStructureChanged, [this](MvnEffect* effect) { moduleRebuilt(*effect); });
    subscribe(hub.modulatorStructureChanged, [this](MvnModulator* modulator) { moduleRebuilt(*modulator); });
}

void ParallelEffectChain::stop() {
    const auto edit = lockForEdit();
    MvnEffect::stop();
    forwardToChildren(eachModule(), &MvnPlugin::stop);
}

void ParallelEffectChain::beforeDelete() {
    // The modules go while the chain itself is still intact, before the base begins its own
    // clean-up.
    deleteModules();
    MvnEffect::beforeDelete();
}

void ParallelEffectChain::setOwnerInstrument(InstrumentBase& instrument) {
    // The chain first, because the uids of its modules may follow its own.
    MvnEffect::setOwnerInstrument(instrument);
    forwardToChildren(eachModule(), &MvnPlugin::setOwnerInstrument, instrument);
}

void ParallelEffectChain::setOwnerLayer(LayerBase* layer) {
    MvnEffect::setOwnerLayer(layer);
    forwardToChildren(eachModule(), &MvnPlugin::setOwnerLayer, layer);
}

// Effects take the chain's level. Modulators may keep theirs in a per-voice chain, but are made
// global at any other level. Sorting comes after that, so that it goes by the new levels, and the
// chain's own level is set last.
void ParallelEffectChain::applyProcessingLevel(int level) {
    const auto edit = lockForEdit();
    effects.forEach([=](MvnPlugin& effect) { effect.applyProcessingLevel(level); });
    if (level != kPerVoiceLevel)
        modulators.forEach([](MvnPlugin& modulator) { modulator.applyProcessingLevel(kGlobalLevel); });
    sortModulators();
    MvnEffect::applyProcessingLevel(level);
}

// Rebuilds the chain's own voices first, then those of the effects and modulators, all without
// starting global voices. The inner calls carry `notify` on, while the base call stays quiet so
// that the chain announces itself once, at the end.
void ParallelEffectChain::rebuildVoices(VoiceRebuild how) {
    const auto [notify, startGlobal] = how;
    const auto edit = lockForEdit();
    {
        // Marks the time in which modules may announce rebuilds that this call itself has caused.
        // The flag is restored at the end of the block, before the chain's own notification.
        const auto rebuilding = Fendrel::setForScope(isRebuilding, true);
        MvnEffect::rebuildVoices({.notify = false, .startGlobal = false});
        // The modulators come last, because they link to the voices of the effects.
        effects.forEach([=](MvnPlugin& effect) { effect.rebuildVoices({.notify = notify, .startGlobal = false}); });
        modulators.forEach(
            [=](MvnPlugin& modulator) { modulator.rebuildVoices({.notify = notify, .startGlobal = false}); });
    }

    // Runs whatever `startGlobal` says, and in a nested chain too, because the global modulators
    // have just been rebuilt. The full start below is left to a chain that has no parent.
    startGlobalModulators();
    if (startGlobal && !getParentModule())
        startGlobalVoice();
    if (notify)
        notifyStructureChanged();
}

void ParallelEffectChain::startGlobalModulators() {
    globalModulators.forEach([](MvnPlugin& modulator) { modulator.startGlobalVoice(); });
}

// Starts the modulators, then the effects, then the chain's own voice, so that what a voice
// depends on is already running. Per-voice effects are passed over, as they are not run by a
// global voice.
void ParallelEffectChain::startGlobalVoice() {
    const auto edit = lockForEdit();
    startGlobalModulators();
    effects.forEach([](MvnPlugin& effect) {
        if (!effect.isPerVoice())
            effect.startGlobalVoice();
    });
    MvnEffect::startGlobalVoice();
}

// In each pass the effects come before the modulators, and the chain itself comes last.
void ParallelEffectChain::afterStateRestored(int pass) {
    const auto edit = lockForEdit();
    effects.forEach([=](MvnPlugin& effect) { effect.afterStateRestored(pass); });
    modulators.forEach([=](MvnPlugin& modulator) { modulator.afterStateRestored(pass); });
    MvnEffect::afterStateRestored(pass);
}

void ParallelEffectChain::setSealed(bool shouldBeSealed) {
    MvnEffect::setSealed(shouldBeSealed);
    forwardToChildren(eachModule(), &MvnPlugin::setSealed, shouldBeSealed);
}

// Both groups of modulators tick before the effects, and the chain ticks after its modules.
void ParallelEffectChain::controlRateTick() {
    perVoiceModulators.controlRateTick();
    globalModulators.controlRateTick();
    effects.controlRateTick();
    MvnEffect::controlRateTick();
}

// The modules receive the message before the chain does. In the three calls below that silence
// notes or sound, the chain comes first.
void ParallelEffectChain::processMidiMessage(const std::uint8_t* midiData) {
    forwardToChildren(eachModule(), &MvnPlugin::processMidiMessage, midiData);
    MvnEffect::processMidiMessage(midiData);
}

void ParallelEffectChain::allNotesOff() {
    MvnEffect::allNotesOff();
    forwardToChildren(eachModule(), [](MvnPlugin& module) { module.allNotesOff(); }); // It has overloads.
}

void ParallelEffectChain::allSoundOff() {
    MvnEffect::allSoundOff();
    forwardToChildren(eachModule(), &MvnPlugin::allSoundOff);
}

void ParallelEffectChain::shutup(bool deferred) {
    MvnEffect::shutup(deferred);
    forwardToChildren(eachModule(), &MvnPlugin::shutup, deferred);
}

// One effect that wants the transport is enough, and an empty chain does not want it. Modulators
// are not asked.
bool ParallelEffectChain::wantsTransport() const {
    return std::ranges::any_of(effects.read(), &MvnEffect::wantsTransport);
}

// A single effect that asks for it decides for the whole chain, and without effects the answer is
// false.
bool ParallelEffectChain::shouldClearOnTransportStart() const {
    return std::ranges::any_of(effects.read(), &MvnEffect::shouldClearOnTransportStart);
}

// Asked separately from the start, so an effect may clear at one and ring on through the other.
bool ParallelEffectChain::shouldClearOnTransportStop() const {
    return std::ranges::any_of(effects.read(), &MvnEffect::shouldClearOnTransportStop);
}

} // namespace Mvn
