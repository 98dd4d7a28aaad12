#include "platform/os/Files.h"
#include "platform/os/Paths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Fendrel {
namespace {

std::ptrdiff_t countEntries(const std::string& folder) {
    return std::distance(std::filesystem::directory_iterator(toPath(folder)), {});
}

TEST(Files, AreReplacedByteForByteUnderAnyName) {
    const Testing::TemporaryFolder folder;
    const std::string path = joinPath(folder.path(), "Größe 音.bin");
    const std::string bytes("a\r\n\0\x1A\n", 6);
    ASSERT_TRUE(writeWholeFile(path, "something longer"));
    ASSERT_TRUE(writeWholeFile(path, bytes));
    EXPECT_EQ(readWholeFile(path), bytes);
    EXPECT_EQ(folder.read("Größe 音.bin"), bytes);
    EXPECT_EQ(countEntries(folder.path()), 1);
}

TEST(Files, FailuresAreReportedAndLeaveNothingBehind) {
    const Testing::TemporaryFolder folder;
    folder.write("folder/file", "kept");
    folder.write("\xEF\xBF\xBD/file", "kept"); // U+FFFD, which a bad byte must not come to name.
    for (const char* name : {"folder", "absent/file", "folder/file/below", "absent\xFF/file", "\xFF/file"}) {
        EXPECT_FALSE(writeWholeFile(folder.path(name), "new")) << name;
        EXPECT_EQ(readWholeFile(folder.path(name)), std::nullopt) << name;
    }
    EXPECT_EQ(folder.read("folder/file"), "kept");
    EXPECT_EQ(folder.read("\xEF\xBF\xBD/file"), "kept");
    EXPECT_EQ(countEntries(folder.path()), 2);
}

} // namespace
} // namespace Fendrel
