// Reads the directory of a zip file and extracts its stored and deflated entries, zip64 included. One thread at a time.
#pragma once

#include "engine/project/file-systems/DiskFiles.h"

#include <optional>
#include <vector>

namespace Mvn {

class ZipReader {
public:
    struct Entry {
        std::string name;
        bool isFolder = false;
        bool isEncrypted = false;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t storedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t headerOffset = 0;
    };

    explicit ZipReader(const std::string& path);

    /// In the order of the directory. A file whose directory is missing or damaged has none.
    const std::vector<Entry>& entries() const { return directory; }

    /// Nothing when the entry is encrypted, packed another way, too large to inflate, or fails its size or checksum.
    std::optional<std::string> extract(const Entry& entry);

private:
    InputFile file;
    std::vector<Entry> directory;
};

} // namespace Mvn
