/*
 * Calls the pack tool's run function with argument lists and checks exit codes, exact messages and
 * what is left on disk. The fixture has a small content folder and an archive path inside that
 * same folder, so packing again meets the earlier archive among the content. Tests of failure put
 * the text "old" at the archive's path first and expect to find it unchanged. Content is read back
 * through the tool's own list command or through Mvn::FileSystem.
 */
#include "tools/pack/Commands.h"

#include "engine/project/file-systems/FileSystem.h"
#include "tests/support/storage/Archives.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct PackTool : testing::Test {
    // Empties only the output. Errors pile up over the runs of a test, so a test that compares
    // them clears them before each run.
    Pack::ExitCode run(const std::vector<std::string>& arguments) {
        out.str("");
        return Pack::run(arguments, out, errors);
    }

    const Testing::TemporaryFolder disk;
    const std::string folder = writeFolder(disk, "content", {{"a.json", "{}"}, {"ui/b.js", "main();"}});
    const std::string archive = disk.path("content/data.mvnz");
    std::ostringstream out, errors;
};

struct Mistake {
    std::vector<std::string> arguments;
    Pack::ExitCode exitCode;
    std::string message;
};

TEST_F(PackTool, PacksAFolderAnewEachTimeAndListsIt) {
    ASSERT_EQ(run({"pack", folder, archive}), Pack::kSuccess);
    EXPECT_EQ(Mvn::FileSystem::create(archive)->load("ui/b.js"), "main();");
    EXPECT_EQ(run({"list", archive}), Pack::kSuccess);
    // Each line gives the size in bytes, the scrambling and the path; without --scramble it is
    // substitute.
    EXPECT_EQ(out.str(), "2\tsubstitute\ta.json\n7\tsubstitute\tui/b.js\n");

    Mvn::FileSystem::create(folder)->remove("a.json");
    ASSERT_EQ(run({"pack", folder, archive, "--scramble", "none"}), Pack::kSuccess);
    EXPECT_EQ(run({"list", archive}), Pack::kSuccess);
    // The removed file is gone, so the archive was replaced and not added to. The archive itself,
    // which lay in the folder during this second run, is not listed either.
    EXPECT_EQ(out.str(), "7\tnone\tui/b.js\n");
}

TEST_F(PackTool, FailsWithoutTouchingAnything) {
    disk.write("content/data.mvnz", "old");
    EXPECT_EQ(run({"pack", disk.path("missing"), archive}), Pack::kFailure);
    EXPECT_EQ(run({"pack", writeFolder(disk, "empty", {}), archive}), Pack::kFailure);
    // The target is an existing folder. The check for content/ui.partial at the end makes sure
    // that no half-written file stays beside it.
    EXPECT_EQ(run({"pack", folder, disk.path("content/ui")}), Pack::kFailure);
    EXPECT_EQ(run({"pack", folder, disk.path("data.zip")}), Pack::kFailure);
    // The text "old" is no archive. Work that cannot be done gives kFailure, while arguments that
    // make no sense give kWrongUsage.
    EXPECT_EQ(run({"list", archive}), Pack::kFailure);
    EXPECT_EQ(run({"pack", folder, archive, "--scramble", "rot13"}), Pack::kWrongUsage);
    EXPECT_EQ(run({}), Pack::kWrongUsage);
    EXPECT_EQ(disk.read("content/data.mvnz"), "old");
    EXPECT_FALSE(disk.contains("content/ui.partial"));
}

TEST_F(PackTool, NamesEachMistakeInOneLine) {
    const std::string missing = disk.path("missing");
    const Mistake mistakes[] = {
        {{"pack", folder, archive, "--scramble", "rot13"},
         Pack::kWrongUsage,
         "--scramble takes none, xor or substitute, not \"rot13\""},
        {{"pack", folder, archive, "--scramble"}, Pack::kWrongUsage, "--scramble needs none, xor or substitute"},
        {{"pack", folder, archive, "--crunch", "none"}, Pack::kWrongUsage, "unknown option \"--crunch\" (see --help)"},
        {{"pack", folder}, Pack::kWrongUsage, "pack needs FOLDER and ARCHIVE"},
        {{"unpack", archive}, Pack::kWrongUsage, "unknown command \"unpack\" (see --help)"},
        {{"list", missing}, Pack::kFailure, missing + " does not exist"},
        {{"list", folder}, Pack::kFailure, folder + " is a folder, not a packed archive"},
        {{"pack", folder, missing + "/data.mvnz"},
         Pack::kFailure,
         "there is no folder " + missing + " to write " + missing + "/data.mvnz into"},
    };
    for (const Mistake& mistake : mistakes) {
        errors.str("");
        EXPECT_EQ(run(mistake.arguments), mistake.exitCode) << mistake.message;
        // Comparing the whole text also proves that nothing else was printed, such as a second
        // complaint.
        EXPECT_EQ(errors.str(), "tarvo-pack: " + mistake.message + "\n");
    }
    // The folder that was named as a target must not have been created on the way.
    EXPECT_FALSE(disk.contains("missing"));
}

TEST_F(PackTool, AnswersHelpToEitherSpelling) {
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(run({help}), Pack::kSuccess);
        EXPECT_TRUE(out.str().starts_with("usage: tarvo-pack pack FOLDER ARCHIVE")) << help;
    }
    EXPECT_EQ(errors.str(), "");
}

// A file with faulty JSON and the end of the message it causes: line and column, both counted from
// 1, then the rest of that line if there is any.
struct BrokenJson {
    std::string name;
    std::string text;
    std::string where;
};

TEST_F(PackTool, RefusesContentWhoseJsonDoesNotParseAndSaysWhere) {
    const BrokenJson cases[] = {
        {"presets/Bright.mvnp", "{\n\t\"parameters\": [0.5, x]\n}", ":2:22: syntax error near: x]"},
        {"parameters.json", "[\n{\"id\": 1},\n]", ":3:1: syntax error near: ]"},
        {"pluginDescription.json.win", "{\"name\": \"A\"", ":1:13: syntax error"},
        {"panelPresets/x/a.json", "", ":1:1: syntax error"},
    };
    disk.write("content/data.mvnz", "old");
    for (const BrokenJson& broken : cases) {
        const std::string content = writeFolder(disk, "broken", {{"ok.json", "[1]"}, {broken.name, broken.text}});
        errors.str("");
        EXPECT_EQ(run({"pack", content, archive}), Pack::kFailure) << broken.name;
        EXPECT_EQ(errors.str(), "tarvo-pack: " + content + "/" + broken.name + broken.where + "\n");
        // The next case writes into the same folder, where this file would still stop the packing.
        Mvn::FileSystem::create(content)->remove(broken.name);
    }
    EXPECT_EQ(disk.read("content/data.mvnz"), "old");
}

// Text after the first complete value is let through, and the .js and .properties files would not
// parse as JSON at all, so they must not be checked.
TEST_F(PackTool, ReadsOnlyTheFirstValueOfJsonAndNoOtherFiles) {
    const std::string content = writeFolder(
        disk, "lenient", {{"a.json", "{} and then some"}, {"ui/main.js", "{"}, {"ui/skin.properties", "]"}});
    EXPECT_EQ(run({"pack", content, archive}), Pack::kSuccess) << errors.str();
}

} // namespace
