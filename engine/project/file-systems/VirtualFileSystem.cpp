/*
 * Keeps a table of the records in one archive file, reads entries through it and appends new ones.
 * The table is filled on construction and on refresh by walking the records from the header on. A
 * handle copies its entry out of the table and then reads with a file of its own, undoing the
 * scrambling as it goes. The mutex guards the table and `tableEnd`, and is held during an append
 * so that both stay in step with the file.
 */
#include "engine/project/file-systems/VirtualFileSystem.h"

#include "engine/base/text/LittleEndian.h"
#include "engine/project/file-systems/ArchiveFormat.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/EntryHandle.h"
#include "engine/project/file-systems/Names.h"
#include "platform/os/Paths.h"

#include <chrono>
#include <fstream>

namespace Mvn {
namespace {

namespace fs = std::filesystem;
using namespace ArchiveFormat;
using Fendrel::appendLittleEndian, Fendrel::readLittleEndian;
using std::uint16_t, std::uint32_t, std::uint64_t, std::uint8_t;

/// The key, a zero word and the check word.
constexpr std::size_t kRecordLeadBytes = 12;
// The third of the three 4-byte words.
constexpr std::size_t kCheckWordOffset = 8;
// One byte of flags and four of size, which follow the name.
constexpr std::size_t kFlagsAndSizeBytes = 5;

// Reads one entry. It works on a copy of the table's entry, so a later refresh or append does not
// move an open handle.
class VirtualHandle final : public EntryHandle {
public:
    explicit VirtualHandle(const VirtualFileSystem& owner) : owner(owner) {}

    bool open(const std::string& name, unsigned) override {
        close();
        const std::optional<VirtualFileSystem::Entry> entry = owner.findEntry(name);
        if (!entry)
            return false;
        if (!file.emplace(owner.rootPath()).isOpen()) {
            close();
            return false;
        }
        dataOffset = entry->offset;
        size = entry->bytesPresent;
        // The map is built from the stated size, not from `bytesPresent`, because the writer
        // scrambled with the stated one. A shortened entry would otherwise come out wrong.
        descrambler = ByteMap(entry->flags, name, entry->size).inverse();
        return true;
    }

    bool close() override {
        file.reset();
        // `read` uses `file` without testing it, and relies on `elementsAhead` finding nothing
        // ahead once the size is 0.
        position = size = 0;
        return true;
    }

    bool seek(std::int64_t offset, Origin origin) override {
        moveTo(offset, origin);
        return file.has_value();
    }

    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) override {
        const std::span wanted(static_cast<char*>(buffer), elementsAhead(elementSize, count) * elementSize);
        // An element size of 0 ends here too, before the division below.
        if (wanted.empty())
            return 0;
        const std::size_t elements = file->readInto(dataOffset + position, wanted) / elementSize;
        // The map is not told a position, so reading can start at any offset. If the file delivers
        // 10 bytes for 4-byte elements, 8 are unscrambled and counted, and the position moves by
        // 8.
        descrambler.apply(wanted.first(elements * elementSize));
        position += static_cast<std::int64_t>(elements * elementSize);
        return elements;
    }

private:
    const VirtualFileSystem& owner;
    std::optional<InputFile> file;
    uint64_t dataOffset = 0;
    ByteMap descrambler;
};

/// All of a record but its data.
std::string recordHead(const std::string& name, uint8_t flags, uint32_t dataSize) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of the clock. The key need not be unique, since records are
    // found by name and it only scrambles the name and forms the check word.
    const auto key = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    std::string head;
    for (const uint32_t word : {key, uint32_t{0}, key ^ kCheckConstant})
        appendLittleEndian(head, word);
    // The length is that of the plain name, so `scrambleName` must keep it. The caller has to
    // limit the name first, or the cast would cut the length. A 5-byte name gives a head of 12 + 2
    // + 5 + 5 = 24 bytes.
    appendLittleEndian(head, static_cast<uint16_t>(name.size()));
    head += scrambleName(name, key);
    appendLittleEndian(head, flags);
    appendLittleEndian(head, dataSize);
    return head;
}

/// Appends all of it, or cuts the file back to `oldSize`.
bool appendToFile(const std::string& path, uint64_t oldSize, std::string_view head, std::string_view data) {
    std::ofstream stream(Fendrel::toPath(path), std::ios::binary | std::ios::app);
    if (!stream)
        return false;
    stream << head << data;
    // Closing writes out what is still buffered, so the test for failure has to come after it.
    stream.close();
    std::error_code ignored;
    if (stream.fail())
        fs::resize_file(Fendrel::toPath(path), oldSize, ignored);
    return !stream.fail();
}

/// 0 for a missing file.
std::optional<uint64_t> sizeOnDisk(const std::string& path) {
    std::error_code error;
    const uint64_t size = fs::file_size(Fendrel::toPath(path), error);
    // A missing file counts as size 0, which equals the `tableEnd` of an empty table, so the first
    // write can create it. Any other error gives no value, which equals no `tableEnd` and stops
    // the write.
    if (error == std::errc::no_such_file_or_directory)
        return 0;
    return error ? std::nullopt : std::optional(size);
}

} // namespace

