/*
 * Drives a plug-in editor through a test host and a test desktop, and checks its size, modal
 * views, keys, edit gestures and cursor. Each test calls start() first, which builds the
 * description, shell, editor and host that the other helpers use. The host's callbacks arrive in
 * answer(), which logs size and edit requests as short strings, so a test can compare both their
 * order and the frame's width at that moment. A new frame size is only asked for by setBounds()
 * and takes effect in a later idle().
 */
#include "engine/base/description/JsonPluginDescription.h"
#include "engine/base/json/Parser.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "engine/host/shell/EngineParameters.h"
#include "engine/host/shell/VstPlugin.h"
#include "gui/editor/VstEditor.h"
#include "gui/widgets/popups/AbstractPanel.h"
#include "platform/kit/controls/TextEdit.h"
#include "tests/support/Desktop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/shell/TestShell.h"
#include "tests/support/skin/TestSkin.h"
#include "tools/host/Plugin.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Point;
using Kit::Rect;
using testing::ElementsAre;

struct KeyboardShell : VstPlugin {
    using VstPlugin::VstPlugin;
    // Null until a test fills keyboard, so the editor also has to idle without one.
    MidiKeyboardState* getKeyboardState() override { return keyboard.get(); }

    std::unique_ptr<MidiKeyboardState> keyboard;
};

class Editor : public testing::Test {
protected:
    void start(std::string_view members) {
        mvnjson::value json = mvnjson::parseOrNull(members);
        json["name"] = "Probe";
        description.setState(json);
        description.setContentFolder(folder.path());
        parameters.parse(R"([{"n": "Level"}])");
        // Host::Plugin calls this to make the plug-in. The shell takes ownership of the editor, so
        // the fixture keeps plain pointers to both.
        const auto entry = [this](audioMasterCallback callback) {
            shell = new KeyboardShell(callback, VstPlugin::makeHub<LocalEvents>, description, parameters, nullptr);
            auto created = std::make_unique<VstEditor>(*shell);
            editor = created.get();
            shell->setEditor(std::move(created));
            return shell->getAeffect();
        };
        host = std::make_unique<Host::Plugin>(
            entry, Host::Settings{.intercept = [this](const Host::Request& request) { return answer(request); }});
    }

    // Sees each host callback first. Only the "sizeWindow" question gets an answer here; size and
    // edit requests are logged and still return nullopt.
    std::optional<std::intptr_t> answer(const Host::Request& request) {
        if (request.opcode == audioMasterCanDo && std::string_view(static_cast<char*>(request.ptr)) == "sizeWindow")
            return hostSizesWindows;
        if (request.opcode == audioMasterSizeWindow) {
            // The width is taken before anything else happens, so "size 900 700 at 600" means that
            // the host was asked while the frame still had its old width. A closed editor has no
            // frame to measure.
            const std::string at = ui.isOpen() ? std::to_string(static_cast<int>(frameSize().x)) : "closed";
            requests.push_back("size " + std::to_string(request.index) + " " + std::to_string(request.value) + " at " +
                               at);
            // The flag is cleared before closing, so the editor is closed once only, from inside
            // its own request.
            if (std::exchange(closesOnSize, false))
                host->closeEditor();
        }
        for (const auto& [opcode, name] :
             {std::pair{audioMasterBeginEdit, "begin"}, {audioMasterAutomate, "automate"}, {audioMasterEndEdit, "end"}})
            if (request.opcode == opcode)
                requests.emplace_back(name);
        return std::nullopt;
    }

    bool open() { return host->openEditor(ui.getNativeParent()); }
    Point sizeForHost() const {
        // value() throws when the plug-in reports no rectangle, which fails the test.
        const ERect rect = host->editorRect().value();
        return {static_cast<double>(rect.right - rect.left), static_cast<double>(rect.bottom - rect.top)};
    }
    Point frameSize() { return ui.frame().getBounds().size(); }

    TestSkin skin;
    MessageLog boxes;
    GuiTime time;
    TemporaryFolder folder;
    JsonPluginDescription description;
    Mvn::EngineParameters parameters;
    FrameDriver ui;
    bool hostSizesWindows = true;
    bool closesOnSize = false;
    std::vector<std::string> requests;
    // Declared after the description, the parameters and the log, so it is destroyed before them,
    // while what the shell was built on and what answer() writes to still exist.
    std::unique_ptr<Host::Plugin> host;
    KeyboardShell* shell = nullptr;
    VstEditor* editor = nullptr;
};

