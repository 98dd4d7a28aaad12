/*
 * Runs a file system rooted in a temporary folder and checks each effect from two sides: the
 * answer of the call, and what `disk` finds without going through that file system. The root is a
 * subfolder, so a test can place files beside it and see that no path or link reaches them. Tests
 * that need links skip themselves where the system makes none.
 */
#include "engine/project/file-systems/PhysicalFileSystem.h"

#include "platform/os/Paths.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

using namespace Mvn;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// `disk` is declared first because `content` is built from it: the folder must exist before
// `writeFolder` fills it, and must outlive the file system.
struct Folder : testing::Test {
    const Testing::TemporaryFolder disk;
    PhysicalFileSystem content{writeFolder(disk, "root", {{"a.txt", "first"}})};
};

TEST_F(Folder, WritesCopiesRenamesAndRemoves) {
    // With false the old bytes stay behind the new ones, so "FI" over "first" gives "FIrst". The
    // default below cuts the file, or "new" would read back as "newst".
    EXPECT_TRUE(content.writeFile("a.txt", "FI", false));
    EXPECT_EQ(disk.read("root/a.txt"), "FIrst");
    EXPECT_TRUE(content.writeFile("a.txt", "new"));
    // Saving does not create a missing folder, while the copy below creates both levels of
    // `sub/deep`.
    EXPECT_FALSE(content.save("sub/b.txt", "its folder is missing"));

    EXPECT_TRUE(content.copyFrom(&content, "a.txt", "sub/deep/b.txt", 0));
    EXPECT_TRUE(content.writeFromHandle(*content.openFile("a.txt"), "c.txt", 0, content.createHandle().get()));
    EXPECT_EQ(disk.read("root/c.txt"), "new");
    EXPECT_TRUE(content.rename("sub/deep/b.txt", "sub/b.txt"));
    EXPECT_EQ(disk.read("root/sub/b.txt"), "new");
    EXPECT_FALSE(content.rename("missing", "other"));

    EXPECT_FALSE(content.remove("sub"));
    EXPECT_TRUE(content.remove("sub/b.txt"));
    // True means that the file is absent afterwards, so removing it twice succeeds. The folder
    // above is refused.
    EXPECT_TRUE(content.remove("sub/b.txt"));
    EXPECT_THROW(content.createFolder("a.txt/below"), std::runtime_error);
    EXPECT_FALSE(content.openFile("a.txt")->seek(-1, FileSystem::Handle::Origin::Start));
}

TEST_F(Folder, AFileSurvivesBeingCopiedOntoItself) {
    // Opening the target for writing before the source is read would empty both, as they are one
    // file.
    content.copyFrom(&content, "a.txt", "a.txt", 0);
    EXPECT_EQ(disk.read("root/a.txt"), "first");
}

