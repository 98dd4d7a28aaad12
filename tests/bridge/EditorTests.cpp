#include "platform/kit/views/Frame.h"
#include "platform/vst2/AEffEditor.h"
#include "tests/support/bridge/FakeEffect.h"

#include <thread>

namespace {

using namespace Testing;
using namespace testing;

/// The effect's editor is a real window of 800 x 600.
struct Editor : Bridged {
    Editor() {
        effect.record.flags |= effFlagsHasEditor;
        effect.answers[effEditGetRect] = [this](const Call& call) {
            return (*static_cast<ERect**>(call.ptr) = &area, 1);
        };
        effect.answers[effEditOpen] = [this](const Call& call) { return frame->openInside(call.ptr); };
        effect.answers[effEditClose] = [this](const Call&) { return (frame->close(), 1); };
    }

    void TearDown() override {
        editor.reset();
        bridge.reset();
    }

    void show() {
        editor.reset();
        start();
        editor.reset(bridge->createEditorIfNeeded());
        editor->addToDesktop(0);
    }

    std::pair<int, int> size() const { return {editor->getWidth(), editor->getHeight()}; }

    ERect area{.bottom = 600, .right = 800};
    Kit::Ref<Kit::Frame> frame = Kit::make<Kit::Frame>(Kit::Point{800, 600});
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F(Editor, IsOpenAndIdledWhileItShows) {
    effect.answers[effKeysRequired] = [](const Call&) { return 1; };
    show();
    EXPECT_THAT(size(), Pair(800, 600));
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(runUntil([&] { return effect.received(effEditIdle).size() > 1; }));

    editor->setVisible(false);
    EXPECT_THAT(effect.received(effEditClose), SizeIs(1));
    editor->setVisible(true);
    editor.reset();
    EXPECT_THAT(effect.received(effEditOpen), SizeIs(2));
    EXPECT_THAT(effect.received(effEditClose), SizeIs(2));
    EXPECT_THAT(effect.received(effVendorSpecific), IsEmpty());
    EXPECT_EQ(bridge->getActiveEditor(), nullptr);
}

TEST_F(Editor, AndItsProcessorMayBeDeletedFromUnderAnIdleCall) {
    for (const EffectOpcode idle : {effEditIdle, effIdle}) {
        show();
        effect.calls.clear();
        effect.answers[idle] = [this](const Call&) {
            TearDown();
            EXPECT_THAT(effect.received(effClose), IsEmpty());
            EXPECT_EQ(effect.askHost(audioMasterGetTime), 0);
            return 0;
        };
        if (idle == effIdle)
            effect.askHost(audioMasterNeedIdle);
        EXPECT_TRUE(runUntil([&] { return bridge == nullptr; }));
        EXPECT_THAT(effect.received(effClose), SizeIs(1));
        EXPECT_EQ(juce::ModuleHandle::countLiveHandles(), 0u);
        effect.answers.erase(idle);
    }
}

TEST_F(Editor, MayBeHiddenOrDeletedWhileTheEffectOpensIt) {
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"taken off the desktop", [this] { editor->removeFromDesktop(); }},
        {"put on the desktop again",
         [this] {
             editor->removeFromDesktop();
             editor->addToDesktop(0);
         }},
        {"deleted", [this] { editor.reset(); }},
        {"deleted with its processor", [this] { TearDown(); }},
    };
    for (const auto& entry : interruptions) {
        SCOPED_TRACE(entry.first);
        const std::function<void()>& interrupt = entry.second;
        bool isOpening = false;
        effect.answers[effEditOpen] = [&](const Call& call) {
            const juce::ScopedValueSetter opening(isOpening, true);
            frame->openInside(call.ptr);
            if (effect.received(effEditOpen).size() == 1)
                interrupt();
            return 1;
        };
        effect.answers[effEditClose] = [&](const Call&) {
            EXPECT_FALSE(isOpening) << "The effect is closed before it has opened.";
            return (frame->close(), 1);
        };
        show();
        TearDown();
        const std::vector<int> opcodes = effect.takeOpcodes();
        const auto opened = std::ranges::count(opcodes, effEditOpen);
        EXPECT_EQ(std::ranges::count(opcodes, effEditClose), opened);
        EXPECT_THAT(opcodes, Contains(effClose).Times(1));
        EXPECT_LT(std::ranges::find(opcodes, effEditClose), std::ranges::find(opcodes, effClose));
        EXPECT_EQ(juce::ModuleHandle::countLiveHandles(), 0u);
    }
}

TEST_F(Editor, FollowsTheSizeOfTheEffect) {
    show();
    effect.askHost(audioMasterSizeWindow, 400, 300);
    EXPECT_THAT(size(), Pair(400, 300));
    area.right = 500;
    EXPECT_TRUE(runUntil([&] { return size() == std::pair(500, 600); }));
}

TEST_F(Editor, TakesAResizeFromAnotherThreadOnlyForTheEditorThatWasAsked) {
    const auto resizeFromAnotherThread = [&](std::int16_t width, std::int16_t height) {
        area.right = width;
        area.bottom = height;
        std::thread([&] { effect.askHost(audioMasterSizeWindow, width, height); }).join();
    };
    const auto runPostedMessages = [] {
        bool isReached = false;
        juce::MessageManager::callAsync([&] { isReached = true; });
        return runUntil([&] { return isReached; });
    };
    show();
    resizeFromAnotherThread(400, 300);
    ASSERT_TRUE(runPostedMessages());
    EXPECT_THAT(size(), Pair(400, 300));

    // The effect's editor grows, then the host makes the editor anew, at the effect's first size.
    resizeFromAnotherThread(640, 480);
    area = {.bottom = 600, .right = 800};
    editor.reset();
    editor.reset(bridge->createEditorIfNeeded());
    ASSERT_TRUE(runPostedMessages());
    EXPECT_THAT(size(), Pair(800, 600));

    resizeFromAnotherThread(500, 400);
    editor.reset();
    bridge.reset();
    EXPECT_TRUE(runPostedMessages());
}

TEST_F(Editor, ScalesAndResizesOnlyAWindowThatIsFarOff) {
    effect.abilities = {"supportsViewDpiScaling"};
    for (const auto& [reported, expected] : {std::pair(900, 800), {1200, 1200}}) {
        area.right = static_cast<std::int16_t>(reported);
        show();
        EXPECT_THAT(size(), Pair(expected, 600));
    }
    editor->setScaleFactor(1.5f);
    EXPECT_EQ(effect.received(effVendorSpecific, &Call::opt).back(), 1.5f);
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress('a')));
}

TEST_F(Editor, ClosesAnEditorThatMakesNoWindow) {
    effect.answers.erase(effEditOpen);
    show();
    EXPECT_THAT(size(), Pair(300, 150));
    EXPECT_THAT(effect.received(effEditClose), AllOf(Not(IsEmpty()), SizeIs(effect.received(effEditOpen).size())));
}

} // namespace
