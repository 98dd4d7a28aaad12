// The library's way to files and to the debug output, which a host may replace before it creates any effect.
// Not for the audio thread. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Nimb::T7M {

class T7File {
public:
    enum class Mode { read, write };

    virtual ~T7File() = default;

    /// As it was when the file was opened.
    virtual std::int64_t getSize() const = 0;
    virtual std::int64_t getPosition() = 0;
    virtual bool seek(std::int64_t position) = 0;
    /// Answers the number of bytes read, which stops at `getSize()`.
    virtual std::int64_t read(std::span<char> buffer) = 0;
    /// Answers whether all were written.
    virtual bool write(std::string_view bytes) = 0;
};

class T7PathHandler {
public:
    virtual ~T7PathHandler() = default;

    /// For reading. Null on failure.
    virtual std::unique_ptr<T7File> open(const std::string& path) = 0;
};

/// Opens files through `T7LibraryHooks::openFile`.
class DefaultT7PathHandler : public T7PathHandler {
public:
    std::unique_ptr<T7File> open(const std::string& path) override;
};

/// Writes "[T7] " and the line to the system's debug output.
void T7debugLog(std::string_view line);

struct T7LibraryHooks {
    static std::unique_ptr<T7PathHandler> (*createPathHandler)();
    static void (*debugLog)(std::string_view line);
    /// Null on failure. By default it opens a file on disk.
    static std::unique_ptr<T7File> (*openFile)(const std::string& path, T7File::Mode mode);
};

} // namespace Nimb::T7M
