#include "engine/project/file-systems/PhysicalFileSystem.h"

#include "platform/os/Paths.h"
#include "tests/support/storage/Archives.h"

#include <gmock/gmock.h>

using namespace Mvn;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct Folder : testing::Test {
    const Testing::TemporaryFolder disk;
    PhysicalFileSystem content{writeFolder(disk, "root", {{"a.txt", "first"}})};
};

TEST_F(Folder, WritesCopiesRenamesAndRemoves) {
    EXPECT_TRUE(content.writeFile("a.txt", "FI", false));
    EXPECT_EQ(disk.read("root/a.txt"), "FIrst");
    EXPECT_TRUE(content.writeFile("a.txt", "new"));
    EXPECT_FALSE(content.save("sub/b.txt", "its folder is missing"));

    EXPECT_TRUE(content.copyFrom(&content, "a.txt", "sub/deep/b.txt", 0));
    EXPECT_TRUE(content.writeFromHandle(*content.openFile("a.txt"), "c.txt", 0, content.createHandle().get()));
    EXPECT_EQ(disk.read("root/c.txt"), "new");
    EXPECT_TRUE(content.rename("sub/deep/b.txt", "sub/b.txt"));
    EXPECT_EQ(disk.read("root/sub/b.txt"), "new");
    EXPECT_FALSE(content.rename("missing", "other"));

    EXPECT_FALSE(content.remove("sub"));
    EXPECT_TRUE(content.remove("sub/b.txt"));
    EXPECT_TRUE(content.remove("sub/b.txt"));
    EXPECT_THROW(content.createFolder("a.txt/below"), std::runtime_error);
    EXPECT_FALSE(content.openFile("a.txt")->seek(-1, FileSystem::Handle::Origin::Start));
}

TEST_F(Folder, AFileSurvivesBeingCopiedOntoItself) {
    content.copyFrom(&content, "a.txt", "a.txt", 0);
    EXPECT_EQ(disk.read("root/a.txt"), "first");
}

TEST_F(Folder, NothingOutsideTheRootIsTouched) {
    const std::string outside = disk.write("outside", "kept");
    for (const std::string& name : {outside, std::string("../outside"), std::string("./a/..\\..\\outside")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(content.load(name), "");
        EXPECT_FALSE(content.save(name, "lost"));
        EXPECT_FALSE(content.copyFrom(&content, "a.txt", name, 0));
        EXPECT_FALSE(content.rename("a.txt", name));
        EXPECT_FALSE(content.rename(name, "taken"));
        EXPECT_FALSE(content.remove(name));
        EXPECT_FALSE(content.createFolder(name + "2"));
    }
    EXPECT_THAT(content.listFiles("txt", "..", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_EQ(disk.read("outside"), "kept");
    EXPECT_EQ(content.load("sub/../a.txt"), "first");
}

TEST_F(Folder, ListingCreatesOneMissingLevel) {
    EXPECT_THAT(content.listFiles("mvnp", "presets/", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_TRUE(disk.contains("root/presets"));
    EXPECT_THAT(content.listFiles("mvnp", "two/levels", FileSystem::kAnyDepth), IsEmpty());
    EXPECT_FALSE(disk.contains("root/two"));
}

TEST_F(Folder, LinksAreFollowedButNotInCircles) {
    disk.write("elsewhere/b.txt", "");
    std::error_code error;
    for (const auto& [link, target] : {std::pair{"root/loop", "root"}, {"root/gone", "no"}, {"root/to", "elsewhere"}})
        std::filesystem::create_directory_symlink(Fendrel::toPath(disk.path(target)), Fendrel::toPath(disk.path(link)),
                                                  error);
    if (error)
        GTEST_SKIP() << "this system makes no links";
    EXPECT_THAT(content.enumerate("*"), ElementsAre("a.txt", "to/b.txt"));
}

TEST_F(Folder, AVanishedRootAnswersNothing) {
    PhysicalFileSystem gone(disk.path("gone"));
    EXPECT_FALSE(gone.createHandle());
    EXPECT_EQ(gone.load("a.txt"), "");
    EXPECT_FALSE(content.copyFrom(&gone, "a.txt", "b.txt", 0));
    EXPECT_TRUE(Fendrel::toPath(PhysicalFileSystem("relative").rootPath()).is_absolute());
}

} // namespace
