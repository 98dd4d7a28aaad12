/*
 * Serves the entries of a zip file by name through handles that each hold one extracted entry in
 * memory. A handle's open goes through extract, which finds the entry and unpacks it under the
 * mutex; its reads then need only the handle's own copy. Entry pointers and name views point into
 * the current reader, so they may be used only while the mutex is held.
 */
#include "engine/project/file-systems/ZipFileSystem.h"

#include "engine/project/file-systems/EntryHandle.h"
#include "engine/project/file-systems/Names.h"

#include <unordered_set>

namespace Mvn {
namespace {

// Bytes outside A to Z pass unchanged, so multi-byte characters stay intact and the locale plays
// no part.
char asciiLower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

class ZipFileHandle final : public EntryHandle {
public:
    explicit ZipFileHandle(ZipFileSystem& owner) : owner(owner) {}

    bool open(const std::string& name, unsigned) override {
        // Resets the position as well, so an entry opened on a used handle starts at 0 and a
        // failed open leaves no old data.
        close();
        data = owner.extract(name);
        size = data ? std::ssize(*data) : 0;
        return data.has_value();
    }

    bool close() override {
        data.reset();
        position = size = 0;
        return true;
    }

    bool seek(std::int64_t offset, Origin origin) override { return moveTo(offset, origin); }

    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) override {
        const std::size_t elements = elementsAhead(elementSize, count);
        if (elements > 0)
            position += data->copy(static_cast<char*>(buffer), elements * elementSize, position);
        return elements;
    }

private:
    ZipFileSystem& owner;
    std::optional<std::string> data;
};

} // namespace

ZipFileSystem::ZipFileSystem(std::string zipPath)
    : path(std::move(zipPath)), reader(std::make_unique<ZipReader>(path)) {}

void ZipFileSystem::refresh() {
    const std::scoped_lock lock(mutex);
    reader = std::make_unique<ZipReader>(path);
}

std::unique_ptr<FileSystem::Handle> ZipFileSystem::createHandle() {
    return std::make_unique<ZipFileHandle>(*this);
}

bool ZipFileSystem::isFile(const std::string& name) const {
    const std::scoped_lock lock(mutex);
    return findEntry(name) != nullptr;
}

void ZipFileSystem::forEachFile(const FileCallback& callback, const std::string& folder, int depth) {
    // The lock is gone again once fileNames returns. Held during the callbacks, it would block a
    // callback that opens an entry, since the mutex is not recursive.
    reportListed(fileNames(), callback, folder, depth);
}

std::optional<std::string> ZipFileSystem::extract(const std::string& name) {
    const std::scoped_lock lock(mutex);
    const ZipReader::Entry* entry = findEntry(name);
    return entry ? reader->extract(*entry) : std::nullopt;
}

// The caller holds the mutex for as long as it uses the result, because refresh destroys the
// entries. When several names match, the first in the directory wins.
const ZipReader::Entry* ZipFileSystem::findEntry(std::string_view name) const {
    if (!staysBelowRoot(name))
        return nullptr;
    for (const ZipReader::Entry& entry : reader->entries()) {
        if (std::ranges::equal(entry.name, name, {}, asciiLower, asciiLower))
            return &entry;
    }
    return nullptr;
}

std::vector<std::string> ZipFileSystem::fileNames() const {
    const std::scoped_lock lock(mutex);
    std::vector<std::string> names;
    // The views refer to the reader's entries, not to the strings in the result, which may move as
    // that vector grows.
    std::unordered_set<std::string_view> seen; // A zip file may hold a name twice.
    for (const ZipReader::Entry& entry : reader->entries()) {
        if (!entry.isFolder && staysBelowRoot(entry.name) && seen.insert(entry.name).second)
            names.push_back(entry.name);
    }
    return names;
}

} // namespace Mvn
