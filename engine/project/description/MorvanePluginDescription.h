// The engine's plug-in description, read from the product's content before anything else of a plug-in is built.
#pragma once

#include "engine/base/description/JsonPluginDescription.h"

namespace Mvn {

class FileSystem;

class MorvanePluginDescription : public Fendrel::JsonPluginDescription {
public:
    /// Loads from the content archive or folder. Without content, every property has its default.
    explicit MorvanePluginDescription(const std::string& contentPath) { load(contentPath); }

    /// What is missing is reported in a message box. Throws only what `FileSystem::create` throws.
    bool load(const std::string& contentPath);
    /// Reads "pluginDescription.json", and lays "pluginDescription.json.win" over it.
    bool loadFromFileSystem(FileSystem& content);
};

} // namespace Mvn
