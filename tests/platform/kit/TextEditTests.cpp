#include "platform/kit/controls/TextEdit.h"
#include "tests/platform/kit/Probe.h"

namespace {

using namespace Kit;
using namespace Testing;

struct RecordingEdit : TextEdit {
    using TextEdit::TextEdit;

    void textChanged() override { reported.push_back(getText()); }

    std::vector<std::string> reported;
};

struct TextEdits : testing::Test {
    TextEdits() { ui.frame().setFocusView(edit.get()); }

    FrameDriver ui{{200, 100}};
    Ref<RecordingEdit> edit = ui.add<RecordingEdit>(Rect{0, 0, 150, 20}, "one two");
};

TEST_F(TextEdits, EditsWholeCharactersAndReportsEachChange) {
    ui.type("a\xE2\x82\xAC");
    ui.key(Key::Left);
    ui.type("b");
    ui.key(Key::Delete);
    ui.key(Key::Delete);
    ui.key(Key::Backspace);
    EXPECT_THAT(edit->reported, testing::ElementsAre("a", "a\xE2\x82\xAC", "ab\xE2\x82\xAC", "ab", "a"));
}

TEST_F(TextEdits, CutsAndPastesOneLine) {
    ui.key(Key::End);
    ui.key(Key::Left, kShift | kControl);
    ui.type("x", kControl);
    EXPECT_EQ(ui.desktop.clipboard, "two");
    ui.desktop.clipboard = "2\t!\r\nthree";
    ui.type("v", kControl);
    EXPECT_EQ(edit->getText(), "one 2!");
}

TEST_F(TextEdits, TheMousePlacesTheCaretAndSelects) {
    const double afterOne = 2 + Font::create({}, 12)->getTextWidth("one");
    ui.drag({afterOne, 10}, {190, 50});
    EXPECT_EQ(edit->getSelectedText(), " two");
    EXPECT_EQ(ui.desktop.cursor, Cursor::Default);
    ui.doubleClick({8, 10});
    EXPECT_EQ(edit->getSelectedText(), "one");
    EXPECT_EQ(ui.desktop.cursor, Cursor::Text);
}

TEST_F(TextEdits, ALongTextScrollsToKeepTheCaretInView) {
    ui.type(std::string(100, 'm') + "    ");
    EXPECT_EQ(ui.pixel(148, 10), kBlack);
    EXPECT_EQ(ui.pixel(145, 10), kWhite);
}

TEST_F(TextEdits, ReturnEntersWhileEscapeRestoresAndAClickElsewhereOnlyLeaves) {
    const std::tuple<std::function<void()>, bool, const char*> endings[] = {
        {[&] { ui.key(Key::Return); }, true, "new"},
        {[&] { ui.key(Key::Escape); }, false, "old"},
        {[&] {
             ui.click({100, 80});
         },
         false, "new"},
    };
    for (const auto& [end, entered, text] : endings) {
        ui.frame().setFocusView(nullptr);
        edit->setText("old");
        ui.frame().setFocusView(edit.get());
        EXPECT_TRUE(ui.desktop.hasKeyboard);
        ui.type("new");
        end();
        EXPECT_EQ(edit->wasEntered(), entered);
        EXPECT_EQ(edit->reported.back(), text);
        EXPECT_FALSE(ui.desktop.hasKeyboard);
    }
}

TEST_F(TextEdits, WorksOverAModalView) {
    ui.frame().setModalView(make<Probe>(Rect{0, 0, 200, 100}));
    const auto floating = ui.add<TextEdit>(Rect{0, 50, 150, 70}, "word");
    ui.frame().setFocusView(floating.get());
    ui.click({140, 60});
    ui.type("s");
    EXPECT_EQ(floating->getText(), "words");
}

} // namespace
