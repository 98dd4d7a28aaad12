/*
 * Maps names to native paths below a root folder and carries out reads, listings and changes
 * there. Every name passes through `resolve`, and a change also through `resolveForChange`, which
 * asks the write check, before the disk is touched. Handles keep a reference to the file system
 * for these checks, so it must outlive them. Listing collects and sorts one folder at a time and
 * descends recursively, calling back as it goes.
 */
#include "engine/project/file-systems/PhysicalFileSystem.h"

#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/Names.h"
#include "platform/os/Files.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace Mvn {
namespace {

namespace fs = std::filesystem;
using Fendrel::toPath;
using Fendrel::toUtf8;

/// The native path of a name that stays below the root, also once links are followed. ".." is taken out first, or a
/// link could lead it elsewhere; a link that leads out of the root is refused as ".." is.
std::optional<fs::path> resolve(const std::string& root, const std::string& name) {
    if (!staysBelowRoot(name))
        return std::nullopt;
    // If "skins" is a link to another folder, the system would take "skins/../a.txt" to the parent
    // of that other folder. Normalized as text it is "a.txt" below the root, and the link is not
    // involved.
    const fs::path relative = toPath(name).lexically_normal();
    // An empty name stands for the root itself. Appending an empty path would add a separator to
    // its end.
    const fs::path path = relative.empty() ? toPath(root) : toPath(root) / relative;
    if (!Fendrel::linksStayBelow(toPath(root), relative))
        return std::nullopt;
    return path;
}

/// `resolve`, for a change that the file system allows.
std::optional<fs::path> resolveForChange(const PhysicalFileSystem& owner, const std::string& name) {
    std::optional<fs::path> path = resolve(owner.rootPath(), name);
    // The write check gets the full native path with ".." already removed, so a rule that compares
    // path prefixes is not misled by it.
    return path && owner.mayWrite(toUtf8(*path)) ? path : std::nullopt;
}

// Without `kCreate`, `in` is always set, also for writing alone: `out` by itself would truncate
// the file, while `in | out` keeps its content and fails if it is missing. `kCreate` empties or
// creates the file and implies writing, even without `kWrite`.
std::ios::openmode streamMode(unsigned mode) {
    const auto flagIf = [mode](unsigned bit, std::ios::openmode flag) {
        return mode & bit ? flag : std::ios::openmode{};
    };
    const std::ios::openmode access = mode & FileSystem::kCreate
                                          ? std::ios::out | std::ios::trunc | flagIf(FileSystem::kRead, std::ios::in)
                                          : std::ios::in | flagIf(FileSystem::kWrite, std::ios::out);
    return access | flagIf(FileSystem::kBinary, std::ios::binary);
}

class PhysicalFileHandle final : public FileSystem::Handle {
public:
    explicit PhysicalFileHandle(const PhysicalFileSystem& owner) : owner(owner) {}

    bool open(const std::string& name, unsigned mode) override {
        // A stream that is still open refuses a second open. Closing first also means that a
        // refused name leaves the handle closed instead of on the previous file.
        close();
        const bool changes = (mode & (FileSystem::kWrite | FileSystem::kCreate)) != 0;
        const std::optional<fs::path> path = changes ? resolveForChange(owner, name) : resolve(owner.rootPath(), name);
        // A folder would open without being readable, and a pipe would block.
        std::error_code ignored;
        if (path && (fs::is_regular_file(*path, ignored) || !fs::exists(*path, ignored)))
            stream.open(*path, streamMode(mode));
        return stream.is_open();
    }

    bool close() override {
        // Buffered data may reach the disk only now, so this is where a full disk can show. The
        // buffer's close also answers null when nothing is open, hence the test before it.
        const bool stored = !stream.is_open() || stream.rdbuf()->close() != nullptr;
        stream.clear();
        return stored;
    }

