#include "engine/project/file-systems/DiskFiles.h"

#include "platform/os/Paths.h"

#include <algorithm>
#include <fstream>

namespace Mvn {

namespace fs = std::filesystem;
using Fendrel::toPath;

PathKind pathKind(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(toPath(path), error);
    const bool namesNothing = error == std::errc::filename_too_long || error == std::errc::invalid_argument;
    if (status.type() == fs::file_type::not_found || namesNothing)
        return PathKind::Missing;
    if (error)
        throw fs::filesystem_error("exists", toPath(path), error);
    if (fs::is_directory(status))
        return PathKind::Folder;
    return fs::is_regular_file(status) ? PathKind::File : PathKind::Other;
}

std::string absolutePath(const std::string& path) {
    const fs::path given = toPath(path);
    if (given.is_absolute())
        return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(given, error);
    return error ? path : Fendrel::toUtf8(absolute);
}

InputFile::InputFile(const std::string& path) : stream(std::make_unique<std::ifstream>()) {
    // Only a regular file has a size, so nothing that could block, such as a pipe, is ever opened.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(toPath(path), error);
    if (!error)
        stream->open(toPath(path), std::ios::binary);
    if (isOpen())
        fileSize = size;
}

InputFile::~InputFile() = default;

bool InputFile::isOpen() const {
    return stream->is_open();
}

std::size_t InputFile::readInto(std::uint64_t offset, std::span<char> buffer) {
    if (offset >= fileSize)
        return 0;
    if (offset != position || !stream->good()) {
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(offset));
    }
    stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(stream->gcount());
    position = offset + count;
    return count;
}

std::string InputFile::read(std::uint64_t offset, std::uint64_t count) {
    std::string bytes(std::min(count, fileSize - std::min(offset, fileSize)), '\0');
    bytes.resize(readInto(offset, bytes));
    return bytes;
}

} // namespace Mvn
