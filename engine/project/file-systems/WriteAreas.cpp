/*
 * Collects folders and files as link-resolved paths and checks later change requests against them.
 * A path that resolves to nothing is not stored, so it grants nothing.
 */
#include "engine/project/file-systems/WriteAreas.h"

#include "engine/project/file-systems/DiskFiles.h"
#include "platform/os/Paths.h"

#include <algorithm>

namespace Mvn {
namespace {

namespace fs = std::filesystem;

/// Absolute, without "." and "..", and without a separator at the end.
fs::path plain(const std::string& path) {
    const fs::path normal = Fendrel::toPath(absolutePath(path)).lexically_normal();
    // A path that ends in a separator has an empty filename: "/a/b/" becomes its parent path
    // "/a/b".
    return normal.has_filename() ? normal : normal.parent_path();
}

fs::path followed(const std::string& path) {
    return Fendrel::followAllLinks(plain(path));
}

} // namespace

void WriteAreas::addFolder(const std::string& path) {
    if (const fs::path folder = followed(path); !folder.empty())
        folders.push_back(folder);
}

void WriteAreas::addFile(const std::string& path) {
    if (const fs::path file = followed(path); !file.empty())
        files.push_back(file);
}

bool WriteAreas::allows(const std::string& path) const {
    const fs::path target = plain(path);
    const fs::path reached = Fendrel::followAllLinks(target);
    // Folders are tested with the unresolved target, single files by equality with the resolved
    // one, which must not be empty.
    return std::ranges::any_of(folders, [&](const fs::path& folder) { return Fendrel::leadsBelow(target, folder); }) ||
           (!reached.empty() && std::ranges::find(files, reached) != files.end());
}

} // namespace Mvn
