#include "platform/os/Files.h"

#include "platform/os/Native.h"
#include "platform/os/Paths.h"

#include <atomic>
#include <chrono>
#include <fstream>

namespace Fendrel {
namespace {

namespace fs = std::filesystem;

/// Renaming over a link would replace the link and leave the file behind it unchanged.
std::string followLinks(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(toPath(path), error))
        return path;
    const fs::path target = fs::canonical(toPath(path), error);
    return error ? path : toUtf8(target);
}

/// Differs between threads, processes, and the copies of this code in several plug-in libraries.
std::string temporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> serial = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name =
        '.' + std::to_string(Native::processId()) + '-' + std::to_string(serial++) + '-' + std::to_string(ticks);
    return toUtf8(toPath(path).replace_filename(name + ".tmp"));
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
    const fs::path file = toPath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, error);
    std::ifstream stream(file, std::ios::binary);
    if (error || !stream)
        return std::nullopt;

    std::string bytes(size, '\0');
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
    const std::string target = followLinks(path);
    std::error_code ignored;
    const fs::file_status existing = fs::status(toPath(target), ignored);
    if (fs::exists(existing) && !fs::is_regular_file(existing))
        return false;

    const std::string temporary = temporaryNameBeside(target);
    if (Native::writeNewFile(temporary, bytes) && Native::replaceFile(temporary, target))
        return true;
    fs::remove(toPath(temporary), ignored);
    return false;
}

} // namespace Fendrel
