/*
 * Checks the settings object shared per folder: getConfiguration hands out one instance for a
 * folder, changes stay in memory, and save() or the release of the singletons writes config.json.
 * Failures show in return values and lastError; the teardown demands that no message box appeared.
 */
#include "engine/base/shell/Configuration.h"

#include "engine/base/json/Parser.h"
#include "engine/base/process/Executionner.h"
#include "platform/os/Paths.h"
#include "tests/support/Desktop.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>

namespace Fendrel {
namespace {

class Configurations : public testing::Test {
protected:
    void TearDown() override {
        // Releasing saves the configurations, so it has to happen while folder still exists and
        // before the boxes are checked, as a failing save must not raise one.
        releaseExecutionners();
        EXPECT_THAT(boxes.lines(), testing::IsEmpty());
    }

    Testing::MessageLog boxes;
    Testing::TemporaryFolder folder;
};

TEST_F(Configurations, OneIsSharedPerFolderAndSavedWithTheSingletons) {
    const Testing::TemporaryFolder otherFolder;
    Configuration* configuration = getConfiguration(folder.path());
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(getConfiguration(folder.path()), configuration);
    EXPECT_NE(getConfiguration(otherFolder.path()), configuration);

    configuration->setInt("scaling", 1);
    // A later write replaces the value along with its type: the int 1 becomes a string.
    configuration->setProperty("scaling", "1.500000");
    configuration->setInt("bendUp", 12);
    configuration->setFloat("masterFineTune", 0.25f);
    configuration->setBool("bendLocked", true);
    EXPECT_EQ(folder.read("config.json"), "{}");

    releaseExecutionners();
    EXPECT_THAT(folder.read("config.json"), testing::HasSubstr("12,"));
    // The release ended the old instance, so its pointer must not be used again.
    configuration = getConfiguration(folder.path());
    EXPECT_EQ(configuration->getString("scaling"), "1.500000");
    EXPECT_EQ(configuration->getInt("bendUp", 0), 12);
    EXPECT_EQ(configuration->getFloat("masterFineTune", 0.0f), 0.25f);
    EXPECT_TRUE(configuration->getBool("bendLocked", false));
    // The stored 12 is a number; getString does not convert it and gives the default.
    EXPECT_EQ(configuration->getString("bendUp", "default"), "default");
}

TEST_F(Configurations, AFailedLoadSaysWhyAndLeavesAnEmptyObject) {
    const std::pair<std::string, std::string> cases[] = {
        {folder.path("missing.json"), "File not found"},
        {folder.write("array.json", "[1, 2]"), "File is not a json object"},
        {folder.write("cut.json", R"({"key": "cut", )"), "syntax error at line 1"},
    };
    for (const auto& [file, reason] : cases) {
        Configuration configuration(file);
        // Neither this property nor the "cut" read before the syntax error may survive the failed
        // load.
        configuration.setProperty("key", "old");
        EXPECT_FALSE(configuration.load(file));
        EXPECT_THAT(mvnjson::lastError(), testing::StartsWith(reason));
        EXPECT_EQ(configuration.getString("key"), "");
        configuration.save();
        // save() has put a valid object where the file was absent or unusable, so the same path
        // loads now.
        EXPECT_TRUE(configuration.load(file));
    }
}

TEST_F(Configurations, OneThatCannotBeWrittenWorksInMemoryAndReportsTheFailure) {
    Configuration* const configuration = getConfiguration(folder.path("missing"));
    ASSERT_NE(configuration, nullptr);
    EXPECT_TRUE(configuration->setState(R"({"key": "kept"})"));
    // A refused state keeps the old content, hence "kept" below.
    EXPECT_FALSE(configuration->setState("[1]"));
    EXPECT_FALSE(configuration->saveToFile(folder.path("missing/config.json")));
    EXPECT_EQ(mvnjson::parseOrNull(configuration->getStateAsString()).getString("key"), "kept");
}

TEST_F(Configurations, NeitherReadsNorWritesThroughALinkOutOfItsFolder) {
    const Testing::TemporaryFolder elsewhere;
    const std::string outside = elsewhere.write("settings.json", R"({"key": "outside"})");
    std::error_code error;
    std::filesystem::create_symlink(toPath(outside), toPath(folder.path("config.json")), error);
    if (error)
        GTEST_SKIP() << "this system makes no links";
    // This link's target does not exist: a check for existence finds nothing, while opening the
    // link for writing would create made.json outside the folder.
    const Testing::TemporaryFolder dangling;
    std::filesystem::create_symlink(toPath(elsewhere.path("made.json")), toPath(dangling.path("config.json")));

    for (const std::string& content : {folder.path(), dangling.path()}) {
        Configuration* const configuration = getConfiguration(content);
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(configuration->getString("key"), "") << content;
        configuration->setProperty("key", "written");
        configuration->save();
        EXPECT_FALSE(configuration->saveToFile(joinPath(content, "config.json")));
    }
    // The release saves once more, so the outside files are examined only afterwards.
    releaseExecutionners();
    EXPECT_EQ(elsewhere.read("settings.json"), R"({"key": "outside"})");
    EXPECT_FALSE(std::filesystem::exists(toPath(elsewhere.path("made.json"))));

    // A link that stays in the folder is followed.
    const Testing::TemporaryFolder inside;
    inside.write("kept.json", R"({"key": "inside"})");
    // A relative target is resolved from the folder that holds the link.
    std::filesystem::create_symlink("kept.json", toPath(inside.path("config.json")));
    getConfiguration(inside.path())->setProperty("more", "written");
    releaseExecutionners();
    // Old and new content together show that the link was followed for reading as well as for
    // writing.
    EXPECT_THAT(inside.read("kept.json"), testing::AllOf(testing::HasSubstr("inside"), testing::HasSubstr("written")));
}

} // namespace
} // namespace Fendrel
