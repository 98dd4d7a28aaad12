#include "platform/os/Files.h"
#include "platform/os/Messages.h"
#include "platform/os/Shell.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace Fendrel {
namespace {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name(name) {
        if (const char* old = getenv(name))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(Linux, TheContentRootFollowsTheEnvironment) {
    const ScopedVariable home("HOME", "/home/ada");
    for (const auto& [value, root] :
         {std::pair{"/data/", "/data"}, {"", "/home/ada/.local/share"}, {"relative", "/home/ada/.local/share"}}) {
        const ScopedVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(contentRoot(), root);
    }
}

TEST(Linux, WithoutAWindowAQuestionIsPrintedAndDeclined) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessage("Title", "two\nlines"), 0);
    EXPECT_EQ(showMessage("Title", "Sure?", false, true), 1);
    EXPECT_EQ(showMessage("Title", "written\r\non Windows", true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: two lines\nTitle: Sure?\nTitle: written  on Windows\n");
}

TEST(Linux, ShellOpenPassesItsTargetAsOnePlainArgument) {
    const Testing::TemporaryFolder folder;
    const ScopedVariable path("PATH", folder.path());
    EXPECT_LE(openWithShell("anything"), kLastShellError);

    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    chmod(folder.write("xdg-open", "#!/bin/sh\necho \"$#|$1\" > " + pipe + "\n").c_str(), 0700);
    ASSERT_GT(openWithShell("-a b; $(c)"), kLastShellError);
    std::string received;
    std::getline(std::ifstream(pipe), received);
    EXPECT_EQ(received, "1|./-a b; $(c)");
}

TEST(Linux, WritingThroughALinkKeepsTheLink) {
    const Testing::TemporaryFolder folder;
    std::filesystem::create_symlink(folder.write("real", "old"), folder.path("link"));
    ASSERT_TRUE(writeWholeFile(folder.path("link"), "new"));
    EXPECT_EQ(folder.read("real"), "new");
}

} // namespace
} // namespace Fendrel
