// What the file systems ask of the disk beyond whole files. Paths are UTF-8. Any thread but the audio thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

namespace Mvn {

enum class PathKind { Missing, Folder, File, Other };

/// Follows links. Throws std::runtime_error when the status cannot be had for another reason than a missing path.
PathKind pathKind(const std::string& path);

/// Against the current folder; unchanged when that is unknown.
std::string absolutePath(const std::string& path);

/// A regular file, open for reading at any offset. One that cannot be opened reads as empty.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();

    bool isOpen() const;
    /// As it was when the file was opened.
    std::uint64_t size() const { return fileSize; }

    /// Answers the number of bytes read, which is less than asked for at the end of the file or after an error.
    std::size_t readInto(std::uint64_t offset, std::span<char> buffer);
    /// Never allocates more than the file holds, whatever `count` claims.
    std::string read(std::uint64_t offset, std::uint64_t count);

private:
    std::unique_ptr<std::ifstream> stream;
    std::uint64_t fileSize = 0;
    /// Where the stream stands: reading on from there keeps its buffer.
    std::uint64_t position = 0;
};

} // namespace Mvn
