#include "platform/kit/system/MessageWindow.h"
#include "platform/kit/views/Frame.h"
#include "platform/kit/x11/DialogProgram.h"
#include "platform/kit/x11/FileDrop.h"
#include "platform/os/Messages.h"
#include "tests/platform/kit/RealDesktop.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <sys/stat.h>

namespace {

using namespace Kit;
using testing::ElementsAre;

class ScopedVariable {
public:
    ScopedVariable(const char* variable, const std::string& value)
        : name(variable), former(std::getenv(name) ? std::getenv(name) : "") {
        setenv(name, value.c_str(), true);
    }
    ~ScopedVariable() { setenv(name, former.c_str(), true); }

private:
    const char* name;
    std::string former;
};

struct DialogPrograms : testing::Test {
    void install(const std::string& script) {
        const std::string path = folder.path() + "/zenity";
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        chmod(path.c_str(), 0700);
    }

    Testing::TemporaryFolder folder;
    ScopedVariable searchPath{"PATH", folder.path()};
};

TEST_F(DialogPrograms, GetTheRequestAsPlainArguments) {
    install(R"(echo a warning; printf '/%s\n' "$@")");
    const FileDialog dialog{FileDialog::Mode::Save, "$(x); y", "-songs", "take", {{"Wave | audio", "wav"}}, true};
    EXPECT_THAT(X11::runDialogProgram(dialog, [] { return true; }),
                ElementsAre("/--file-selection", "/--title=$(x); y", "/--filename=./-songs/take", "/--save",
                            "/--confirm-overwrite", "/--file-filter=Wave   audio | *.wav *.WAV"));
}

TEST_F(DialogPrograms, MayBeMissingOrAbandoned) {
    EXPECT_THROW(X11::runDialogProgram({}, [] { return true; }), std::runtime_error);
    install("exec /bin/sleep 1000");
    EXPECT_THAT(X11::runDialogProgram({}, [] { return false; }), testing::IsEmpty());
}

TEST(UriLists, GiveOnlyLocalPaths) {
    EXPECT_THAT(
        X11::pathsFromUriList("# note\r\nfile:///a%20b%C3%A9\r\nhttp://x/y\r\nfile://box/c%2\nfile:///d%00\nfile:/e"),
        ElementsAre("/a b\xC3\xA9", "/c%2", "/e"));
}

TEST(WithoutADisplay, AFrameRefusesToOpenAndAQuestionIsAnsweredNo) {
    const ScopedVariable display("DISPLAY", "");
    int parent = 0;
    EXPECT_FALSE(make<Frame>(Point{10, 10})->openInside(&parent));
    installMessageWindow();
    EXPECT_EQ(Fendrel::showMessage("Title", "Go on?", false, true), 1);
    Fendrel::setMessageWindow(nullptr);
}

TEST(MessageWindows, AreAnsweredFromTheKeyboardOnAnyThread) {
    Testing::RealDesktop user;
    installMessageWindow();
    auto answer = std::async(std::launch::async, [] { return Fendrel::showMessage("Title", "Go on?", false, true); });
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        user.type("\n");
    EXPECT_EQ(answer.get(), 0);
    Fendrel::setMessageWindow(nullptr);
}

} // namespace
