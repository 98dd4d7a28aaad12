/*
 * Hands the calls of host, scripts and editor to the parts that do the work, and itself keeps
 * little more than the note counts, the transpose and its role as primary. Blocks and ticks go to
 * the renderer, MIDI bytes to the MIDI input, edits to the module graph, and states and presets to
 * a part each. Parameter values go through `onParameterChanged`, which scales them for the output
 * stage. Starting, stopping and resizing hold the edit lock for the whole walk over the modules,
 * while notices from other threads are left with the renderer.
 */
#include "engine/modules/instrument/MvnInstrument.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/base/text/Numbers.h"
#include "engine/modules/instrument/HubRequests.h"
#include "engine/modules/instrument/InstrumentPresets.h"
#include "engine/modules/instrument/InstrumentRenderer.h"
#include "engine/modules/instrument/InstrumentState.h"
#include "engine/modules/instrument/MidiInput.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/project/MvnProject.h"
#include "engine/project/parameters/ParametersDefinition.h"

namespace Mvn {
namespace {

using Notice = InstrumentRenderer::Notice;

// The defaults describe an index without a parameter, so an empty entry in the table below is
// enough to fill a gap.
struct OwnParameter {
    const char* name = "Unused";
    float defaultValue = 0.0f;
};

// Indexed by the enum in the header, so the order must match it. `kWet` is 6, hence the three
// empty entries at 3 to 5, which keep the later index in place.
constexpr OwnParameter kParameters[MvnInstrument::kNumParameters] = {
    {"Level", 0.5f}, {"Pan", 0.5f}, {"Transpose", 0.5f}, {}, {}, {}, {"Wet", 1.0f},
};

bool isOwnParameter(int index) {
    return index >= 0 && index < MvnInstrument::kNumParameters;
}

// The 25 choices, 0 to 24, are shifted down by 12: choice 0 is -12 semitones, choice 12 is none
// and choice 24 is +12.
int transposeSemitones(float value) {
    constexpr int kRange = 12;
    return Fendrel::Dsp::choiceIndex(value, 2 * kRange + 1) - kRange;
}

// Gains under 0.001, which is -60 dB, read as silence, and so a gain of 0 never reaches the
// logarithm. A gain of 0.5 reads "-6.0 dB".
std::string levelText(float gain) {
    constexpr float kInaudible = 0.001f;
    return gain < kInaudible ? "-oo" : Fendrel::formatFixed(Fendrel::Dsp::linearToDb(gain), 1) + " dB";
}

/// Clearing every delay line is long work, which the audio thread is spared when the GUI thread asks for it.
void deliverSoon(Notice notice, InstrumentRenderer& renderer, EditLock& lock) {
    // Off the GUI thread the notice is only posted, without taking the edit lock, so the caller
    // does not wait for an edit to end.
    if (!Fendrel::isUiThread())
        return renderer.post(notice);
    const EditLock::Edit edit(lock);
    renderer.deliver(notice);
}

} // namespace

// Members are built in the order the header declares them, whatever the order here. The graph has
// to stay declared before the MIDI input, and both before the renderer, because each is handed
// references to the earlier ones.
MvnInstrument::MvnInstrument(MvnProject& loadedProject, std::string uid)
    : InstrumentBase(loadedProject), InternalPlugin(getPluginEvents(), getPluginRegistry(), std::move(uid)),
      graph(std::make_unique<ModuleGraph>(*this)), midiInput(std::make_unique<MidiInput>(*this, *graph)),
      renderer(std::make_unique<InstrumentRenderer>(*this, *graph, *midiInput)),
      presets(std::make_unique<InstrumentPresets>(*this)),
      instrumentState(std::make_unique<InstrumentState>(*this, *renderer)) {}

// The hub's requests end first, so none can arrive while the modules go. The modules are deleted
// here in the body, while the other members still exist for a module that calls back, for instance
// to unregister.
MvnInstrument::~MvnInstrument() {
    requests.reset();
    graph->deleteAll();
}

std::string MvnInstrument::getDisplayName() const {
    return std::string(getPluginInfo(kTypeId).displayName);
}

// Life.

void MvnInstrument::start() {
    const EditLock::Edit edit(getEditLock());
    presets->currentPresetExpansion = getProject().getExpansion(0);
    InternalPlugin::start();
    // Marks every parameter as changed, since the output stage and the transpose get their values
    // only through `onParameterChanged`.
    for (int index = 0; index < kNumParameters; ++index)
        markParameterDirty(index);
    renderer->start();
    graph->forEachModule([](MvnPlugin& module) { module.start(); });
}

// A second call, or one before `start`, does nothing. The instrument itself stops before its
// modules do.
void MvnInstrument::stop() {
    if (!isStarted())
        return;
    const EditLock::Edit edit(getEditLock());
    InternalPlugin::stop();
    graph->forEachModuleModulatorsFirst([](MvnPlugin& module) { module.stop(); });
}

void MvnInstrument::beforeDelete() {
    // Not `shutup`: the keys are the plug-in's, and this may be a second instrument beside the one that plays them.
    graph->deleteAll();
}

void MvnInstrument::setSampleRate(float sampleRate) {
    // Stores the new rate and compares the old one in a single step. The stored rate begins at 0,
    // so the first real rate always goes through, and a repeat of 44100 after 44100 returns here.
    if (std::exchange(sampleRateOfModules, sampleRate) == sampleRate)
        return;
    const EditLock::Edit edit(getEditLock());
    renderer->outputStage.setSampleRate(sampleRate);
    // Walks the registry and not the racks, so modules nested inside others are reached as well.
    for (InternalPlugin* module : getPluginRegistry().getValues()) {
        if (module != this)
            module->setSampleRate(sampleRate);
    }
}

void MvnInstrument::setBlockSize(int frames) {
    const EditLock::Edit edit(getEditLock());
    for (InternalPlugin* module : getPluginRegistry().getValues()) {
        // The instrument is in the registry too. Without this test it would call itself here
        // without end, as nothing in this method stops a repeated size.
        if (module != this)
            module->setBlockSize(frames);
    }
}

void MvnInstrument::makePrimary(bool shouldBePrimary) {
    // The old requests go before new ones are made, so two sets never serve the hub at once, even
    // when a primary instrument is made primary again.
    requests.reset();
    if (shouldBePrimary) {
        requests = std::make_unique<HubRequests>(*this);
        primary = true;
        // Fired after the flag is set, so listeners that ask `isPrimary` already get true.
        getPluginEvents().primaryInstrumentChanged.fire(this);
    } else {
        const EditLock::Edit edit(getEditLock());
        // The fade has to run before `primary` is cleared. From then on `isReady` looks only at
        // the fade, and in the other order another thread could find the instrument ready before
        // it had begun to fade. At 48000 Hz the fade lasts 48000 samples.
        renderer->outputStage.startFade(getSampleRate());
        primary = false;
    }
}

bool MvnInstrument::isReady() const {
    return primary ? renderer->layerMixer.noLayerWasTicked() : !renderer->outputStage.isFadeRunning();
}

void MvnInstrument::shutup() {
    const EditLock::Edit edit(getEditLock());
    graph->forEachModuleModulatorsFirst([](MvnPlugin& module) { module.shutup(false); });
    // The shell may have no keyboard state, and then there are no keys to lift.
    if (Fendrel::MidiKeyboardState* keyboard = getShell()->getKeyboardState())
        keyboard->releaseAllKeys();
}

void MvnInstrument::clear(bool notify) {
    {
        // Lives until the end of this inner block, so the removal is over and the racks are empty
        // before anyone is notified.
        const Removal removal(*this);
        shutup();
        graph->deleteAll();
    }
    if (notify)
        notifyModuleListChanged(false);
}

void MvnInstrument::allNotesOff() {
    // Sets the held note count to 0 at once, through the overload with three arguments, which
    // ignores their values. The modules hear of it by the notice that follows.
    allNotesOff(0, Fendrel::Midi::kAllNotesOff, 0);
    deliverSoon(Notice::AllNotesOff, *renderer, getEditLock());
}

void MvnInstrument::allSoundOff() {
    deliverSoon(Notice::AllSoundOff, *renderer, getEditLock());
}

void MvnInstrument::transportStarted() {
    // Posted from whatever thread it comes, the GUI thread included, unlike the two notices above.
    renderer->post(Notice::TransportStart);
}

void MvnInstrument::transportStopped() {
    renderer->post(Notice::TransportStop);
}

// Audio thread.

void MvnInstrument::process(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) {
    // The outputs arrive cleared, so adding to them gives the same result as replacing them.
    processAdding(events, inputs, outputs, numSamples);
}

void MvnInstrument::processAdding(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) {
    renderer->renderBlock(events, inputs, outputs, numSamples);
}

bool MvnInstrument::processBlock(float** inputs, float** outputs, int offset, int count) {
    return processBlockAdding(inputs, outputs, offset, count);
}

bool MvnInstrument::processBlockAdding(float** inputs, float** outputs, int offset, int count) {
    renderer->renderPiece(inputs, outputs, offset, count);
    return true;
}

void MvnInstrument::controlRateTick() {
    renderer->controlRateTick();
}

void MvnInstrument::processMidiMessage(const std::uint8_t* midiData) {
    midiInput->receive(midiData);
}

void MvnInstrument::noteOn(std::uint8_t, std::uint8_t, std::uint8_t) {
    // The held count rises and falls with the keys, while `noteOnCount` only ever grows here.
    performance.heldNoteCount = performance.heldNoteCount + 1;
    performance.noteOnCount = performance.noteOnCount + 1;
}

void MvnInstrument::noteOff(std::uint8_t, std::uint8_t, std::uint8_t) {
    // Held at 0 because note-offs can still come after all notes off has reset the count: with two
    // keys down, the reset gives 0 and their two releases would otherwise leave -2.
    performance.heldNoteCount = std::max(performance.heldNoteCount - 1, 0);
}

void MvnInstrument::allNotesOff(std::uint8_t, std::uint8_t, std::uint8_t) {
    performance.heldNoteCount = 0;
}

const ModulatorsStack* MvnInstrument::getGlobalModulators() const {
    return &graph->mods;
}

void MvnInstrument::layerSoloChanged(LayerBase& layer, bool soloed) {
    // The cast is not checked at run time, so the layer must really be an `MvnLayer`.
    graph->layers.soloChanged(static_cast<MvnLayer&>(layer), soloed);
}

void MvnInstrument::fadeOutExclusiveZone(LayerBase& layer) {
    graph->layers.fadeOutExclusiveZone(static_cast<MvnLayer&>(layer));
}

// Parameters.

std::string MvnInstrument::getParameterName(int index) const {
    if (!isOwnParameter(index))
        return {};
    // A synth shows the wet parameter under the name of the unused ones. Its index and its default
    // of 1 stay as they are.
    return index == kWet && renderer->isSynth() ? OwnParameter{}.name : kParameters[index].name;
}

float MvnInstrument::getParameterDefaultValue(int index) const {
    return isOwnParameter(index) ? kParameters[index].defaultValue : 0.0f;
}

std::string MvnInstrument::getParameterDisplay(int index, float value) const {
    value = Fendrel::Dsp::clampUnit(value);
    switch (index) {
    case kLevel:
        // The same product that `onParameterChanged` sends to the output stage, so the text shows
        // the gain that is applied. A value of 0.5 with an output gain of 2 reads "0.0 dB".
        return levelText(value * getProject().getOptions().instrumentOutputGain);
    case kPan:
        return Fendrel::formatPanValue(value);
    case kTranspose:
        return std::to_string(transposeSemitones(value));
    default:
        return InternalPlugin::getParameterDisplay(index, value);
    }
}

void MvnInstrument::onParameterChanged(int index, float value) {
    // Comes before the switch because most cases return from inside it. The unused indices get the
    // refresh and nothing more.
    requestRefresh();
    value = Fendrel::Dsp::clampUnit(value);
    switch (index) {
    case kLevel:
        return renderer->outputStage.setVolume(value * getProject().getOptions().instrumentOutputGain);
    case kPan:
        return renderer->outputStage.setPan(value);
    case kWet:
        return renderer->outputStage.setWet(value);
    case kTranspose:
        // Kept in whole semitones, so a knob that moves within one choice leaves the pitch alone.
        performance.transpose = static_cast<float>(transposeSemitones(value));
    }
}

std::string MvnInstrument::getHostParameterName(int index) const {
    return index < 0 ? std::string() : getProject().getParametersDefinition().getDisplayName(*this, index);
}

// Modules.

MvnPlugin* MvnInstrument::addEffect(const std::string& typeId, const std::string& uid) {
    return graph->add(ModuleKind::Effect, typeId, uid);
}

MvnPlugin* MvnInstrument::addModulator(const std::string& typeId, const std::string& uid) {
    return graph->add(ModuleKind::Modulator, typeId, uid);
}

MvnPlugin* MvnInstrument::addMidiPlayer(const std::string& typeId, const std::string& uid) {
    return graph->add(ModuleKind::MidiPlayer, typeId, uid);
}

MvnPlugin* MvnInstrument::addUtility(const std::string& typeId, const std::string& uid) {
    return graph->add(ModuleKind::Utility, typeId, uid);
}

MvnLayer* MvnInstrument::addLayer(const std::string& uid) {
    return graph->addLayer(uid);
}

MvnPlugin* MvnInstrument::duplicateModule(MvnPlugin& module) {
    return graph->duplicate(module);
}

void MvnInstrument::removeModule(const std::string& uid) {
    getPluginEvents().removeModuleRequest.fire(uid);
}

Fendrel::InternalPlugin* MvnInstrument::findModuleByPath(const std::string& path) const {
    return getUidRegistry().find(path);
}

const Fendrel::ModulationLinksModel* MvnInstrument::findModulatorByPath(const std::string& path) const {
    // An unknown uid and a module of another kind both end as null, since a `dynamic_cast` of null
    // gives null.
    auto* const modulator = findModuleAs<MvnModulator>(path);
    return modulator ? &modulator->getLinks() : nullptr;
}

void MvnInstrument::registerPlugin(MvnPlugin& module) {
    graph->registerPlugin(module);
}

void MvnInstrument::unregisterPlugin(MvnPlugin& module) {
    // The parameter definitions know the module by its address, so they must let go of it before
    // it is deleted.
    getProject().getParametersDefinition().forgetModule(&module);
    graph->unregisterPlugin(module);
}

void MvnInstrument::notifyModuleListChanged(bool forceAsync) {
    PluginEvents& hub = getPluginEvents();
    // The event carries `this` and may fire later, so it is posted together with `lifetime`, which
    // ends with the instrument.
    hub.getGlobalEventsQueue().postEvent(lifetime, hub.moduleListChanged, this, forceAsync);
}

// State and presets.

void MvnInstrument::getState(mvnjson::value& out) {
    instrumentState->write(out);
}

bool MvnInstrument::setState(const mvnjson::value& state) {
    return instrumentState->read(state);
}

void MvnInstrument::getFullState(mvnjson::value& out, bool parametersOnly) const {
    using enum InstrumentState::Form;
    instrumentState->writeMembers(out, parametersOnly ? ParametersOnly : Full);
}

bool MvnInstrument::isStateLoaded() const {
    return instrumentState->isLoaded();
}

void MvnInstrument::loadInitialPreset() {
    presets->loadInitialPreset();
}

bool MvnInstrument::loadInstrumentState(const std::string& name, const MvnExpansion* expansion,
                                        bool fromConfiguration) {
    return presets->loadInstrumentState(name, expansion, fromConfiguration);
}

bool MvnInstrument::copyModuleStatesFrom(const std::vector<std::string>& uids, const MvnInstrument& other) {
    presets->copyModuleStatesFrom(uids, other);
    return true;
}

void MvnInstrument::saveUserPreset() {
    presets->saveUserPreset();
}

} // namespace Mvn
