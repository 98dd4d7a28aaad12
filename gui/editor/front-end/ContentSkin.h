// Brings the skins that come with content into the skin store. GUI thread only.
#pragma once

#include <string>

namespace Mvn {

class FileSystem;
class MvnProject;

/// The ".properties" files of a folder, the bitmaps that they name, and the fonts of its sub-folder "fonts".
void loadFromFileSystem(FileSystem& fileSystem, const std::string& folder);

/// The folder "ui" of the user's content, then of each expansion. A later key replaces an earlier one.
void loadContentSkins(const MvnProject& project);

} // namespace Mvn
