/*
 * Opens one root of content and serves its description, its files and its lists of presets,
 * samples and multisamples. The constructor opens the file system and lists the presets; the other
 * two lists wait until they are asked for or refresh names them. Reads and listings go through the
 * one file system and come back empty when the root did not open. Saving a preset ends with a new
 * listing and an event on the project.
 */
#include "engine/project/MvnExpansion.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/json/Parser.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"
#include "platform/os/Messages.h"

namespace Mvn {

void MvnExpansion::ContentDescription::getState(mvnjson::value& out) {
    out["name"] = name;
    out["vendor"] = vendor;
    out["vstid"] = vstid;
    out["expansionID"] = id;
    out["hidden"] = hidden;
}

bool MvnExpansion::ContentDescription::setState(const mvnjson::value& state) {
    name = state.getString("name", "Factory");
    vendor = state.getString("vendor");
    vstid = state.getString("vstid");
    // The id falls back to the vstid, which must therefore be read first: a document with just
    // "vstid": "Abcd" gets the id "Abcd".
    id = state.getString("expansionID", vstid);
    hidden = state.getBool("hidden");
    readPanelVersions(state);
    return true;
}

void MvnExpansion::ContentDescription::readPanelVersions(const mvnjson::value& document) {
    // Without such an object `playable` keeps its value, so a missing file leaves content playable
    // by default.
    if (const mvnjson::value& versions = document.get("panelVersions"); versions.isObject())
        playable = project.canPlayPanelVersions(versions);
}

int MvnExpansion::FileList::getNumItems() {
    buildOnce();
    return static_cast<int>(names.size());
}

// The reference points into the list and holds only until the next rebuild replaces it.
const std::string& MvnExpansion::FileList::getItemText(int index) {
    buildOnce();
    return names.at(static_cast<size_t>(index));
}

void MvnExpansion::FileList::buildOnce() {
    if (isListed)
        return;
    // rebuild() does not reopen the root itself, because refresh() has already done so once for
    // all the lists it rebuilds.
    expansion.reopen();
    rebuild();
}

void MvnExpansion::FileList::rebuild() {
    // Set before publishing, so that a listener that asks for the items at once does not start
    // another build.
    isListed = true;
    names = expansion.listFiles(folder, extension);
    if (const PluginEvents* events = expansion.project.getEvents(); events && events->getPlugin())
        publish(events->getGlobalEventsQueue());
}

MvnExpansion::MvnExpansion(MvnProject& owner, std::string rootPath) : project(owner), path(std::move(rootPath)) {
    // Has to come first: it opens the file system from which readDescription reads.
    refresh(true, false, false);
    if (path == project.getUserContentPath())
        describeUserContent();
    else
        readDescription();
}

// Defined here because the header only declares FileSystem, and its unique_ptr needs the full type
// to delete it.
MvnExpansion::~MvnExpansion() = default;

void MvnExpansion::describeUserContent() {
    description.id = kUserExpansionId;
    description.name = "User Content";
    if (const Fendrel::PluginDescription* product = project.getPluginDescription()) {
        description.vendor = product->getVendorName();
        description.vstid = product->getVstId();
    }
}

void MvnExpansion::readDescription() {
    const std::string text = readFile("contentDescription.json");
    // An empty object still runs setState, which fills in defaults such as the name "Factory".
    description.setState(text.empty() ? "{}" : text);
    // Read last, so an object in this file overrides what "panelVersions" in the description
    // decided.
    description.readPanelVersions(mvnjson::parseOrNull(readFile("panelVersions.json")));
}

std::string MvnExpansion::readFile(const std::string& name) const {
    return fileSystem ? fileSystem->readFile(name) : std::string();
}

void MvnExpansion::refresh(bool listPresets, bool listMultisamples, bool listSamples) {
    reopen();
    if (listPresets)
        presets = listFiles("presets", "mvnp");
    if (listSamples)
        samples.rebuild();
    if (listMultisamples)
        multisamples.rebuild();
}

// A root that did not open leaves the pointer null, so each later call tries again and content
// that turns up afterwards is found.
void MvnExpansion::reopen() {
    // Scripts and open handles point to the file system, so it is never replaced.
    if (fileSystem)
        fileSystem->refresh();
    else
        fileSystem = FileSystem::createFollowingLinks(path);
}

std::vector<std::string> MvnExpansion::listFiles(const char* folder, const char* extension) const {
    return fileSystem ? fileSystem->listFiles(extension, folder, FileSystem::kAnyDepth) : std::vector<std::string>();
}

bool MvnExpansion::savePreset(const std::string& name, const std::string& content, bool askOverwrite) {
    const std::string target = "presets/" + name + ".mvnp";
    if (askOverwrite && fileSystem && fileSystem->isFile(target)) {
        // Only the answer 0 goes on to write. Any other leaves the file, the list and the
        // listeners alone.
        if (Fendrel::showMessage("Warning", target + " already exists. Overwrite it ?", true, true) != 0)
            return false;
    }

    if (!fileSystem || !fileSystem->writeFile(target, content)) {
        constexpr size_t kMaxMessageLength = 255;
        Fendrel::showMessage("Morvane Engine", ("Unable to write " + target + "!\n").substr(0, kMaxMessageLength));
        return false;
    }

    // The list is rebuilt before the event, so listeners that read the presets find the new one.
    refresh(true, false, false);
    project.firePresetsChanged();
    return true;
}

// The fallback is not checked: "kick.wav" becomes "samples/kick.wav" even when neither file
// exists.
std::string MvnExpansion::resolveSamplePath(const std::string& samplePath) const {
    return fileSystem && fileSystem->isFile(samplePath) ? samplePath : "samples/" + samplePath;
}

} // namespace Mvn
