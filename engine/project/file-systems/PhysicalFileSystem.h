// The file system over a folder on disk: the only one that writes, removes and renames. A name that is absolute or
// climbs above the root is neither found nor written.
#pragma once

#include "engine/project/file-systems/FileSystem.h"

namespace Mvn {

class PhysicalFileSystem final : public FileSystem {
public:
    /// Creates nothing. A relative path is taken against the current folder.
    explicit PhysicalFileSystem(const std::string& path);

    const std::string& rootPath() const override { return root; }
    std::unique_ptr<Handle> createHandle() override;

    bool isFile(const std::string& name) const override;
    bool isHidden(const std::string& path) const override;
    /// Lists in ascending byte order, as a packed archive of the same files does.
    void forEachFile(const FileCallback& callback, const std::string& folder, int depth) override;

    bool save(const std::string& name, const std::string& data) override;
    bool writeFromHandle(Handle& source, const std::string& name, std::uint8_t flags,
                         Handle* target = nullptr) override;
    bool createFolder(const std::string& name) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;

private:
    std::string root;
};

} // namespace Mvn
