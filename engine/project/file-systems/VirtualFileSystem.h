// The file system over a packed archive (ArchiveFormat.h). Only the table of entries is kept in memory; each handle
// reads its entry straight from the file. A file that is no archive has no entries.
#pragma once

#include "engine/project/file-systems/FileSystem.h"

#include <map>
#include <mutex>

namespace Mvn {

class VirtualFileSystem final : public FileSystem {
public:
    struct Entry {
        std::uint8_t flags = 0;
        std::uint64_t offset = 0;
        /// As the record states it; it seeds the substitution.
        std::uint32_t size = 0;
        /// Less than `size` when the file is cut short.
        std::uint32_t bytesPresent = 0;
    };

    /// The file need not exist: the first entry that is written creates it.
    explicit VirtualFileSystem(std::string path);

    const std::string& rootPath() const override { return path; }
    void refresh() override;
    std::unique_ptr<Handle> createHandle() override;

    std::optional<Entry> findEntry(const std::string& name) const;
    bool isFile(const std::string& name) const override { return findEntry(name).has_value(); }
    void forEachFile(const FileCallback& callback, const std::string& folder, int depth) override;

    /// Appends an entry, which hides any earlier one of its name. Refuses a file in which it could not be found again:
    /// one that is no archive or ends inside a record. A failure leaves the file as it was.
    bool writeFromHandle(Handle& source, const std::string& name, std::uint8_t flags,
                         Handle* target = nullptr) override;

private:
    void readTable();
    /// A copy, so that a callback can open entries.
    std::vector<std::string> entryNames() const;

    const std::string path;
    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    /// Where a reader looks for the next record; 0 without a header.
    std::uint64_t tableEnd = 0;
};

} // namespace Mvn
