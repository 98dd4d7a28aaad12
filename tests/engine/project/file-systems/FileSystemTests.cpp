// What every kind of storage must do alike, and the helpers above them.
#include "engine/project/file-systems/FileSystem.h"

#include "engine/base/text/Compression.h"
#include "engine/project/file-systems/ArchiveFormat.h"
#include "engine/project/file-systems/EntryHandle.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

#include <thread>

using namespace Mvn;
using testing::ElementsAre;
using testing::IsEmpty;
using Origin = FileSystem::Handle::Origin;

namespace {

// Steps of 7 give 256 different bytes before repeating, and i / 256 shifts each further block by
// one. Byte 0 is 0 and byte 256 is 1, so a block read from the wrong place shows up.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    return bytes;
}

// Kept in byte order, which is the order the listing test expects: ui.json precedes ui/ because a
// dot sorts before a slash, and B precedes a. The uix folder catches a search for ui that compares
// prefixes without the slash.
const Testing::FileTree kTree = {
    {"data/0", pattern(0)},       {"data/1", pattern(1)},
    {"data/16", pattern(16)},     {"data/17", pattern(17)},
    {"data/5000", pattern(5000)}, {"packed.json", Fendrel::deflateZlib("inflated").value()},
    {"ui.json", "xylophone"},     {"ui/B.PNG", "B"},
    {"ui/a.png", "0123456789"},   {"ui/sub/c.png", "c"},
    {"uix/\xC3\xA9.png", "e"},
};

/// Runs a check on the same tree in every form of storage.
void forEachStorage(const std::function<void(FileSystem&)>& check) {
    const Testing::TemporaryFolder folder;
    // Lies beside the storages, so that ../x names a real file that must stay out of reach.
    folder.write("x", "outside");
    // One entry is a packed archive named .ZIP, so create must not mistake it for a zip file.
    for (const std::string& path :
         {writeFolder(folder, "folder", kTree), writeZip(folder, "deflated.zip", kTree),
          writeZip(folder, "stored.zip", kTree, false), writeArchive(folder, "plain.ZIP", kTree),
          writeArchive(folder, "xor.mvnz", kTree, ArchiveFormat::kXor),
          writeArchive(folder, "substituted.mvnz", kTree, ArchiveFormat::kSubstituted)}) {
        SCOPED_TRACE(path);
        check(*FileSystem::create(path));
    }
}

TEST(FileSystem, EveryStorageReadsAlike) {
    forEachStorage([](FileSystem& content) {
        for (const auto& [name, bytes] : kTree) {
            EXPECT_TRUE(content.isFile(name)) << name;
            EXPECT_EQ(content.readFile(name, false), bytes) << name;
        }
        EXPECT_EQ(content.load("packed.json"), "inflated");
        // The text starts with x, which is also the usual first byte of zlib data. It must come
        // back unchanged and not be taken for compressed text.
        EXPECT_EQ(content.load("ui.json"), "xylophone");
        // Mixed, doubled and trailing separators have to lead to the same folder.
        EXPECT_EQ(content.readFileInFolder("ui\\\\sub/", "c.png"), "c");
        // A folder, paths that climb out and a leading slash are refused alike, not just missing
        // names.
        for (const char* name : {"missing", "ui", "../x", "ui/../../x", "/ui.json"}) {
            EXPECT_FALSE(content.isFile(name)) << name;
            EXPECT_FALSE(content.openFile(name)) << name;
        }
    });
}

TEST(FileSystem, EveryStorageListsAlike) {
    forEachStorage([](FileSystem& content) {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : kTree)
            names.push_back(name);
        EXPECT_EQ(content.enumerate("*"), names);
        EXPECT_THAT(content.enumerate("json"), ElementsAre("packed.json", "ui.json"));
        // Depth 0 stays in the folder itself and depth 1 goes one level below, with names relative
        // to the folder. B.PNG is missing because the extension is compared with its case.
        EXPECT_THAT(content.listFiles("png", "ui", 0), ElementsAre("a.png"));
        EXPECT_THAT(content.listFiles("png", "ui/", 1), ElementsAre("a.png", "sub/c.png"));
        EXPECT_THAT(content.listFiles("png", "", 1), ElementsAre("ui/a.png", "uix/\xC3\xA9.png"));
        EXPECT_THAT(content.listFiles("png", "no/such", FileSystem::kAnyDepth), IsEmpty());

        std::string read;
        // Reading from inside the callback must work, so the walk may not hold a lock that the
        // read needs.
        content.forEachFile([&](const std::string& name) { read += content.readFileInFolder("ui", name); }, "ui", 0);
        EXPECT_EQ(read, "B0123456789");
    });
}

