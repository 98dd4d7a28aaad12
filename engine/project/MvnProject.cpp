/*
 * Holds the content of a loaded project and finds the right piece of it for an id or a path.
 * loadProject puts the main content at index 0, opens the user content beside the list, then adds
 * the expansions made for the same product and reads the options. Later lookups rely on this
 * order: index 0 stands for paths without a prefix, and the user content is reached by its own id.
 * Plugin, description and configuration come through the event hub, which may be null.
 */
#include "engine/project/MvnProject.h"

#include "engine/base/description/JsonPluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/Executionner.h"
#include "engine/base/shell/Configuration.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/SampleServices.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/Names.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "platform/os/Messages.h"
#include "platform/os/Paths.h"

#include <algorithm>

namespace Mvn {
namespace {

/// Cuts a prefix such as "<HOME>/" off `path`, and answers its id.
std::optional<std::string> takeExpansionId(std::string& path) {
    constexpr size_t kIdLength = 4;
    // The bracket, four id characters, the closing bracket and the slash make seven.
    // "<HOME>/Bass/a.mvnp" gives "HOME" and leaves "Bass/a.mvnp"; a shorter text such as "<AB"
    // gives "AB" and leaves an empty path.
    constexpr size_t kPrefixLength = 7;
    if (!path.starts_with('<'))
        return std::nullopt;
    std::string id = path.substr(1, kIdLength);
    path.erase(0, kPrefixLength);
    return id;
}

} // namespace

MvnProject::MvnProject(PluginEvents* hub, PanelVersionCheck check)
    : events(hub), panelVersionCheck(check), parametersDefinition(std::make_unique<ParametersDefinition>(*this)) {}

MvnProject::~MvnProject() = default;

void MvnProject::loadProject(const std::string& path) {
    // Destroys the expansions of the last project, so pointers handed out by getExpansion or
    // findExpansion end here.
    expansions.clear();
    projectPath = path;
    // The empty vstid turns off the check in addExpansion, so the main content is added even if
    // its root does not open. Index 0 thus exists from here on.
    addExpansion(path, {});

    const Fendrel::PluginDescription* description = getPluginDescription();
    // The user content is opened before the vstid is looked at, so a product without one still
    // gets it. The stop is needed because an empty vstid would let any expansion in.
    if (description == nullptr || !openUserContent(*description) || description->getVstId().empty())
        return;

    addExpansionArchives(*description);
    addExtraExpansionFolders(*description);
    userContent->refresh(true, false, false);
    readOptions(*description);
}

bool MvnProject::openUserContent(const Fendrel::PluginDescription& description) {
    userContentPath = description.getContentFolder();
    std::ranges::replace(userContentPath, '\\', '/');
    // The path must be set, with its slashes already turned, before this line: the constructor
    // compares its own path with it to recognise the user content.
    userContent = std::make_unique<MvnExpansion>(*this, userContentPath);
    if (getUserFileSystem() != nullptr)
        return true;
    Fendrel::showMessage("Error", userContentPath + " is missing");
    return false;
}

void MvnProject::addExpansionArchives(const Fendrel::PluginDescription& description) {
    // Plugin and user file system are used unchecked here, as loadProject has returned by now if
    // either was missing.
    const auto addArchive = [&](const std::string& name) {
        if (hasExtension(name, "mvnz") && name != "data.mvnz")
            addExpansion(events->getPlugin()->getContentPath(name), description.getVstId());
    };
    getUserFileSystem()->forEachFile(addArchive, "", 0);
}

void MvnProject::addExtraExpansionFolders(const Fendrel::PluginDescription& description) {
    for (const mvnjson::value& folder : description.getValue("extraExpansionFolders").asArray()) {
        // Relative to the project path, not to the user content folder. Entries that are not
        // strings are skipped.
        if (folder.isString())
            addExpansion(Fendrel::joinPath(projectPath, folder.asString()), description.getVstId());
    }
}

MvnExpansion* MvnProject::addExpansion(const std::string& path, const std::string& vstid) {
    auto expansion = std::make_unique<MvnExpansion>(*this, path);
    // With a vstid given, content that did not open or belongs to another product is dropped, and
    // the caller gets null.
    if (!vstid.empty() && (expansion->getFileSystem() == nullptr || expansion->getDescription().vstid != vstid))
        return nullptr;
    // The list owns the expansions through pointers, so the answer stays valid while the list
    // grows.
    return expansions.emplace_back(std::move(expansion)).get();
}

void MvnProject::readOptions(const Fendrel::PluginDescription& description) {
    options = ProjectOptions::read(description);

    if (options.loadSamplesInBackground) {
        Fendrel::Executionner<SampleMetaDataRegistry>::get();
        Fendrel::Executionner<InMemorySampleDataRegistry>::get();
        Fendrel::Executionner<SampleLoaderThread>::get().start(options.backgroundSampleLoaderQueueSize);
    }

    tempoDivisions.setFlipOptions(options.flipTempoSyncTimes, options.flipTempoSyncDelays);
    // The list cannot be empty here, since loadProject adds the main content first. Without this
    // file the tempo divisions stay as they are.
    if (const std::string text = expansions.front()->readFile("tempoDivisions.json"); !text.empty())
        tempoDivisions.setState(text);
}

// Null when the hub, its plugin or the plugin's description is missing; the getters below build on
// this.
const Fendrel::PluginDescription* MvnProject::getPluginDescription() const {
    return events && events->getPlugin() ? events->getPlugin()->getPluginDescription() : nullptr;
}

const Fendrel::PluginDescription& MvnProject::getDescriptionOrDefaults() const {
    // Static, so the reference stays good after the call when there is no description.
    static const Fendrel::JsonPluginDescription kDefaults;
    const Fendrel::PluginDescription* description = getPluginDescription();
    return description ? *description : kDefaults;
}

Fendrel::Configuration* MvnProject::getConfiguration() const {
    return events && events->getPlugin() ? events->getPlugin()->getConfiguration() : nullptr;
}

const mvnjson::value& MvnProject::getOverrideSettings(std::string_view typeId) const {
    static const mvnjson::value kNone;
    const Fendrel::PluginDescription* description = getPluginDescription();
    return description != nullptr ? description->getValue("overrideSettings").get(typeId) : kNone;
}

std::string MvnProject::getUpdateServer() const {
    const Fendrel::Configuration* configuration = getConfiguration();
    return configuration != nullptr ? configuration->getString("updateServer") : std::string();
}

bool MvnProject::canPlayPanelVersions(const mvnjson::value& panelVersions) const {
    // Without a check function only an empty object passes: {} is playable, {"Filter": 2} is not.
    return panelVersionCheck != nullptr ? panelVersionCheck(panelVersions) : panelVersions.asObject().empty();
}

MvnExpansion* MvnProject::getExpansion(int index) const {
    return index >= 0 && index < getNumExpansions() ? expansions[index].get() : nullptr;
}

// Null before a project is loaded, and also when its main root did not open.
FileSystem* MvnProject::getMainFileSystem() const {
    return expansions.empty() ? nullptr : expansions.front()->getFileSystem();
}

// Looks only in the list, which does not hold the user content. If two expansions share an id, the
// one added first wins.
MvnExpansion* MvnProject::findExpansion(std::string_view id) const {
    for (const auto& expansion : expansions) {
        if (expansion->getDescription().id == id)
            return expansion.get();
    }
    return nullptr;
}

MvnExpansion* MvnProject::getExpansionById(std::string_view id) const {
    return id == kUserExpansionId ? getUserExpansion() : findExpansion(id);
}

// An unknown id falls back to the main content. The prefix is cut from the caller's path either
// way, so the path then reads as relative to the main content.
MvnExpansion* MvnProject::findExpansionForPath(std::string& path) const {
    if (path.empty())
        return nullptr;
    const auto id = takeExpansionId(path);
    MvnExpansion* named = id ? getExpansionById(*id) : nullptr;
    return named != nullptr ? named : getExpansion(0);
}

// Stricter than findExpansionForPath: an unknown id gives null, and the user content is not
// consulted for its id. The prefix is gone from the path even when the answer is null.
MvnExpansion* MvnProject::findExpansionOfPath(std::string& path) const {
    if (path.empty())
        return nullptr;
    const auto id = takeExpansionId(path);
    return id ? findExpansion(*id) : getExpansion(0);
}

FileSystem* MvnProject::getUserFileSystem() const {
    return userContent ? userContent->getFileSystem() : nullptr;
}

int MvnProject::getNumUserInstruments() const {
    return userContent ? static_cast<int>(userContent->getPresets().size()) : 0;
}

std::string MvnProject::getUserInstrument(int index) const {
    // The count is 0 without user content, so passing the range check also proves that userContent
    // is there.
    return index >= 0 && index < getNumUserInstruments() ? userContent->getPresets()[index] : std::string();
}

void MvnProject::reloadUserInstruments() {
    if (userContent)
        userContent->refresh(true, false, false);
    // Fired after the refresh, so listeners read the new list, and also when there is no user
    // content.
    firePresetsChanged();
}

// Also called by MvnExpansion::savePreset, once it has listed its presets again.
void MvnProject::firePresetsChanged() {
    presetsChanged.fire();
}

} // namespace Mvn