// The width is 333 * 1.5 = 499.5, cut to 499. The bitmap lies only in the scaling folder, so blue
// at the last pixel, 498 by 149, shows that the image was found there and reaches the far corner.
TEST_F(Editor, OpensAtTheScaledSizeWithTheSkinsBackground) {
    folder.write("config.json", R"({"scaling": "1.5", "scalingFolder": "x15/"})");
    folder.write("skin/main.properties", "Frame.background=back.png");
    folder.write("skin/x15/back.png", makeFilmstrip({600, 200}, {kBlue})->toPng());
    start(R"({"editorWidth": 333})");
    EXPECT_EQ(sizeForHost(), (Point{499, 150}));
    ASSERT_TRUE(open());
    EXPECT_EQ(frameSize(), (Point{499, 150}));
    EXPECT_EQ(ui.pixel(498, 149), kBlue);
}

// A failed opening must leave the editor able to idle and to open later.
TEST_F(Editor, StaysClosedWithoutAWindow) {
    start("{}");
    EXPECT_FALSE(editor->open(nullptr));
    EXPECT_FALSE(editor->isOpen());
    editor->idle();
    EXPECT_TRUE(open());
}

TEST_F(Editor, ResizesAtTheNextIdleAndKeepsTheSizeOverAClosing) {
    start(R"({"editorWidth": 600, "editorHeight": 400})");
    ASSERT_TRUE(open());
    ui.frame().setBounds({0, 0, 900, 700});
    EXPECT_EQ(frameSize(), (Point{600, 400}));
    // The host is asked twice: once before the frame changes and once after, as the two widths in
    // the log show.
    host->idle();
    host->idle();
    EXPECT_EQ(ui.desktop.windowSize, (Point{900, 700}));
    EXPECT_THAT(requests, ElementsAre("size 900 700 at 600", "size 900 700 at 900"));
    // A size that the frame has already is only passed on.
    ui.frame().setBounds({0, 0, 900, 700});
    host->idle();
    EXPECT_THAT(requests, ElementsAre("size 900 700 at 600", "size 900 700 at 900", "size 900 700 at 900"));

    host->closeEditor();
    EXPECT_FALSE(ui.isOpen());
    // While closed, the editor reports the described size again; the resized one returns at the
    // idle after reopening.
    EXPECT_EQ(sizeForHost(), (Point{600, 400}));
    // With a host that cannot size windows, the editor resizes the parent and its own window
    // itself, and the host hears of it once, afterwards.
    hostSizesWindows = false;
    requests.clear();
    ui.desktop.resizes.clear();
    ASSERT_TRUE(open());
    host->idle();
    EXPECT_EQ(frameSize(), (Point{900, 700}));
    EXPECT_THAT(ui.desktop.resizes, ElementsAre("parent 900x700", "window 900x700"));
    EXPECT_THAT(requests, ElementsAre("size 900 700 at 900"));
}

// The editor is closed while its size request is still running. It must then touch neither frame
// nor window, so there is no second request and no resize.
TEST_F(Editor, GivesUpAResizeWhenTheHostClosesTheEditorOnHearingOfIt) {
    start(R"({"editorWidth": 600, "editorHeight": 400})");
    ASSERT_TRUE(open());
    closesOnSize = true;
    ui.frame().setBounds({0, 0, 900, 700});
    host->idle();
    EXPECT_FALSE(ui.isOpen());
    EXPECT_THAT(requests, ElementsAre("size 900 700 at 600"));
    EXPECT_THAT(ui.desktop.resizes, ElementsAre());
}

TEST_F(Editor, AStateNeedsAnIntegerWidthAndIsRaisedToTheMinimum) {
    start(R"({"editorWidth": 600, "editorHeight": 400, "editorMinWidth": 800})");
    ASSERT_TRUE(open());
    // The fractional width voids the whole state: the valid height of 700 is not taken either.
    editor->applyEditorState(mvnjson::parseOrNull(R"({"editorWidth": 900.5, "editorHeight": 700})"));
    host->idle();
    EXPECT_EQ(frameSize(), (Point{600, 400}));
    // The width of 700 is raised to the minimum of 800, and the missing height keeps its 400.
    editor->applyEditorState(mvnjson::parseOrNull(R"({"editorWidth": 700})"));
    host->idle();
    EXPECT_EQ(frameSize(), (Point{800, 400}));
}

