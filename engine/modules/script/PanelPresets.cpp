/*
 * Lists, loads and saves panel presets, and tells scripts about a load. presetPath builds the path
 * for all three and gives none when a piece is refused, which ends a listing or a save and makes a
 * read come back empty. Loading runs in a fixed order: notify, apply, notify again, then report
 * the change on the module. Script code may run at both notifications, so the module is checked
 * for being alive after each.
 */
#include "engine/modules/script/PanelPresets.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/modules/core/MvnPlugin.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/Names.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace Mvn {
namespace {

// The dot is part of the constant. Listing asks for "json" without it, and then cuts all five
// characters of ".json" off each name.
constexpr std::string_view kExtension = ".json";

bool isPlainRelativePath(std::string_view path) {
    return staysBelowRoot(path) && !hasParentComponent(path);
}

/// The path of `name` in a folder of the module's presets. Either may be empty.
std::optional<std::string> presetPath(const MvnPlugin& module, const std::string& folder,
                                      const std::string& name = {}) {
    // The pieces are checked before they are joined. Behind "panelPresets/" an absolute name would
    // no longer look absolute.
    if (!isPlainRelativePath(folder) || !isPlainRelativePath(name))
        return std::nullopt;
    return normalizeSeparators("panelPresets/" + module.getTypeId() + '/' + folder + '/' + name);
}

std::string withoutExtension(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    // "Bass/Pad.json" becomes "Bass/Pad". "v1.2/Pad" stays, as its last match is the slash, and so
    // does "Bass/.json", whose dot begins the file name.
    const bool beginsExtension = dot != std::string::npos && dot > 0 && path[dot] == '.' && path[dot - 1] != '/';
    return beginsExtension ? path.substr(0, dot) : path;
}

/// Empty when there is no such preset.
std::string readPreset(const MvnPlugin& module, const std::string& name, FileSystem* fileSystem) {
    const auto path = presetPath(module, module.getPresetsFolder(), name);
    if (!path || !fileSystem)
        return {};
    // The dot in "Pad 1.5" begins no extension; the one in "Pad.json" does.
    const std::string text = fileSystem->readFile(*path + std::string(kExtension));
    // Empty text counts as a missing file, so a preset file with nothing in it also leads to the
    // second try.
    return text.empty() ? fileSystem->readFile(withoutExtension(*path) + std::string(kExtension)) : text;
}

/// A uid comes from a preset, so it may hold anything.
std::string scriptLiteral(std::string_view text) {
    std::string literal = "\"";
    for (const char letter : text) {
        // Quotes, backslashes and control characters become two-digit hex escapes: a quote turns
        // into \x22 and a line feed into \x0a. Unescaped, a quote in the uid would end the literal
        // early and the rest would run as code.
        if (letter == '"' || letter == '\\' || static_cast<unsigned char>(letter) < ' ')
            literal += fmt::format("\\x{:02x}", static_cast<int>(letter));
        else
            literal += letter;
    }
    return literal + '"';
}

void notifyScripts(const MvnProject& project, std::string_view method, const std::string& uid) {
    // A description can only come from a plugin reached through the events, so once it is there
    // getEvents() is not null below.
    const Fendrel::PluginDescription* description = project.getPluginDescription();
    if (!description || !description->wantsPanelPresetNotifications())
        return;
    std::string code = fmt::format("plugin.{}({});", method, scriptLiteral(uid));
    project.getEvents()->evaluateScriptRequest.fire(code);
}

void applyPreset(MvnPlugin& module, const std::string& text) {
    const auto edit = module.lockForEdit();
    // The folder is put back after the program is set, so a preset cannot move the module away
    // from the folder in which its names are looked up.
    const std::string folder = module.getPresetsFolder();
    module.setProgramState(text);
    module.setPresetsFolder(folder);
}

} // namespace

std::vector<std::string> getPanelPresetsFromFilesystem(const MvnPlugin& module, const std::string& folder,
                                                       FileSystem* fileSystem) {
    const auto path = presetPath(module, folder);
    if (!path || !fileSystem)
        return {};
    std::vector<std::string> names =
        fileSystem->listFiles(std::string(kExtension.substr(1)), *path, FileSystem::kAnyDepth);
    for (std::string& name : names) {
        name.resize(name.size() - kExtension.size());
        // Done before sorting: a backslash sorts after the letters A to Z and a slash before them,
        // so the order would otherwise depend on the separator.
        std::ranges::replace(name, '\\', '/');
    }
    std::ranges::sort(names);
    return names;
}

void setPanelPresetByName(MvnPlugin& module, const std::string& name, FileSystem* fileSystem) {
    // A script may rename or delete the module when it is told.
    const std::string uid = module.getUid();
    // Fetched now, since the module may be gone when the second notification needs the project.
    const MvnProject& project = module.getProject();
    const auto watch = module.getLifetime().watch();

    notifyScripts(project, "beforePanelPresetChanged", uid);
    if (watch.isAlive())
        applyPreset(module, readPreset(module, name, fileSystem));
    // Sent even when the module has died, so each "before" call is matched by a "when" call.
    notifyScripts(project, "whenPanelPresetChanged", uid);
    if (watch.isAlive())
        module.presetChanged();
}

bool savePanelPreset(MvnPlugin& module, const std::string& folder, FileSystem* fileSystem) {
    const auto path = presetPath(module, folder, module.getProgramName());
    if (!path || !fileSystem)
        return false;
    mvnjson::value program(mvnjson::Kind::Object);
    module.getProgramState(program, false);
    // The path begins with "panelPresets/", so there is a slash to cut at. The folder comes first,
    // and nothing is written if it cannot be made.
    return fileSystem->createFolder(path->substr(0, path->rfind('/'))) &&
           fileSystem->writeFile(*path + std::string(kExtension), program.serialize());
}

} // namespace Mvn