    bool seek(std::int64_t offset, Origin origin) override {
        const auto from = origin == Origin::Start ? std::ios::beg
                          : origin == Origin::End ? std::ios::end
                                                  : std::ios::cur;
        // A read that met the end leaves the fail bit set, and `seekg` does nothing while it is.
        stream.clear();
        return !stream.seekg(offset, from).fail();
    }

    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) override {
        if (elementSize == 0)
            return 0;
        stream.clear();
        stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(elementSize * count));
        // Only whole elements count. With 10 bytes left, asking for three elements of 4 bytes
        // answers 2, yet the stream has moved past all 10 bytes.
        return static_cast<std::size_t>(stream.gcount()) / elementSize;
    }

    std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) override {
        if (elementSize == 0)
            return 0;
        stream.clear();
        stream.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(elementSize * count));
        // A failure answers 0 even if some bytes were taken. Success means only that the stream
        // accepted them; `close` tells whether they were stored.
        return stream.fail() ? 0 : count;
    }

    std::int64_t tell() const override {
        // Asks the buffer and not the stream, because `tellg` answers -1 once a short read has set
        // the fail bit.
        return stream.is_open() ? std::streamoff(stream.rdbuf()->pubseekoff(0, std::ios::cur)) : 0;
    }

    /// Set by a read that met the end, not by a seek.
    bool eof() const override { return !stream.is_open() || stream.eof(); }

private:
    const PhysicalFileSystem& owner;
    std::fstream stream;
};

// One listing of a folder tree. It holds references to the file system and the callback, so it
// must not outlive the call that makes it.
class FolderWalk {
public:
    FolderWalk(const PhysicalFileSystem& owner, const FileSystem::FileCallback& report)
        : owner(owner), report(report) {}

    // `levelsLeft` counts the folder levels that may still be entered: at 1 the subfolders are
    // walked with 0, which reports their files and goes no deeper. Without limit it is -1, and the
    // maximum holds it there instead of letting it run down to -2 and on. `prefix` is empty or
    // ends in '/'.
    void walk(const fs::path& folder, const std::string& prefix, int levelsLeft) {
        if (isBeingWalked(folder))
            return;
        ancestors.push_back(folder);
        for (const auto& [name, path] : sortedEntries(folder)) {
            if (!name.ends_with('/'))
                report(prefix + name);
            else if (levelsLeft != 0)
                walk(path, prefix + name, std::max(levelsLeft - 1, FileSystem::kAnyDepth));
        }
        ancestors.pop_back();
    }

private:
    /// A link may lead back to a folder further up.
    bool isBeingWalked(const fs::path& folder) const {
        std::error_code ignored;
        // Only the folders on the current path are compared, by identity and not by spelling. This
        // ends a cycle, while a folder reached by two separate routes is listed under both.
        return std::ranges::any_of(ancestors, [&](const fs::path& up) { return fs::equivalent(up, folder, ignored); });
    }

    /// The visible files, and the folders with a '/' after their names, which sorts them as whole names would. What a
    /// link leads to outside the root cannot be read, and is left out.
    const fs::path& followedRoot() {
        // Worked out at the first link met and kept for the rest of the walk, so a tree without
        // links never needs it.
        if (!rootFollowed) {
            followedLinksOfRoot = Fendrel::followAllLinks(toPath(owner.rootPath()));
            rootFollowed = true;
        }
        return followedLinksOfRoot;
    }

    std::map<std::string, fs::path> sortedEntries(const fs::path& folder) {
        // The '/' matters for the order: '.' sorts before '/', so "a.txt" comes before "a/b". With
        // the bare folder name "a" as the key, "a/b" would come first. The map is complete before
        // anything is reported, so a callback that adds files does not disturb the iteration.
        std::map<std::string, fs::path> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = toUtf8(entry.path().filename());
            std::error_code ignored;
            // This must come before the type tests, which follow links and would describe the
            // target.
            if (Fendrel::isLink(entry.path()) && !Fendrel::leadsBelow(entry.path(), followedRoot()))
                continue;
            if (entry.is_directory(ignored))
                entries.emplace(name + '/', entry.path());
            else if (entry.is_regular_file(ignored) && !owner.isHidden(toUtf8(entry.path())))
                entries.emplace(name, entry.path());
        }
        return entries;
    }

    const PhysicalFileSystem& owner;
    const FileSystem::FileCallback& report;
    bool rootFollowed = false;
    fs::path followedLinksOfRoot;
    std::vector<fs::path> ancestors;
};

} // namespace