TEST(FileSystem, EveryHandleReadsWholeElementsFromWhereItWasPut) {
    forEachStorage([](FileSystem& content) {
        const auto handle = content.openFile("ui/a.png");
        // Room for the longest read, 12 bytes, and a final zero that lets the buffer be compared
        // as a string.
        char buffer[13] = {};
        EXPECT_TRUE(handle->seek(6, Origin::Start));
        EXPECT_TRUE(handle->seek(-2, Origin::Current));
        EXPECT_EQ(handle->read(buffer, 2, 2), 2u);
        EXPECT_STREQ(buffer, "4567");
        EXPECT_EQ(handle->tell(), 8);
        EXPECT_FALSE(handle->eof());
        handle->rewind();
        // Asks for three elements of 4 bytes, but the file has 10 bytes, so two whole elements are
        // counted. An element size of 0 must give 0 and not a division by zero.
        EXPECT_EQ(handle->read(buffer, 4, 3), 2u);
        EXPECT_EQ(handle->read(buffer, 0, 3), 0u);
        handle->seek(100, Origin::Current);
        EXPECT_EQ(handle->read(buffer, 1, 1), 0u);
        EXPECT_TRUE(handle->eof());
        EXPECT_EQ(handle->write("a", 1, 1), 0u);

        handle->close();
        // A closed handle fails quietly instead of touching what it has released.
        EXPECT_FALSE(handle->seek(0, Origin::Start));
        EXPECT_EQ(handle->read(buffer, 1, 1), 0u);
    });
}

TEST(FileSystemThreads, SeveralThreadsReadWhileTheTableIsReadAgain) {
    forEachStorage([](FileSystem& content) {
        const auto reader = [&] {
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(content.readFile("data/5000"), pattern(5000));
        };
        // The threads join when the lambda ends, before the storage they read is destroyed. The
        // refresh therefore overlaps with their reads.
        const std::jthread first(reader), second(reader);
        content.refresh();
    });
}

TEST(FileSystem, OnlyWhatExistsOpens) {
    const Testing::TemporaryFolder folder;
    EXPECT_FALSE(FileSystem::createFollowingLinks(folder.path("missing")));
    EXPECT_FALSE(FileSystem::create(folder.write("file", "") + "/below"));
    // A file that is no archive still opens, as storage without entries; null is kept for paths
    // that cannot be opened.
    EXPECT_THAT(FileSystem::create(folder.write("text.mvnz", "no archive"))->enumerate("*"), IsEmpty());
    EXPECT_THAT(FileSystem::create(folder.write("text.zip", "no zip"))->enumerate("*"), IsEmpty());
}

/// Claims a terabyte and delivers three bytes.
struct BoastingHandle : EntryHandle {
    BoastingHandle() { size = std::int64_t{1} << 40; }
    bool open(const std::string&, unsigned) override { return true; }
    bool close() override { return true; }
    bool seek(std::int64_t offset, Origin origin) override { return moveTo(offset, origin); }
    // Ignores the requested amount and delivers three bytes on each call, so the caller's buffer
    // must hold at least three.
    std::size_t read(void* buffer, std::size_t, std::size_t) override {
        return std::string("abc").copy(static_cast<char*>(buffer), 3);
    }
};

TEST(FileSystem, AShortSourceIsNeitherPaddedNorCopied) {
    BoastingHandle source;
    // The result follows what was read, not the claimed size, and the short read has to end the
    // loop.
    EXPECT_EQ(FileSystem::readAll(source, true), "abc");
    forEachStorage([&](FileSystem& content) {
        EXPECT_FALSE(content.writeFromHandle(source, "ui.json", 0));
        EXPECT_FALSE(content.copyFrom(nullptr, "a", "ui.json", 0));
        // Reads the table from storage again, so that a half-written ui.json would replace the old
        // text and be noticed.
        content.refresh();
        EXPECT_EQ(content.load("ui.json"), "xylophone");
    });
}

} // namespace
