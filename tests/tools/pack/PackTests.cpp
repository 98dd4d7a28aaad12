#include "tools/pack/Commands.h"

#include "engine/project/file-systems/FileSystem.h"
#include "tests/support/storage/Archives.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct PackTool : testing::Test {
    Pack::ExitCode run(const std::vector<std::string>& arguments) {
        out.str("");
        return Pack::run(arguments, out, errors);
    }

    const Testing::TemporaryFolder disk;
    const std::string folder = writeFolder(disk, "content", {{"a.json", "{}"}, {"ui/b.js", "main();"}});
    const std::string archive = disk.path("content/data.mvnz");
    std::ostringstream out, errors;
};

TEST_F(PackTool, PacksAFolderAnewEachTimeAndListsIt) {
    ASSERT_EQ(run({"pack", folder, archive}), Pack::kSuccess);
    EXPECT_EQ(Mvn::FileSystem::create(archive)->load("ui/b.js"), "main();");
    EXPECT_EQ(run({"list", archive}), Pack::kSuccess);
    EXPECT_EQ(out.str(), "2\tsubstitute\ta.json\n7\tsubstitute\tui/b.js\n");

    Mvn::FileSystem::create(folder)->remove("a.json");
    ASSERT_EQ(run({"pack", folder, archive, "--scramble", "none"}), Pack::kSuccess);
    EXPECT_EQ(run({"list", archive}), Pack::kSuccess);
    EXPECT_EQ(out.str(), "7\tnone\tui/b.js\n");
}

TEST_F(PackTool, FailsWithoutTouchingAnything) {
    disk.write("content/data.mvnz", "old");
    EXPECT_EQ(run({"pack", disk.path("missing"), archive}), Pack::kFailure);
    EXPECT_EQ(run({"pack", writeFolder(disk, "empty", {}), archive}), Pack::kFailure);
    EXPECT_EQ(run({"pack", folder, disk.path("content/ui")}), Pack::kFailure);
    EXPECT_EQ(run({"pack", folder, disk.path("data.zip")}), Pack::kFailure);
    EXPECT_EQ(run({"list", archive}), Pack::kFailure);
    EXPECT_EQ(run({"pack", folder, archive, "--scramble", "rot13"}), Pack::kWrongUsage);
    EXPECT_EQ(run({}), Pack::kWrongUsage);
    EXPECT_EQ(disk.read("content/data.mvnz"), "old");
    EXPECT_FALSE(disk.contains("content/ui.partial"));
}

} // namespace
