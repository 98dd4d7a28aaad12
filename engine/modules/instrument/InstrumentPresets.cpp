/*
 * Moves the instrument's state between text and the places that keep it: an expansion's preset
 * files and the slots of the configuration. Loads meet in loadInstrumentState, which finds the
 * text, records where it came from and hands it to the instrument. A state can itself name another
 * preset, so a load may start inside a load, and a list of the paths in progress ends such a
 * chain. User presets and slots share takeStateText, while copying between two instruments goes
 * module by module without any text.
 */
#include "engine/modules/instrument/InstrumentPresets.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/base/shell/Configuration.h"
#include "engine/modules/instrument/ModuleGraph.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/Names.h"

namespace Mvn {
namespace {

constexpr const char* kPresetExtension = ".mvnp";
constexpr const char* kSlotStateSuffix = ".state";
constexpr std::size_t kLongestPresetChain = 32;
/// The value that tells the oscillators of a save.
constexpr unsigned kAboutToSave = 2;

/// Has the modulators link to the module's new voices, and its layer file it under its new level.
void announceNewVoices(MvnPlugin& module) {
    // An effect or a modulator is announced by its own event. A module of another kind fires
    // nothing here.
    if (auto* effect = dynamic_cast<MvnEffect*>(&module))
        module.getPluginEvents().effectStructureChanged.fire(effect);
    else if (auto* modulator = dynamic_cast<MvnModulator*>(&module))
        module.getPluginEvents().modulatorStructureChanged.fire(modulator);
}

} // namespace

std::string sanitizeFileName(std::string name) {
    // Characters are dropped and not replaced, so "Pad: Warm/Wide" becomes "Pad WarmWide", and two
    // different names can end up as the same one.
    std::erase_if(name, [](char each) { return std::string_view(R"(/\:*?"<>)").find(each) != std::string_view::npos; });
    return name;
}

InstrumentPresets::InstrumentPresets(MvnInstrument& owner) : instrument(owner) {}

void InstrumentPresets::loadInitialPreset() {
    const MvnProject& project = instrument.getProject();
    const MvnExpansion* const mainContent = project.getExpansion(0);
    if (!mainContent)
        return;
    // Both flags go back to their earlier values when this method returns, so they cover only what
    // happens during the calls below.
    const auto loading = Fendrel::setForScope(loadingInitialPreset, true);
    const auto ignoring = Fendrel::setForScope(instrument.ignoringSampleLoads,
                                               project.getOptions().ignoreSampleLoadsWhenLoadingTemplatePreset);

    // The product's own choice comes first, then the first preset of the main content. With
    // neither, nothing is requested, but the module list is still announced.
    std::string name = project.getDescriptionOrDefaults().getInitialPreset();
    if (name.empty() && !mainContent->getPresets().empty())
        name = mainContent->getPresets().front();
    if (!name.empty())
        instrument.getPluginEvents().loadExpansionPresetRequest.fire(mainContent, name);
    instrument.notifyModuleListChanged(false);
}

bool InstrumentPresets::loadInstrumentState(const std::string& name, const MvnExpansion* expansion,
                                            bool fromConfiguration) {
    std::string text;
    if (fromConfiguration) {
        text = readQuickSlot(name);
    } else {
        // Without an expansion the text stays empty and still goes to setState, whose result tells
        // the caller that nothing was loaded.
        text = expansion ? expansion->readFile(normalizeSeparators("presets/" + name)) : std::string();
        currentPresetFile = name;
    }
    currentPresetExpansion = expansion;
    return instrument.setState(text);
}

std::string InstrumentPresets::readQuickSlot(const std::string& slot) {
    const Fendrel::Configuration* configuration = instrument.getProject().getConfiguration();
    if (!configuration)
        return {};
    // This runs before the slot's state is applied, so the file is named after the program that is
    // current at that moment, not after the slot.
    currentPresetFile = sanitizeFileName(instrument.getProgramName()) + kPresetExtension;
    return configuration->getString(slot + kSlotStateSuffix);
}

bool InstrumentPresets::loadInternalPreset(const std::string& path) {
    std::string name = path;
    const MvnExpansion* const expansion = instrument.getProject().findExpansionForPath(name);
    // If A names B and B names A, the list holds A and B when A is asked for again, and that load
    // is refused. The length limit also stops a long chain without repeats: with 32 loads in
    // progress, the next fails.
    const bool goesInCircles =
        pathsBeingLoaded.size() >= kLongestPresetChain || std::ranges::count(pathsBeingLoaded, path) != 0;
    if (!expansion || hasParentComponent(name) || goesInCircles)
        return false;

    pathsBeingLoaded.push_back(path);
    // The path leaves the list on every way out, or a later load of the same preset would look
    // like a circle.
    const Fendrel::ScopeExit loaded([this] { pathsBeingLoaded.pop_back(); });
    return loadInstrumentState(name, expansion, false);
}

void InstrumentPresets::copyModuleStatesFrom(const std::vector<std::string>& uids, const MvnInstrument& other) {
    // A module that reads a state replaces those inside it, so every step looks its module up anew.
    const auto forEachCopy = [&](auto visit) {
        // A uid that is missing in either instrument is skipped without stopping the rest.
        for (const std::string& uid : uids) {
            MvnPlugin* const copy = instrument.findModule(uid);
            if (MvnPlugin* const original = other.findModule(uid); copy && original)
                visit(*copy, *original);
        }
    };

    const InstrumentBase::Removal removal(instrument);
    forEachCopy([](MvnPlugin& copy, MvnPlugin& original) {
        mvnjson::value state(mvnjson::Kind::Object);
        original.getState(state);
        copy.setState(state);
    });
    // The order matters: for modules A and B, both states are set, then the link pool grows, then
    // both get stage 0 with their announcement, and only then does either get stage 1.
    instrument.getGraph().growLinkPool();
    forEachCopy([](MvnPlugin& copy, MvnPlugin&) {
        copy.afterStateRestored(0);
        announceNewVoices(copy);
    });
    forEachCopy([](MvnPlugin& copy, MvnPlugin&) { copy.afterStateRestored(1); });
}

std::string InstrumentPresets::takeStateText() {
    // The layers have to hear of the save before the state is read, so that what they do about it
    // is in the text.
    instrument.getGraph().layers.propagateValue(kAboutToSave);
    return instrument.getStateAsString(instrument.getProject().getDescriptionOrDefaults().useCompression());
}

void InstrumentPresets::saveUserPreset() {
    const std::string text = takeStateText();
    const std::string name = sanitizeFileName(instrument.getProgramName());
    // The name is recorded even when there is no user content to save into.
    currentPresetFile = name + kPresetExtension;
    if (MvnExpansion* userContent = instrument.getProject().getUserExpansion())
        userContent->savePreset(name, text, false);
}

void InstrumentPresets::saveParamsState() {
    const MvnProject& project = instrument.getProject();
    // The main content is the target only when there is no user file system. If there is one but
    // no user expansion, nothing is saved.
    MvnExpansion* const target = project.getUserFileSystem() ? project.getUserExpansion() : project.getExpansion(0);
    if (!target)
        return;
    mvnjson::value state(mvnjson::Kind::Object);
    instrument.getFullState(state, true);
    target->savePreset(sanitizeFileName(instrument.getProgramName() + "-params"),
                       Fendrel::Serializable::serialize(state, project.getDescriptionOrDefaults().useCompression()),
                       true);
}

void InstrumentPresets::saveStateToConfiguration(const std::string& slot) {
    Fendrel::Configuration* const configuration = instrument.getProject().getConfiguration();
    if (!configuration)
        return;
    // Slot "A" fills two keys: "A" holds the program name and "A.state" the text that
    // readQuickSlot looks for.
    configuration->setProperty(slot, instrument.getProgramName());
    configuration->setProperty(slot + kSlotStateSuffix, takeStateText());
}

} // namespace Mvn