// Modal views form a stack: a null view takes off the top one and brings back the one below. A
// view that is already shown is refused.
TEST_F(Editor, StacksModalViewsOverAVeil) {
    folder.write("skin/main.properties", "ModalBackground.template=Veil\nVeil.color=#00FF00");
    start(R"({"editorWidth": 501, "editorHeight": 300})");
    ASSERT_TRUE(open());
    const auto first = Kit::make<AbstractPanel>(Rect{0, 0, 200, 100});
    const auto second = Kit::make<Kit::TextEdit>(Rect{0, 0, 50, 20}, "");
    first->setBackgroundColor(kRed);
    first->setOutline(kBlue, 20, 4);

    ASSERT_TRUE(ui.frame().setModalView(first));
    EXPECT_FALSE(ui.frame().setModalView(first));
    // Centred in 501 by 300: (501 - 200) / 2 = 150.5, cut to 150, and (300 - 100) / 2 = 100.
    EXPECT_EQ(first->getBounds(), (Rect{150, 100, 350, 200}));
    // Inside the panel's bounds but outside its rounded corner, so the veil shows through.
    EXPECT_EQ(ui.pixel(155, 105), kGreen);
    EXPECT_EQ(ui.pixel(250, 104), kBlue);
    EXPECT_EQ(ui.pixel(250, 150), kRed);

    ASSERT_TRUE(ui.frame().setModalView(second));
    EXPECT_EQ(ui.frame().getFocusView(), second.get());
    ui.frame().setModalView(nullptr);
    EXPECT_EQ(ui.frame().getModalView(), first.get());
    EXPECT_FALSE(second->isAttached());

    // The veil has to grow with the frame, up to the new last pixel.
    ui.frame().setBounds({0, 0, 600, 400});
    host->idle();
    EXPECT_EQ(ui.pixel(599, 399), kGreen);
    ui.frame().setModalView(nullptr);
    EXPECT_EQ(ui.pixel(250, 150), Kit::kBlack);

    ui.frame().setModalView(first);
    host->closeEditor();
    // Only the test's own reference is left, so the closed frame has let go of the view.
    EXPECT_EQ(first->getReferenceCount(), 1);
}

TEST_F(Editor, RelaysKeysAndWheelsWhenTheyChange) {
    start("{}");
    std::vector<std::string> heard;
    LocalEvents& events = shell->getLocalEvents();
    mvnevents::ScopedCallbacksHolder subscriptions;
    subscriptions.subscribe(events.keyboardStateChanged, [&](const MidiKeyboardState*) { heard.push_back("keys"); });
    subscriptions.subscribe(events.modWheelChanged, [&](float) { heard.push_back("mod"); });
    subscriptions.subscribe(events.pitchBendChanged, [&](float) { heard.push_back("bend"); });

    editor->idle();
    EXPECT_TRUE(heard.empty());
    shell->keyboard = std::make_unique<MidiKeyboardState>();
    editor->idle();
    // Nothing changed since the last idle. The log below holds each event once, so unchanged
    // values are not sent again.
    editor->idle();
    shell->keyboard->setModWheel(0.25f);
    editor->idle();
    EXPECT_THAT(heard, ElementsAre("keys", "bend", "mod"));
}

TEST_F(Editor, AGestureReachesTheHostWholeEvenWhenTheEditorCloses) {
    start("{}");
    ASSERT_TRUE(open());
    const auto control = ui.add<Kit::Control>(Rect{0, 0, 10, 10}, editor, 0);
    control->beginEdit();
    control->valueChanged();
    // endEdit() is never called here; closing must supply the "end", or the host would be left
    // inside an open gesture.
    host->closeEditor();
    EXPECT_THAT(requests, ElementsAre("begin", "automate", "end"));
}

TEST_F(Editor, TakesForwardedKeysOnlyWhileATextIsEdited) {
    start("{}");
    ASSERT_TRUE(open());
    EXPECT_FALSE(editor->onKeyDown({.virt = kVstKeySpace}));
    const auto edit = ui.add<Kit::TextEdit>(Rect{0, 0, 90, 20}, "");
    ui.frame().setFocusView(edit.get());
    // Shift makes 'a' an "A", the virtual space key adds a blank, then "b" and "c" follow and
    // backspace removes the "c", which leaves "A b".
    for (const VstKeyCode& code :
         {VstKeyCode{'a', 0, kVstModifierShift}, {0, kVstKeySpace, 0}, {'b', 0, 0}, {'c', 0, 0}, {0, kVstKeyBack, 0}})
        EXPECT_TRUE(editor->onKeyDown(code));
    EXPECT_EQ(edit->getText(), "A b");
}

TEST_F(Editor, ShowsTheWaitCursorOnlyForWorkOnTheGuiThread) {
    start("{}");
    auto& busy = shell->getLocalEvents().stateTransfer;
    // Fired before the editor opens, so it must not affect the cursor later.
    busy.fire(true);
    ASSERT_TRUE(open());
    onOtherThread([&] { busy.fire(true); });
    EXPECT_EQ(ui.desktop.cursor, Kit::Cursor::Default);
    busy.fire(true);
    EXPECT_EQ(ui.desktop.cursor, Kit::Cursor::Wait);
    // One false ends the wait, although true was fired three times in all.
    busy.fire(false);
    EXPECT_EQ(ui.desktop.cursor, Kit::Cursor::Default);
}

} // namespace
} // namespace Fendrel