VirtualFileSystem::VirtualFileSystem(std::string path) : path(std::move(path)) {
    readTable();
}

void VirtualFileSystem::refresh() {
    const std::scoped_lock lock(mutex);
    readTable();
}

// The caller holds the mutex, except in the constructor, where no other thread can know the object
// yet. Locking here as well would lock it twice on one thread.
void VirtualFileSystem::readTable() {
    entries.clear();
    tableEnd = 0;
    InputFile file(path);
    if (file.read(0, kMagic.size()) != kMagic)
        return;

    tableEnd = kHeaderBytes;
    while (tableEnd + kRecordLeadBytes <= file.size()) {
        const std::string lead = file.read(tableEnd, kRecordLeadBytes);
        const auto key = readLittleEndian<uint32_t>(lead, 0);
        // A lead whose check word does not fit is stepped over as 12 bytes, and the search goes on
        // behind it.
        if ((readLittleEndian<uint32_t>(lead, kCheckWordOffset) ^ key) != kCheckConstant) {
            tableEnd += kRecordLeadBytes;
            continue;
        }

        const uint64_t lengthOffset = tableEnd + kRecordLeadBytes;
        const std::size_t nameLength = readLittleEndian<uint16_t>(file.read(lengthOffset, sizeof(uint16_t)), 0);
        const uint64_t nameOffset = lengthOffset + sizeof(uint16_t);
        const std::string rest = file.read(nameOffset, nameLength + kFlagsAndSizeBytes);
        // `tableEnd` stays at the start of the incomplete record and so differs from the file
        // size, which makes `writeFromHandle` refuse the file.
        if (rest.size() < nameLength + kFlagsAndSizeBytes)
            return;

        // Applying `scrambleName` again with the same key restores the name. A later record of the
        // same name overwrites the earlier one in the table.
        Entry& entry = entries[scrambleName(rest.substr(0, nameLength), key)];
        entry.flags = readLittleEndian<uint8_t>(rest, nameLength);
        entry.size = readLittleEndian<uint32_t>(rest, nameLength + 1);
        entry.offset = nameOffset + rest.size();
        // With a stated size of 1000 and 600 bytes left, 600 are present and `tableEnd` lands 400
        // past the end of the file, which ends the loop. The subtraction cannot wrap, because
        // everything up to the offset has just been read.
        entry.bytesPresent = static_cast<uint32_t>(std::min<uint64_t>(entry.size, file.size() - entry.offset));
        tableEnd = entry.offset + entry.size;
    }
}

std::unique_ptr<FileSystem::Handle> VirtualFileSystem::createHandle() {
    return std::make_unique<VirtualHandle>(*this);
}

std::optional<VirtualFileSystem::Entry> VirtualFileSystem::findEntry(const std::string& name) const {
    const std::scoped_lock lock(mutex);
    const auto found = entries.find(name);
    return found == entries.end() ? std::nullopt : std::optional(found->second);
}

std::vector<std::string> VirtualFileSystem::entryNames() const {
    const std::scoped_lock lock(mutex);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries)
        names.push_back(name);
    return names;
}

void VirtualFileSystem::forEachFile(const FileCallback& callback, const std::string& folder, int depth) {
    // The callback runs on copied names with the mutex released, in the map's ascending byte
    // order.
    reportListed(entryNames(), callback, folder, depth);
}

bool VirtualFileSystem::writeFromHandle(Handle& source, const std::string& name, uint8_t flags, Handle*) {
    if (!mayWrite(path))
        return false;
    std::optional<std::string> data = readExactly(source);
    if (!data || data->size() > kMaxDataBytes || name.empty() || name.size() > kMaxNameBytes)
        return false;
    const auto dataSize = static_cast<uint32_t>(data->size());
    // Other bits are dropped before the map and the record use the flags, so that a reader builds
    // the inverse of the same map.
    flags &= kXor | kSubstituted;
    ByteMap(flags, name, dataSize).apply(*data);

    const std::scoped_lock lock(mutex);
    const std::optional<uint64_t> fileSize = sizeOnDisk(path);
    // If the table ends at 500 and another program has appended 80 bytes, the size is 580 and
    // reading again moves `tableEnd` to 580. A file of 300 bytes that is no archive stays at 0 and
    // is refused by the second test.
    if (fileSize != tableEnd)
        readTable(); // Somebody else may have written since.
    if (fileSize != tableEnd)
        return false;

    std::string head;
    // The header goes out in the same append as the first record, so a failure cuts both away
    // together.
    if (tableEnd == 0)
        head = std::string(kMagic) + std::string(kHeaderBytes - kMagic.size(), '\0');
    head += recordHead(name, flags, dataSize);
    if (!appendToFile(path, tableEnd, head, *data))
        return false;

    // The table changes only after the append has succeeded, and before `tableEnd` moves, because
    // the offset is counted from the old end. With an end of 500, a head of 24 and 100 bytes of
    // data, the data lies at 524 and the new end is 624.
    entries[name] = {.flags = flags, .offset = tableEnd + head.size(), .size = dataSize, .bytesPresent = dataSize};
    tableEnd += head.size() + dataSize;
    return true;
}

} // namespace Mvn
