// Builds one tree of content as a folder, a zip file or a packed archive.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <string>
#include <utility>
#include <vector>

namespace Testing {

/// Names with their bytes, in the order in which they are stored.
using FileTree = std::vector<std::pair<std::string, std::string>>;

/// Each of these writes `name` in the temporary folder and answers its path.
std::string writeFolder(const TemporaryFolder& folder, const std::string& name, const FileTree& files);
std::string writeZip(const TemporaryFolder& folder, const std::string& name, const FileTree& files,
                     bool deflated = true);
/// `flags` are those of ArchiveFormat.h.
std::string writeArchive(const TemporaryFolder& folder, const std::string& name, const FileTree& files, int flags = 0);

} // namespace Testing
