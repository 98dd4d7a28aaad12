#include "platform/kit/controls/Menu.h"
#include "platform/kit/controls/TextEdit.h"
#include "platform/kit/system/TopLevelWindow.h"
#include "platform/os/GuiTimer.h"
#include "tests/platform/kit/Probe.h"
#include "tests/platform/kit/RealDesktop.h"

namespace {

using namespace Kit;
using namespace Testing;

struct RealWindows : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(host);
        ASSERT_TRUE(frame->openInside(host->getNativeHandle()));
        frame->addView(probe);
        ASSERT_TRUE(eventually([&] { return shownAt({30, 30}) == kRed; }));
    }

    void runEvents() {
        host->processEvents(10);
        Fendrel::pumpGuiTimers();
    }

    bool eventually(const std::function<bool()>& condition) {
        for (int round = 0; round < 1000 && !condition(); ++round)
            runEvents();
        return condition();
    }

    bool logs(const std::string& entry) {
        return eventually([&] { return std::ranges::count(probe->log, entry) > 0; });
    }

    Color shownAt(Point position) { return user.getPixel(host->getNativeHandle(), position); }
    void pointAt(Point position) { user.moveMouse(host->getNativeHandle(), position); }

    RealDesktop user;
    std::unique_ptr<TopLevelWindow> host = TopLevelWindow::create("Kit", {300, 200});
    Ref<Frame> frame = make<Frame>(Point{300, 200});
    Ref<Probe> probe = make<Probe>(Rect{20, 20, 80, 80});
};

TEST_F(RealWindows, ShowChangesAndGrow) {
    host->setSize({400, 300});
    frame->setSize({400, 300});
    probe->color = kGreen;
    probe->setBounds({350, 250, 400, 300});
    EXPECT_TRUE(eventually([&] { return shownAt({399, 299}) == kGreen && shownAt({30, 30}) == kBlack; }));
}

TEST_F(RealWindows, FollowADragOutOfTheWindow) {
    pointAt({30, 40});
    user.setLeftButton(true);
    EXPECT_TRUE(logs("down 30,40"));
    pointAt({350, 250});
    EXPECT_TRUE(logs("drag 350,250"));
    user.setLeftButton(false);
    EXPECT_TRUE(logs("up 350,250"));
}

TEST_F(RealWindows, TakeTheKeyboardForATextEditAndAMenu) {
    const auto edit = make<TextEdit>(Rect{100, 100, 200, 120}, "old");
    frame->addView(edit);
    pointAt({30, 30});
    user.setLeftButton(true);
    user.setLeftButton(false);
    ASSERT_TRUE(logs("up 30,30"));

    frame->setFocusView(edit.get());
    user.type("new\n");
    ASSERT_TRUE(eventually([&] { return edit->wasEntered(); }));
    EXPECT_EQ(edit->getText(), "new");

    Menu menu;
    menu.addItem("Apple", 1);
    menu.addItem("Pear", 2);
    const Fendrel::GuiTimer typist(20, [&] { user.type("p\n"); });
    EXPECT_EQ(frame->runMenu(menu, {100, 10}), 2);
}

TEST_F(RealWindows, TakeDroppedFiles) {
    user.dropFile(host->getNativeHandle(), {25, 35}, "/s\xC3\xA9/a b.wav", [&] { runEvents(); });
    EXPECT_TRUE(logs("drop /s\xC3\xA9/a b.wav 25,35"));
}

TEST_F(RealWindows, ShareTheClipboardAndOutliveEachOther) {
    auto secondHost = TopLevelWindow::create("Second", {50, 50});
    const auto second = make<Frame>(Point{50, 50});
    ASSERT_TRUE(second->openInside(secondHost->getNativeHandle()));
    second->setClipboardText("caf\xC3\xA9");
    EXPECT_EQ(frame->getClipboardText(), "caf\xC3\xA9");
    EXPECT_EQ(readSystemClipboard(), "caf\xC3\xA9");

    // Some hosts destroy their window first, and go on calling.
    void* const gone = secondHost->getNativeHandle();
    secondHost.reset();
    second->setSize({60, 60});
    second->idle();
    second->close();
    EXPECT_FALSE(second->openInside(gone));

    probe->color = kBlue;
    probe->invalidate();
    EXPECT_TRUE(eventually([&] { return shownAt({30, 30}) == kBlue; }));
}

} // namespace
