/*
 * Writes a list of named contents to disk in one of three forms and returns the path. The folder
 * and the archive go through the engine's own file systems, while the zip is put together here
 * field by field.
 */
#include "tests/support/storage/Archives.h"

#include "engine/base/text/Compression.h"
#include "engine/base/text/LittleEndian.h"
#include "engine/project/file-systems/PhysicalFileSystem.h"
#include "engine/project/file-systems/VirtualFileSystem.h"

#include <zlib.h>

#include <stdexcept>

namespace Testing {
namespace {

template <typename Field>
std::string fields(std::initializer_list<std::size_t> values) {
    std::string bytes;
    for (const std::size_t value : values)
        Fendrel::appendLittleEndian(bytes, static_cast<Field>(value));
    return bytes;
}

constexpr auto shorts = fields<std::uint16_t>;
constexpr auto words = fields<std::uint32_t>;

/// A zlib stream without its two header bytes and four checksum bytes.
std::string rawDeflate(const std::string& bytes) {
    const std::string stream = Fendrel::deflateZlib(bytes).value();
    // The two header bytes and the four at the end make 6: a stream of 20 bytes leaves the 14 that
    // start at offset 2. Zip entries hold this bare form.
    return stream.substr(2, stream.size() - 6);
}

} // namespace

std::string writeFolder(const TemporaryFolder& folder, const std::string& name, const FileTree& files) {
    Mvn::PhysicalFileSystem(folder.path()).createFolder(name);
    for (const auto& [fileName, bytes] : files)
        folder.write(name + '/' + fileName, bytes);
    return folder.path(name);
}

std::string writeZip(const TemporaryFolder& folder, const std::string& name, const FileTree& files, bool deflated) {
    constexpr std::size_t kVersion = 20;
    std::string body, directory;
    for (const auto& [fileName, bytes] : files) {
        const std::string stored = deflated ? rawDeflate(bytes) : bytes;
        // The checksum covers the unpacked bytes, whether or not the entry is deflated.
        const std::size_t crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
        // These fields stand in the same order in an entry's local header and in its directory
        // record, so one string serves both.
        const std::string common = shorts({kVersion, 0, deflated ? 8u : 0u, 0, 0}) +
                                   words({crc, stored.size(), bytes.size()}) + shorts({fileName.size(), 0});
        // This must come before the body grows, because body.size() is the offset of this entry's
        // local header. The first entry gets 0; if it has a one-letter name and 5 stored bytes,
        // the second gets 30 + 1 + 5 = 36.
        directory += "PK\1\2" + shorts({kVersion}) + common + shorts({0, 0, 0}) + words({0, body.size()}) + fileName;
        body += "PK\3\4" + common + fileName + stored;
    }
    // The directory follows the body, so its offset is the body's size. The number of files is a
    // 16-bit field, which limits the list to 65535.
    const std::string end =
        "PK\5\6" + shorts({0, 0, files.size(), files.size()}) + words({directory.size(), body.size()}) + shorts({0});
    return folder.write(name, body + directory + end);
}

std::string writeArchive(const TemporaryFolder& folder, const std::string& name, const FileTree& files, int flags) {
    const TemporaryFolder staging;
    Mvn::PhysicalFileSystem source(staging.path());
    Mvn::VirtualFileSystem archive(folder.write(name, ""));
    for (const auto& [fileName, bytes] : files) {
        // Each turn overwrites the same staging file, which is copied into the archive under its
        // real name.
        staging.write("entry", bytes);
        if (!archive.copyFrom(&source, "entry", fileName, static_cast<std::uint8_t>(flags)))
            throw std::runtime_error("cannot pack " + fileName);
    }
    return archive.rootPath();
}

} // namespace Testing
