// The life of the store, and its reading of the skin folder.
#include "gui/skin/GuiProperties.h"

#include "engine/base/process/Executionner.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <set>

namespace Fendrel {
namespace {

namespace fs = std::filesystem;

// Kept outside the store because the store's constructor already reads the skin folder from here.
struct Settings {
    std::string skinFolder;
    float scale = 1.0f;
    std::string bitmapFolder;
};

// Built on the first call, so a setter may run before anything else of the skin exists.
Settings& settings() {
    static Settings current;
    return current;
}

/// Sorted, so that a skin looks the same on every file system. Empty for anything but a readable folder.
std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> paths;
    // Passing the error code makes a failing folder end the loop instead of throwing.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        paths.push_back(entry->path());
    std::ranges::sort(paths);
    return paths;
}

/// `entered` keeps a link to a folder further up from leading round in circles.
void collectFiles(const fs::path& path, std::set<fs::path>& entered, std::vector<fs::path>& files) {
    constexpr std::size_t kMaxFolders = 1024;
    std::error_code error;
    // Whatever is not a folder goes on as a file, even a path that does not exist: loadFile later
    // adds nothing for it.
    if (!fs::is_directory(path, error)) {
        files.push_back(path);
        return;
    }
    // Two routes to one folder have the same canonical path, so the second insert fails and the
    // folder is not entered again. The folder limit also bounds the depth of the recursion.
    const fs::path target = fs::canonical(path, error);
    if (entered.size() < kMaxFolders && entered.insert(error ? path : target).second)
        for (const fs::path& entry : listFolder(path))
            collectFiles(entry, entered, files);
}

} // namespace

GuiProperties& GuiProperties::instance() {
    return Executionner<GuiProperties>::get();
}

GuiProperties::GuiProperties() {
    const std::string& folder = getSkinFolder();
    if (folder.empty())
        return;
    // Colours get a table of their own, so their names cannot clash with property keys. The filter
    // below keeps every file with that stem out of the merge, also in sub-folders.
    colorTable.loadFile(folder + "colors.properties");
    loadFonts(folder);
    mergeProperties(folder, [](const std::string& stem) { return stem != "colors"; });
}

void GuiProperties::setSkinFolder(std::string_view folder) {
    // File names are appended straight to this text, so it has to end with a separator unless it
    // is empty.
    settings().skinFolder = folder.empty() ? std::string() : joinPath(folder, "");
}

const std::string& GuiProperties::getSkinFolder() {
    return settings().skinFolder;
}

void GuiProperties::setScaling(float scale, std::string_view bitmapFolder) {
    settings().scale = scale;
    settings().bitmapFolder = bitmapFolder;
}

float GuiProperties::getScaling() {
    return settings().scale;
}

const std::string& GuiProperties::getBitmapFolder() {
    return settings().bitmapFolder;
}

void GuiProperties::mergeProperties(const std::string& path, const std::function<bool(const std::string&)>& accepts) {
    std::set<fs::path> entered;
    std::vector<fs::path> files;
    collectFiles(toPath(path), entered, files);
    // The order decides who wins: when "a.properties" and "b.properties" share a key, the value
    // from "b" stays.
    for (const fs::path& file : files)
        if (file.extension() == ".properties" && accepts(toUtf8(file.stem())))
            loadFile(toUtf8(file));
}

void GuiProperties::loadFonts(const std::string& folder) {
    for (const fs::path& file : listFolder(toPath(folder) / "fonts"))
        if (file.extension() == ".ttf")
            addFontFile(toUtf8(file));
}

} // namespace Fendrel