TEST_F(Folder, NothingOutsideTheRootIsTouched) {
    const std::string outside = disk.write("outside", "kept");
    // The third name goes into `a`, back to the root and then above it, once backslashes count as
    // separators.
    for (const std::string& name : {outside, std::string("../outside"), std::string("./a/..\\..\\outside")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(content.load(name), "");
        EXPECT_FALSE(content.save(name, "lost"));
        EXPECT_FALSE(content.copyFrom(&content, "a.txt", name, 0));
        EXPECT_FALSE(content.rename("a.txt", name));
        EXPECT_FALSE(content.rename(name, "taken"));
        EXPECT_FALSE(content.remove(name));
        // `outside` exists already, so a fresh name is needed to show that it is the place that is
        // refused.
        EXPECT_FALSE(content.createFolder(name + "2"));
    }
    // The parent folder does hold `root/a.txt`, so a listing that climbed out would not be empty.
    EXPECT_THAT(content.listFiles("txt", "..", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_EQ(disk.read("outside"), "kept");
    // No folder `sub` exists here: the name is resolved as text before the disk is asked.
    EXPECT_EQ(content.load("sub/../a.txt"), "first");
}

TEST_F(Folder, ListingCreatesOneMissingLevel) {
    EXPECT_THAT(content.listFiles("mvnp", "presets/", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_TRUE(disk.contains("root/presets"));
    EXPECT_THAT(content.listFiles("mvnp", "two/levels", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_FALSE(disk.contains("root/two"));
}

/// Makes the links, each to its target, or answers false where the system makes none.
bool makeLinks(const Testing::TemporaryFolder& disk, std::initializer_list<std::pair<const char*, const char*>> links) {
    std::error_code error;
    for (const auto& [link, target] : links) {
        const std::filesystem::path to = Fendrel::toPath(disk.path(target));
        // Windows tells links to folders from links to files. The target is looked up now, so a
        // missing one gets a file link.
        if (std::filesystem::is_directory(to))
            std::filesystem::create_directory_symlink(to, Fendrel::toPath(disk.path(link)), error);
        else
            std::filesystem::create_symlink(to, Fendrel::toPath(disk.path(link)), error);
    }
    return !error;
}

TEST_F(Folder, FollowsLinksWithinTheRootButNotInCircles) {
    disk.write("root/sub/b.txt", "");
    disk.write("elsewhere/c.txt", "");
    if (!makeLinks(disk,
                   {{"root/loop", "root"}, {"root/gone", "no"}, {"root/to", "elsewhere"}, {"root/in", "root/sub"}}))
        GTEST_SKIP() << "this system makes no links";
    // `in` and `sub` are one folder and both are listed, so skipping every folder seen before
    // would be too strict.
    EXPECT_THAT(content.enumerate("*"), ElementsAre("a.txt", "in/b.txt", "sub/b.txt"));
}

TEST_F(Folder, NothingOutsideTheRootIsReachedThroughALink) {
    const std::string outside = disk.write("outside/kept.mvnp", "kept");
    disk.write("root/presets/own.mvnp", "own");
    // The target of `new.mvnp` does not exist, so a write that followed the link would create it
    // outside.
    if (!makeLinks(disk, {{"root/presets/file.mvnp", "outside/kept.mvnp"},
                          {"root/presets/new.mvnp", "outside/new.mvnp"},
                          {"root/presets/chain.mvnp", "root/presets/file.mvnp"},
                          {"root/folder", "outside"},
                          {"root/presets/mine.mvnp", "root/presets/own.mvnp"}}))
        GTEST_SKIP() << "this system makes no links";
    for (const char* name :
         {"presets/file.mvnp", "presets/new.mvnp", "presets/chain.mvnp", "folder/kept.mvnp", "folder/new.mvnp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(content.isFile(name));
        EXPECT_EQ(content.load(name), "");
        EXPECT_FALSE(content.save(name, "lost"));
        EXPECT_FALSE(content.writeFile(name, "lost"));
        EXPECT_FALSE(content.copyFrom(&content, "a.txt", name, 0));
        EXPECT_FALSE(content.rename("a.txt", name));
        EXPECT_FALSE(content.remove(name));
    }
    EXPECT_EQ(disk.read("outside/kept.mvnp"), "kept");
    EXPECT_FALSE(disk.contains("outside/new.mvnp"));
    EXPECT_THAT(content.listFiles("mvnp", "", FileSystem::kAnyDepth),
                ElementsAre("presets/mine.mvnp", "presets/own.mvnp"));

    // A link that stays inside leads where it points.
    EXPECT_TRUE(content.save("presets/mine.mvnp", "changed"));
    EXPECT_EQ(disk.read("root/presets/own.mvnp"), "changed");
}

TEST_F(Folder, TheRootMayBeALinkInALinkedFolder) {
    disk.write("work/content/presets/p.mvnp", "p");
    // The alias names its target through both links of the first call. Its real place is
    // `work/content/presets`, so comparing it with an unresolved root would take it for a file
    // outside.
    if (!makeLinks(disk, {{"home", "work"}, {"home/data.mvnz", "work/content"}}) ||
        !makeLinks(disk, {{"home/data.mvnz/presets/alias.mvnp", "home/data.mvnz/presets/p.mvnp"}}))
        GTEST_SKIP() << "this system makes no links";
    PhysicalFileSystem linked(disk.path("home/data.mvnz"));
    EXPECT_EQ(linked.load("presets/alias.mvnp"), "p");
    EXPECT_TRUE(linked.save("presets/new.mvnp", "new"));
    EXPECT_EQ(disk.read("work/content/presets/new.mvnp"), "new");
    EXPECT_THAT(linked.listFiles("mvnp", "", FileSystem::kAnyDepth),
                ElementsAre("presets/alias.mvnp", "presets/new.mvnp", "presets/p.mvnp"));
}

TEST_F(Folder, AVanishedRootAnswersNothing) {
    PhysicalFileSystem gone(disk.path("gone"));
    EXPECT_FALSE(gone.createHandle());
    EXPECT_EQ(gone.load("a.txt"), "");
    EXPECT_FALSE(content.copyFrom(&gone, "a.txt", "b.txt", 0));
    EXPECT_TRUE(Fendrel::toPath(PhysicalFileSystem("relative").rootPath()).is_absolute());
}

} // namespace
