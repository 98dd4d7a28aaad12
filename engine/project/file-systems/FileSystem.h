// The storage behind all content: a folder, a zip file or a packed archive. Several threads may read one file system,
// each through handles of its own; the audio thread never does.
//
// A name is a path below the root, with '/' between its components. Names and native paths are UTF-8. Failures are
// answered, except where a comment says that they are thrown (as std::runtime_error).
#pragma once

#include "engine/script/Scriptable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Mvn {

class FileSystem : public mvnbind::Scriptable {
public:
    /// Bits of the mode that a file is opened with. Zip files and packed archives only ever read.
    enum Mode : unsigned { kBinary = 1, kRead = 2, kWrite = 4, kCreate = 8 };
    /// A listing depth without limit. Depth 0 lists only the files directly in the folder.
    static constexpr int kAnyDepth = -1;

    using FileCallback = std::function<void(const std::string& name)>;

    /// An open file. It is used by one thread at a time and must not outlive its file system.
    class Handle {
    public:
        /// From the end, a zip or archive entry counts the offset backwards and a folder's file forwards.
        enum class Origin { Start, Current, End };

        virtual ~Handle() = default;

        /// Closes what was open first.
        virtual bool open(const std::string& name, unsigned mode) = 0;
        /// False when written data could not be stored.
        virtual bool close() = 0;
        virtual bool seek(std::int64_t offset, Origin origin) = 0;
        /// Both answer the number of whole elements moved; 0 on a closed handle.
        virtual std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) = 0;
        virtual std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) = 0;
        virtual std::int64_t tell() const = 0;
        virtual bool eof() const = 0;

        void rewind() { seek(0, Origin::Start); }
    };

    /// A folder, a file that ends in ".zip", or any other regular file as a packed archive; null for anything else.
    /// Throws when the path's status cannot be had for another reason than that it is missing.
    static std::unique_ptr<FileSystem> create(const std::string& path);
    /// `create`, tried again with a separator at the end, so that a folder behind a link opens as a folder.
    static std::unique_ptr<FileSystem> createFollowingLinks(const std::string& path);

    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    /// The folder or file that this was made from.
    virtual const std::string& rootPath() const = 0;
    /// Reads the table of a zip file or an archive again. Open handles stay usable.
    virtual void refresh() {}

    // Reading.

    /// An unopened handle, or null when the root is gone.
    virtual std::unique_ptr<Handle> createHandle() = 0;
    /// An open handle, or null.
    std::unique_ptr<Handle> openFile(const std::string& name, unsigned mode = kRead | kBinary);

    /// A whole file; empty when it cannot be read. Here alone, the name may hold backslashes and doubled separators.
    /// With `inflate`, a file that is a zlib stream is unpacked.
    std::string readFile(const std::string& name, bool inflate = true);
    std::string readFileInFolder(const std::string& folder, const std::string& name, bool inflate = true);
    static std::string readAll(Handle& handle, bool inflate);
    std::string load(const std::string& name) { return readFile(name); }

    // Listing.

    virtual bool isFile(const std::string& name) const = 0;
    /// Whether a listing leaves this native path out.
    virtual bool isHidden(const std::string& /*path*/) const { return false; }

    /// Reports every file down to `depth` folders below `folder` ("" is the root), by its name relative to `folder`.
    /// A folder file system creates a missing `folder`, and throws when one that exists cannot be read.
    virtual void forEachFile(const FileCallback& callback, const std::string& folder, int depth) = 0;
    /// Those of these names that have the extension (given without its dot), in ascending byte order.
    std::vector<std::string> listFiles(const std::string& extension, const std::string& folder, int depth);
    /// Every file that has the extension, or every file for "*", in listing order.
    std::vector<std::string> enumerate(const std::string& pattern);

    // Writing. Only a folder can do all of it; a packed archive can only gain entries.

    /// Replaces or creates a file in a folder that exists. A failure leaves the old file.
    virtual bool save(const std::string& /*name*/, const std::string& /*data*/) { return false; }
    /// `save`, or without `createNew` a write over the start of a file that exists.
    bool writeFile(const std::string& name, const std::string& data, bool createNew = true);

    /// Stores the whole content of `source`. `flags` are an archive entry's (ArchiveFormat.h). A folder writes through
    /// `target` when one is given, and throws when it cannot create the file's parent folders.
    virtual bool writeFromHandle(Handle& /*source*/, const std::string& /*name*/, std::uint8_t /*flags*/,
                                 Handle* /*target*/ = nullptr) {
        return false;
    }
    /// `source` may be null, which fails.
    bool copyFrom(FileSystem* source, const std::string& sourceName, const std::string& targetName, std::uint8_t flags);

    /// Creates a folder with its parents, and throws when that fails. Storage without folders answers true.
    virtual bool createFolder(const std::string& /*name*/) { return true; }
    /// Removes a file or an empty folder. True also when there was none.
    virtual bool remove(const std::string& /*name*/) { return false; }
    virtual bool rename(const std::string& /*from*/, const std::string& /*to*/) { return false; }

    /// Decides before each change whether a native path may be written, created, renamed or removed; without one, any
    /// may. A change that it refuses fails as one at a path that cannot be opened does. Reading is left alone.
    using WriteCheck = std::function<bool(const std::string& path)>;
    void limitWrites(WriteCheck check) { writeCheck = std::move(check); }
    bool mayWrite(const std::string& path) const { return !writeCheck || writeCheck(path); }

protected:
    /// All the bytes of a handle, or nothing when it delivers fewer than it reports.
    static std::optional<std::string> readExactly(Handle& handle);

private:
    WriteCheck writeCheck;
};

} // namespace Mvn
