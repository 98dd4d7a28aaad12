// The life of the engine object, and its programs.
#include "engine/host/engine-object/EngineVst.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/text/Crypt.h"
#include "engine/host/engine-object/HostParameters.h"
#include "engine/host/engine-object/KeyboardStateMidiProcessor.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/modules/registry/PluginFactory.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/ProjectScripts.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/script/Context.h"
#include "platform/os/Files.h"
#include "platform/os/Messages.h"
#include "platform/os/Paths.h"
#include "platform/vst2/VendorCodes.h"

namespace Mvn {
namespace {

/// The host that asks for the content folder offers room for a path of the classic length.
constexpr std::size_t kPathBufferSize = 260;

// Backslashes become slashes first, because on a system where '\' is an ordinary character the
// stem would otherwise keep the folders. "Bass\Deep.preset" turns into "Bass/Deep.preset" and
// gives "Deep". Only the last extension goes: "Pad.v2.preset" gives "Pad.v2".
std::string programNameOf(std::string presetName) {
    std::ranges::replace(presetName, '\\', '/');
    return Fendrel::toUtf8(Fendrel::toPath(presetName).stem());
}

} // namespace

std::string builtInContentFolder() {
    return Fendrel::contentRoot() + "/veltrane/TARVO";
}

// The hub is made as a PluginEvents, and the static_cast in getPluginEvents() depends on that.
EngineVst::EngineVst(audioMasterCallback host, const Fendrel::PluginDescription& pluginDescription,
                     const Fendrel::ParametersDescription& parametersDescription, const ProductParts& productParts)
    : VstPlugin(host, makeHub<PluginEvents>, pluginDescription, parametersDescription, nullptr),
      HostProgressNotifier(getLocalEvents()), parts(productParts) {
    // A description without a name leaves a bare object: no module types, no subscriptions, no
    // timer. open() makes the same test, so such an engine never gets a project either.
    if (pluginDescription.getName().empty())
        return;
    // The types must be in the factory before open(), where the script context declares their
    // classes and the instrument loads its first preset.
    if (parts.registerModuleTypes != nullptr)
        parts.registerModuleTypes(PluginFactory::instance());
    subscribeToHub();

    // Catches up on the GUI thread with what other threads have left behind, also while the host
    // sends no blocks and beforeBlock() is not called. It already runs before open(), so both
    // methods must cope with an engine that has no instrument and no parameters.
    catchUpCall = getMainTimer().scheduleCall(Fendrel::MainTimer::kEveryTick, [this] {
        applyDeferredWrites();
        deliverNotifications();
        return true;
    });
}

EngineVst::~EngineVst() {
    // Views and scripts point into the instrument, and the instrument's last events still find the rest whole.
    setEditor(nullptr);
    EngineVst::destroyScriptContext();
    // Cleared before the instrument goes, so that a handler reached during its destruction gets
    // null from getInstrument() and not a half-destroyed object.
    setInternalPlugin(nullptr);
    // The reset is explicit because members are destroyed in reverse order of declaration:
    // hubSubscriptions and ownedParameters would otherwise be gone before the instrument.
    ownedInstrument.reset();
}

/// Nothing serves `randomizeRequest`: it could only move parameters that declare properties to the host, and none does.
void EngineVst::subscribeToHub() {
    // The handlers capture `this`; `hubSubscriptions` holds them as a member of the engine. Two of
    // the requests bring their answer back through the reference they are fired with:
    // `projectRequest` fills in the pointer, and `evaluateScriptRequest` replaces the code by its
    // result.
    PluginEvents& hub = getPluginEvents();
    auto& held = hubSubscriptions;
    held.subscribe(hub.loadQuickSlotPresetRequest,
                   [this](const std::string& slot) { loadPresetFile(slot, nullptr, true); });
    held.subscribe(hub.loadExpansionPresetRequest, [this](const MvnExpansion* expansion, const std::string& name) {
        loadPresetFile(name, expansion, false);
    });
    held.subscribe(hub.padLearned, [this](const std::string& uid) {
        if (mvnbind::Context* const scripts = getContext())
            scripts->callScriptEvent(this, "whenPadLearned", {uid});
    });
    held.subscribe(hub.projectRequest, [this](MvnProject*& answer) { answer = project.get(); });
    held.subscribe(hub.evaluateScriptRequest, [this](std::string& code) { code = evaluate(code); });
    held.subscribe(hub.presetChanged, [this] { onPresetChanged(); });
    held.subscribe(hub.modulesWillBeDeleted, [this] { ++openDeletions; });
    // With a spare instrument the pairs can nest: the count goes 0, 1, 2, 1, 0, and
    // areModulesBeingDeleted() turns false only at the last step. The lower bound keeps an end
    // without a beginning from making the count negative, which would hide the next deletion.
    held.subscribe(hub.modulesWereDeleted, [this] { openDeletions = std::max(openDeletions - 1, 0); });
}

MvnInstrument* EngineVst::getInstrument() const {
    // The cast holds as long as setInternalPlugin() is given nothing but the instrument or null.
    return static_cast<MvnInstrument*>(getInternalPlugin());
}

MvnPlugin* EngineVst::findModule(const std::string& name) const {
    const MvnInstrument* const instrument = getInstrument();
    return instrument != nullptr ? instrument->findModule(name) : nullptr;
}

Fendrel::MidiKeyboardState* EngineVst::getKeyboardState() {
    // A second cast down, to the type that makeStartedInstrument() really creates; getInstrument()
    // names only its base.
    auto* const instrument = static_cast<Instrument*>(getInstrument());
    return instrument != nullptr ? &instrument->getKeyboardState() : nullptr;
}

void EngineVst::open() {
    // The project doubles as the mark of an engine that has been opened, so a repeated call
    // changes nothing.
    if (project || getPluginDescription()->getName().empty())
        return;
    try {
        adoptHostFormat();
        loadProject(getProjectPath());
        setApplicationName(getPluginDescription()->getName());
        createInstrument();
    } catch (const std::exception& error) {
        // The exception ends here and does not reach the host. The engine lives on without a
        // current instrument, and the methods that ask getInstrument() then do nothing or answer
        // with an empty value.
        setInternalPlugin(nullptr);
        destroyScriptContext();
        Fendrel::showMessage("Morvane Engine", error.what());
    }
}

void EngineVst::loadProject(const std::string& path) {
    project = std::make_unique<MvnProject>(&getPluginEvents(), &checkPanelVersions);
    project->loadProject(path);
    setGains(getPluginDescription()->getInputLevelScaling(), getPluginDescription()->getOutputLevelScaling());

    // Has to come after the project is set, since createScriptContext() makes no context without
    // one, and before the definition is initialised, which takes the context.
    createScriptContext();
    project->getParametersDefinition().init(getContext());
    definition = &project->getParametersDefinition();
    // These scripts run while getInstrument() is still null, so what they do through the
    // instrument has no effect yet.
    for (int index = 0; index < project->getNumExpansions(); ++index)
        runAllScriptsInFolder(*this, project->getExpansion(index)->getFileSystem(), "scripts/", 0);

    // Built completely before the pointer is published: a host thread that reads `hostParameters`
    // sees either null or a finished object.
    ownedParameters = std::make_unique<HostParameters>(*definition);
    hostParameters = ownedParameters.get();
}

// Serves both the lasting instrument and the spare one of a partial preset load, so it neither
// makes the instrument primary nor presents it to the shell. The project must be loaded, as it is
// dereferenced here.
Fendrel::PluginPtr<EngineVst::Instrument> EngineVst::makeStartedInstrument() const {
    Fendrel::PluginPtr<Instrument> instrument(
        new Instrument(*project, GlobalCrypt::getInstance().getItem(GlobalCrypt::kInstrumentUid)));
    instrument->start();
    return instrument;
}

void EngineVst::createInstrument() {
    // No other thread changes the format, or saves the instrument, before it has its first preset.
    const ProgramLoad load(*this);
    ownedInstrument = makeStartedInstrument();
    // The instrument's edits and the engine share one mutex, so an edit and a thread that holds
    // `engineMutex` keep each other out.
    ownedInstrument->getEditLock().setEditorMutex(engineMutex);
    ownedInstrument->makePrimary(true);
    ownedInstrument->loadConfiguration();
    // Presented before its first preset, so that handlers which run during the load find it with
    // getInstrument().
    setInternalPlugin(ownedInstrument.get());
    ownedInstrument->loadInitialPreset();
}

void EngineVst::close() {
    // Stopped first, so that no tick delivers notifications while scripts and instrument are shut
    // down. The instrument is only stopped here; the destructor releases it.
    catchUpCall.cancel();
    destroyScriptContext();
    if (ownedInstrument) {
        ownedInstrument->makePrimary(false);
        ownedInstrument->stop();
    }
}

bool EngineVst::editorOpen(void* window) {
    if (isVst2AaxHost())
        getGlobalEventsQueue().flush();

    const std::scoped_lock lock(engineMutex);
    // Pending state goes first: the default program is meant only for an instrument that still has
    // no state after that. The lock is held until the shell has opened the editor.
    applyPendingState();
    if (const MvnInstrument* const instrument = getInstrument(); instrument != nullptr && !instrument->isStateLoaded())
        loadDefaultProgram();
    return VstPlugin::editorOpen(window);
}

std::intptr_t EngineVst::vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) {
    // Index, value and buffer must all fit; any other call belongs to the shell.
    if (index != kDeviceHostRequest || value != kContentFolderQuery || ptr == nullptr)
        return VstPlugin::vendorSpecific(index, value, ptr, opt);
    copyVstText(static_cast<char*>(ptr), getContentPath({}), kPathBufferSize);
    return kDeviceHostReply;
}

