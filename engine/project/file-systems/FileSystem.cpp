#include "engine/project/file-systems/FileSystem.h"

#include "engine/base/text/Compression.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/Names.h"
#include "engine/project/file-systems/PhysicalFileSystem.h"
#include "engine/project/file-systems/VirtualFileSystem.h"
#include "engine/project/file-systems/ZipFileSystem.h"
#include "platform/os/Paths.h"

#include <algorithm>

namespace Mvn {
namespace {

/// Memory is taken a step at a time, so a size that is reported wrongly costs no more than one step.
constexpr std::int64_t kReadStepBytes = 16 << 20;

std::int64_t reportedSize(FileSystem::Handle& handle) {
    handle.seek(0, FileSystem::Handle::Origin::End);
    return handle.tell();
}

std::string readFromStart(FileSystem::Handle& handle, std::int64_t size) {
    handle.rewind();
    std::string bytes;
    for (std::int64_t left = size; left > 0; left -= kReadStepBytes) {
        const std::size_t start = bytes.size();
        const auto wanted = static_cast<std::size_t>(std::min(left, kReadStepBytes));
        bytes.resize(start + wanted);
        const std::size_t count = handle.read(bytes.data() + start, 1, wanted);
        bytes.resize(start + count);
        if (count < wanted)
            break;
    }
    return bytes;
}

} // namespace

std::unique_ptr<FileSystem> FileSystem::create(const std::string& path) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Folder)
        return std::make_unique<PhysicalFileSystem>(path);
    if (kind != PathKind::File)
        return nullptr;
    if (hasExtension(path, "zip"))
        return std::make_unique<ZipFileSystem>(path);
    return std::make_unique<VirtualFileSystem>(path);
}

std::unique_ptr<FileSystem> FileSystem::createFollowingLinks(const std::string& path) {
    std::unique_ptr<FileSystem> fileSystem = create(path);
    return fileSystem ? std::move(fileSystem) : create(Fendrel::joinPath(path, ""));
}

std::unique_ptr<FileSystem::Handle> FileSystem::openFile(const std::string& name, unsigned mode) {
    std::unique_ptr<Handle> handle = createHandle();
    return handle && handle->open(name, mode) ? std::move(handle) : nullptr;
}

std::string FileSystem::readFile(const std::string& name, bool inflate) {
    const std::unique_ptr<Handle> handle = openFile(normalizeSeparators(name));
    return handle ? readAll(*handle, inflate) : std::string();
}

std::string FileSystem::readFileInFolder(const std::string& folder, const std::string& name, bool inflate) {
    return readFile(folder + '/' + name, inflate);
}

std::string FileSystem::readAll(Handle& handle, bool inflate) {
    std::string bytes = readFromStart(handle, reportedSize(handle));
    if (inflate && Fendrel::looksCompressed(bytes)) {
        if (std::optional<std::string> inflated = Fendrel::inflateZlib(bytes))
            return std::move(*inflated);
    }
    return bytes;
}

std::optional<std::string> FileSystem::readExactly(Handle& handle) {
    const std::int64_t size = reportedSize(handle);
    std::string bytes = readFromStart(handle, size);
    if (std::ssize(bytes) != size)
        return std::nullopt;
    return bytes;
}

std::vector<std::string> FileSystem::listFiles(const std::string& extension, const std::string& folder, int depth) {
    std::vector<std::string> names;
    const auto collect = [&](const std::string& name) {
        if (hasExtension(name, extension))
            names.push_back(name);
    };
    forEachFile(collect, folder, depth);
    std::ranges::sort(names);
    return names;
}

std::vector<std::string> FileSystem::enumerate(const std::string& pattern) {
    std::vector<std::string> names;
    const auto collect = [&](const std::string& name) {
        if (pattern == "*" || hasExtension(name, pattern))
            std::ranges::replace(names.emplace_back(name), '\\', '/');
    };
    forEachFile(collect, "", kAnyDepth);
    return names;
}

bool FileSystem::writeFile(const std::string& name, const std::string& data, bool createNew) {
    if (createNew)
        return save(name, data);
    const std::unique_ptr<Handle> handle = openFile(name, kWrite | kBinary);
    return handle && handle->write(data.data(), 1, data.size()) == data.size() && handle->close();
}

bool FileSystem::copyFrom(FileSystem* source, const std::string& sourceName, const std::string& targetName,
                          std::uint8_t flags) {
    const std::unique_ptr<Handle> handle = source ? source->openFile(sourceName) : nullptr;
    return handle && writeFromHandle(*handle, targetName, flags);
}

} // namespace Mvn
