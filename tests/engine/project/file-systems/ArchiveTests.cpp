// Packed archives and zip files: their formats, and what damage does to them.
#include "engine/project/file-systems/ArchiveFormat.h"
#include "engine/project/file-systems/VirtualFileSystem.h"
#include "engine/project/file-systems/ZipFileSystem.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

using namespace Mvn;
using namespace std::string_literals;
using testing::AnyOf;
using testing::ElementsAre;
using Origin = FileSystem::Handle::Origin;

namespace {

// The tests below count on these lengths, 11 and 12 bytes.
const Testing::FileTree kTwoFiles = {{"a", "first entry"}, {"b", "second entry"}};

struct Archive : testing::Test {
    const Testing::TemporaryFolder disk;
};

TEST_F(Archive, ReadsRecordsWrittenByHand) {
    // The s suffix keeps the zero bytes; a plain literal would end at the first one.
    const std::string lead = "\1\2\3\4\0\0\0\0\xC6\x93\x39\x69"s;
    const std::string name = "\2\0\x60\x60"s; // "ab"
    // Builds a 48-byte header and two records of the same name, with twelve bytes between them
    // that the reader steps over. Lengths are little-endian: two bytes for the name, and four for
    // the data after a flag byte. The later record wins, so ab reads as ok and not as old.
    const std::string file = "!MVN" + std::string(44, '?') + lead + name + "\0\3\0\0\0old"s + "twelve bytes" + lead +
                             name + "\3\2\0\0\0\xD9\xDD"s;
    VirtualFileSystem archive(disk.write("archive", file));
    EXPECT_THAT(archive.enumerate("*"), ElementsAre("ab"));
    EXPECT_EQ(archive.load("ab"), "ok");
    EXPECT_FALSE(archive.isFile("AB"));
}

TEST_F(Archive, ScramblesItsDataAndIsNotChangedBySaving) {
    for (const int flags : {ArchiveFormat::kXor, ArchiveFormat::kSubstituted}) {
        VirtualFileSystem archive(writeArchive(disk, "archive", kTwoFiles, flags));
        const std::string before = disk.read("archive");
        // The plain text must not show in the raw bytes under either flag.
        EXPECT_EQ(before.find("entry"), before.npos);
        EXPECT_FALSE(archive.save("a", "other"));
        EXPECT_FALSE(archive.writeFile("a", "other", false));
        EXPECT_EQ(disk.read("archive"), before);
    }
}

TEST_F(Archive, CutAnywhereItReadsWhatIsThereAndGrowsOnlyAfterAWholeRecord) {
    VirtualFileSystem whole(writeArchive(disk, "whole", kTwoFiles, ArchiveFormat::kSubstituted));
    const std::string bytes = disk.read("whole");
    // A record takes 19 bytes plus its name before the data, so the data of a starts at byte 68. A
    // cut at 70 therefore leaves "fi", and a cut at 68 or less leaves nothing.
    const std::size_t firstData = 48 + 19 + 1;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(size);
        VirtualFileSystem cut(disk.write("cut", bytes.substr(0, size)));
        EXPECT_EQ(cut.load("a"), "first entry"s.substr(0, size - std::min(size, firstData)));

        // The good ends are an empty file, a bare header, the end of the first record at byte 79
        // and the end of the second. Anywhere else an appended record would be read as the rest of
        // the broken one.
        const bool endsWell = size == 0 || size == 48 || size == firstData + 11 || size == bytes.size();
        EXPECT_EQ(cut.copyFrom(&whole, "b", "c", 0), endsWell);
        // Opens the file anew to see what is on disk and not what cut remembers.
        EXPECT_EQ(VirtualFileSystem(cut.rootPath()).load("c"), endsWell ? "second entry" : "");
    }
}

TEST_F(Archive, ARecordThatClaimsGigabytesEndsTheTable) {
    writeArchive(disk, "archive", {{"a", "data"}});
    // Overwrites the size field, which follows 16 bytes of the record. The new size is 2^32 - 20
    // and the data starts 20 bytes into the record, so a 32-bit sum would be 0 and the reader
    // would come back to the same record endlessly.
    VirtualFileSystem archive(disk.write("archive", disk.read("archive").replace(48 + 16, 4, "\xEC\xFF\xFF\xFF")));
    EXPECT_EQ(archive.load("a"), "data");
}