bool EngineVst::loadProgram(const std::string& state) {
    // Scripts hear of the old program's changes before the new state arrives. Writes still
    // deferred after the load are applied at once and do not wait for the next block or tick.
    deliverNotifications();
    const bool loaded = VstPlugin::loadProgram(state);
    applyDeferredWrites();
    return loaded;
}

bool EngineVst::loadDefaultProgram() {
    if (MvnInstrument* const instrument = getInstrument())
        instrument->loadInitialPreset();
    return true;
}

void EngineVst::loadPresetFile(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration) {
    PluginEvents& hub = getPluginEvents();
    // The history is cleared even when there is no instrument to load into.
    hub.undoManager.clear();
    MvnInstrument* const instrument = getInstrument();
    if (instrument == nullptr)
        return;

    // What came before this load must not land after it.
    applyPendingState();
    deliverNotifications();
    {
        // Lives until the end of the block, so the deferred writes below are applied only when the
        // load is over.
        const ProgramLoad load(*this);
        hub.beforePresetLoad.fire();
        {
            // Mutes `presetChanged` while the instrument loads. Its scope ends before the event is
            // fired below, otherwise that would be muted too.
            const mvnevents::ScopedDisable announcedOnceAtTheEnd(hub.presetChanged);
            if (!preservedModules.empty())
                return loadPreservedModules(name, expansion, fromConfiguration);
            // A preset that cannot be read leaves the sound as it was, and still names the program.
            instrument->loadInstrumentState(name, expansion, fromConfiguration);
            instrument->setProgramName(programNameOf(name));
        }
        hub.presetChanged.fire();
    }
    applyDeferredWrites();
    updateDisplay();
}

void EngineVst::loadPreservedModules(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration) {
    // The donor loads the whole preset, and only the listed modules are copied from it. If it
    // cannot load, nothing is copied. It is destroyed at the end of the `if`, and getInstrument()
    // names the lasting instrument throughout.
    if (const auto donor = makeStartedInstrument(); donor->loadInstrumentState(name, expansion, fromConfiguration))
        ownedInstrument->copyModuleStatesFrom(preservedModules, *donor);
}

void EngineVst::onPresetChanged() {
    requestDisplayUpdate();
    MvnInstrument* const instrument = getInstrument();
    if (instrument == nullptr)
        return;

    const EditLock::Edit edit(instrument->getEditLock());
    // The values are refreshed before the scripts are called, so that a script which reads a
    // parameter in "whenPresetChanged" gets that of the new preset.
    ownedParameters->refreshAll(*instrument);
    if (mvnbind::Context* const scripts = getContext())
        scripts->callScriptEvent(this, "whenPresetChanged");
}

} // namespace Mvn
