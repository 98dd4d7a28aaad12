// The read-only file system over a zip file. Names match without regard to the case of ASCII letters; an entry whose
// name is absolute or climbs above the root does not exist. Opening an entry extracts it whole.
#pragma once

#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/ZipReader.h"

#include <mutex>

namespace Mvn {

class ZipFileSystem final : public FileSystem {
public:
    explicit ZipFileSystem(std::string path);

    const std::string& rootPath() const override { return path; }
    void refresh() override;
    std::unique_ptr<Handle> createHandle() override;

    bool isFile(const std::string& name) const override;
    void forEachFile(const FileCallback& callback, const std::string& folder, int depth) override;

    /// Nothing for an entry that is missing or damaged.
    std::optional<std::string> extract(const std::string& name);

private:
    const ZipReader::Entry* findEntry(std::string_view name) const;
    /// A copy, so that a callback can open entries.
    std::vector<std::string> fileNames() const;

    const std::string path;
    /// Guards the reader, which all handles share.
    mutable std::mutex mutex;
    std::unique_ptr<ZipReader> reader;
};

} // namespace Mvn