TEST_F(Archive, TwoWritersDoNotLoseEachOthersEntries) {
    VirtualFileSystem first(writeArchive(disk, "archive", kTwoFiles));
    VirtualFileSystem second(first.rootPath());
    EXPECT_TRUE(first.copyFrom(&first, "a", "c", 0));
    // second was opened before c was added, so its table is out of date. It has to append after
    // the present end of the file, or it would overwrite c.
    EXPECT_TRUE(second.copyFrom(&first, "b", "d", 0));
    EXPECT_EQ(second.load("d"), "second entry");
    first.refresh();
    EXPECT_THAT(first.enumerate("*"), ElementsAre("a", "b", "c", "d"));
}

TEST_F(Archive, EntriesCountBackFromTheirEndAndOnlyAZipReportsLeavingThem) {
    for (const std::string& path : {writeArchive(disk, "archive", kTwoFiles), writeZip(disk, "a.zip", kTwoFiles)}) {
        const auto content = FileSystem::create(path);
        const auto handle = content->openFile("a");
        // A positive offset from the end counts backwards: 11 - 3 is 8.
        EXPECT_TRUE(handle->seek(3, Origin::End));
        EXPECT_EQ(handle->tell(), 8);
        // Both storages stop at the end, 11, but the zip returns false for it.
        EXPECT_EQ(handle->seek(100, Origin::Current), !path.ends_with(".zip"));
        EXPECT_EQ(handle->tell(), 11);
    }
}

TEST_F(Archive, AZipMatchesAnyCaseAndHidesFoldersAndEscapingNames) {
    // Of two entries with one name the first is kept, the opposite of the packed archive. Names
    // are listed in stored order and case, though lookup ignores case.
    ZipFileSystem zip(writeZip(disk, "a.zip", {{"z", "1"}, {"Ui/", ""}, {"Ui/A.js", "2"}, {"../x", "3"}, {"z", "4"}}));
    EXPECT_THAT(zip.enumerate("*"), ElementsAre("z", "Ui/A.js"));
    EXPECT_EQ(zip.load("ui/a.JS"), "2");
    EXPECT_EQ(zip.load("z"), "1");
    EXPECT_FALSE(zip.isFile("../x"));
    EXPECT_FALSE(zip.save("z", "other"));
}

TEST_F(Archive, ADamagedZipGivesTheRightBytesOrNone) {
    // Stored data has no decoding step that could fail, so a changed byte there is caught by the
    // checksum alone.
    for (const bool deflated : {false, true}) {
        writeZip(disk, "whole.zip", kTwoFiles, deflated);
        const std::string bytes = disk.read("whole.zip");
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Starts from the intact bytes each time, so exactly one byte is inverted per round.
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(~damaged[i]);
            EXPECT_THAT(ZipFileSystem(disk.write("damaged.zip", damaged)).load("b"), AnyOf("", "second entry")) << i;
        }
    }
}

TEST_F(Archive, AZipMayKeepItsSizesInZip64RecordsAndEndInAComment) {
    // Writes an eight-byte little-endian number below 128.
    const auto wide = [](char low) { return low + std::string(7, '\0'); };
    // All bits set in a size or offset field mean that the real value is in a Zip64 record.
    const std::string seeZip64(4, '\xFF');
    const std::string common = "\x2D\0"s + std::string(8, '\0') + "\x43\xBE\xB7\xE8" + seeZip64 + seeZip64 + "\1\0"s;
    const std::string body = "PK\3\4" + common + "\0\0na"s;
    // The reader must step over the unrelated UT field to reach the Zip64 field with both sizes
    // and the offset. The whole is 5 + 4 + 24 = 33 bytes, the \x21 in the directory entry.
    const std::string extra = "UT\1\0?"s + "\1\0\x18\0"s + wide(1) + wide(1) + wide(0);
    const std::string directory = "PK\1\2\x2D\0"s + common + "\x21\0"s + std::string(10, '\0') + seeZip64 + "n" + extra;
    // The local part is 32 bytes and the directory 80, so this record starts at 112, the number
    // the locator carries. Changing any part means recounting these.
    const std::string end64 = "PK\6\6" + wide(44) + std::string(12, '\0') + wide(1) + wide(1) + wide(80) + wide(32);
    const std::string locator = "PK\6\7\0\0\0\0"s + wide(112) + "\1\0\0\0"s;
    // The four-byte comment looks like the start of an end record. A search from the back meets it
    // first and must go on to the real one.
    const std::string end = "PK\5\6\0\0\0\0"s + seeZip64 + seeZip64 + seeZip64 + "\4\0PK\5\6"s;
    EXPECT_EQ(ZipFileSystem(disk.write("a.zip", body + directory + end64 + locator + end)).load("n"), "a");
}

} // namespace
