#pragma once

// Panel presets: the programs of one type of module, as ".json" files under "panelPresets/" and the type id. A path
// that is absolute in any piece, or has a ".." in it, is neither listed, read nor written. Without a file system
// nothing is either. GUI thread.

#include <string>
#include <vector>

namespace Mvn {

class FileSystem;
class MvnPlugin;

/// The presets in and below `folder`, relative to it and without their extension, in ascending order.
std::vector<std::string> getPanelPresetsFromFilesystem(const MvnPlugin& module, const std::string& folder,
                                                       FileSystem* fileSystem);

/// Loads a preset from the module's presets folder. Scripts hear of it before and after, if the product wants that.
void setPanelPresetByName(MvnPlugin& module, const std::string& name, FileSystem* fileSystem);

/// Saves the module's program under its program name. False when it was not written.
bool savePanelPreset(MvnPlugin& module, const std::string& folder, FileSystem* fileSystem);

} // namespace Mvn