PhysicalFileSystem::PhysicalFileSystem(const std::string& path) : root(absolutePath(path.empty() ? "." : path)) {}

std::unique_ptr<FileSystem::Handle> PhysicalFileSystem::createHandle() {
    std::error_code ignored;
    return fs::exists(toPath(root), ignored) ? std::make_unique<PhysicalFileHandle>(*this) : nullptr;
}

bool PhysicalFileSystem::isFile(const std::string& name) const {
    const std::optional<fs::path> path = resolve(root, name);
    std::error_code ignored;
    return path && fs::is_regular_file(*path, ignored);
}

bool PhysicalFileSystem::isHidden(const std::string& path) const {
    constexpr fs::perms kAnyReader = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    if (path.empty() || path.starts_with('.'))
        return true;
    std::error_code ignored;
    const fs::file_status status = fs::status(toPath(path), ignored);
    // A file whose status cannot be had does not count as hidden here; one without any read
    // permission does.
    return fs::exists(status) && (status.permissions() & kAnyReader) == fs::perms::none;
}

void PhysicalFileSystem::forEachFile(const FileCallback& callback, const std::string& folder, int depth) {
    const std::optional<fs::path> path = resolve(root, folder);
    if (!path)
        return;
    // Listing the user's presets for the first time is what makes the folder that they are saved in.
    std::error_code ignored;
    // Refusal by the write check only skips the creation, and an existing folder is still listed.
    // Just the last component is created, so with a missing parent nothing is reported.
    if (mayWrite(toUtf8(*path)))
        fs::create_directory(*path, ignored);
    // Any negative depth becomes `kAnyDepth`, since the walk treats only 0 as the end.
    if (fs::is_directory(*path, ignored))
        FolderWalk(*this, callback).walk(*path, "", std::max(depth, kAnyDepth));
}

bool PhysicalFileSystem::save(const std::string& name, const std::string& data) {
    const std::optional<fs::path> path = resolveForChange(*this, name);
    return path && Fendrel::writeWholeFile(toUtf8(*path), data);
}

bool PhysicalFileSystem::writeFromHandle(Handle& source, const std::string& name, std::uint8_t, Handle* target) {
    const std::optional<fs::path> path = resolveForChange(*this, name);
    // Read before anything is written: the source may be the very file that is replaced.
    const std::optional<std::string> data = path ? readExactly(source) : std::nullopt;
    if (!data)
        return false;
    // `save` and a handle's `open` do not create folders, so the parents have to exist before
    // either is used.
    if (toPath(name).has_parent_path())
        fs::create_directories(path->parent_path());
    if (!target)
        return save(name, *data);

    // Opening with `kCreate` empties the file, so unlike `save` this route does not keep the old
    // content if the write then fails.
    if (!target->open(name, kCreate | kRead | kBinary))
        return false;
    const bool written = target->write(data->data(), 1, data->size()) == data->size();
    // `close` stands first so that it also runs after a short write.
    return target->close() && written;
}

bool PhysicalFileSystem::createFolder(const std::string& name) {
    const std::optional<fs::path> path = resolveForChange(*this, name);
    if (path)
        fs::create_directories(*path);
    return path.has_value();
}

bool PhysicalFileSystem::remove(const std::string& name) {
    const std::optional<fs::path> path = resolveForChange(*this, name);
    std::error_code error;
    if (path)
        fs::remove(*path, error);
    // `fs::remove` reports a missing file without setting an error, which is why that answers
    // true.
    return path && !error;
}

bool PhysicalFileSystem::rename(const std::string& from, const std::string& to) {
    const std::optional<fs::path> oldPath = resolveForChange(*this, from);
    // Both ends are checked, since a rename changes the old place as well as the new one. An
    // existing file at the new path is replaced.
    const std::optional<fs::path> newPath = resolveForChange(*this, to);
    if (!oldPath || !newPath)
        return false;
    std::error_code error;
    fs::rename(*oldPath, *newPath, error);
    return !error;
}

} // namespace Mvn
