/*
 * Reads skins out of file systems into the shared GuiProperties store. Each accepted property file
 * is parsed, the bitmaps it names are registered, and only then are its keys merged; the fonts of
 * the folder follow. Since merging goes in call order, the user's content is loaded first and the
 * expansions after it, by index.
 */
#include "gui/editor/front-end/ContentSkin.h"

#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/Names.h"
#include "gui/panels/root/CustomPluginUI.h"

#include <set>

namespace Mvn {
namespace {

using Fendrel::GuiProperties;

/// In listing order. A folder that cannot be read has no files.
std::vector<std::string> listByExtension(FileSystem& fileSystem, const std::string& folder, const char* extension) {
    std::vector<std::string> names;
    const auto collect = [&](const std::string& name) {
        if (hasExtension(name, extension))
            names.push_back(name);
    };
    try {
        fileSystem.forEachFile(collect, folder, 0);
    } catch (const std::runtime_error&) {
        // The listing may fail halfway, and a partial list counts as none.
        names.clear();
    }
    return names;
}

// Cuts at the last dot: "dark.blue.properties" gives "dark.blue". A name without a dot comes back
// whole. The result points into the name, which has to outlive it.
std::string_view stemOf(std::string_view name) {
    return name.substr(0, name.rfind('.'));
}

void registerBitmaps(const Fendrel::PropertiesLoader& properties, FileSystem& fileSystem, const std::string& folder) {
    // A set, so that a bitmap named under several keys is read and registered once per property
    // file.
    std::set<std::string> names;
    for (const auto& [key, value] : properties.getEntries()) {
        if (hasExtension(value, "png"))
            names.insert(value);
    }
    for (const std::string& name : names) {
        const std::string png = fileSystem.readFileInFolder(folder, GuiProperties::getBitmapFolder() + name);
        GuiProperties::instance().registerBitmapData(name, png);
    }
}

} // namespace

void loadFromFileSystem(FileSystem& fileSystem, const std::string& folder) {
    GuiProperties& store = GuiProperties::instance();
    for (const std::string& name : listByExtension(fileSystem, folder, "properties")) {
        if (!Fendrel::CustomPluginUI::acceptsPlatform(stemOf(name)))
            continue;
        Fendrel::PropertiesLoader properties;
        properties.parse(fileSystem.readFileInFolder(folder, name));
        registerBitmaps(properties, fileSystem, folder);
        store.mergeLoader(properties);
    }

    const std::string fontFolder = folder + "/fonts";
    for (const std::string& name : listByExtension(fileSystem, fontFolder, "ttf")) {
        if (const std::string font = fileSystem.readFileInFolder(fontFolder, name); !font.empty())
            store.registerFontData(stemOf(name), font);
    }
}

void loadContentSkins(const MvnProject& project) {
    // Content without a file system is passed over.
    const auto load = [](FileSystem* fileSystem) {
        if (fileSystem != nullptr)
            loadFromFileSystem(*fileSystem, "ui");
    };
    load(project.getUserFileSystem());
    for (int index = 0; index < project.getNumExpansions(); ++index)
        load(project.getExpansion(index)->getFileSystem());
}

} // namespace Mvn
