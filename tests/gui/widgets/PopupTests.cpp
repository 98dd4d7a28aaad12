/*
 * Exercises the path from texts in a tree to menu entries, in-place text editing, and the file
 * dialog wrapper. The tree cases log change reports, and the menu cases build menus from such a
 * tree and map a choice back to its index. The editing cases drive a small field with typed keys
 * and clicks and compare the order of its reports. The file cases replace the desktop's dialog
 * with a function, so they decide what was chosen or whether the dialog throws.
 */
#include "gui/widgets/popups/EditableText.h"
#include "gui/widgets/popups/FileSelector.h"
#include "gui/widgets/popups/Menu.h"
#include "tests/support/Desktop.h"
#include "tests/support/kit/FrameDriver.h"

namespace Fendrel {
namespace {

using namespace Testing;
using Kit::Rect;
using testing::ElementsAre;
using Texts = std::vector<std::string>;

// Items are added in the constructor's body, when the log member exists and virtual calls already
// reach these overrides.
struct LoggingTree : TreeStructure {
    explicit LoggingTree(const Texts& texts) : TreeStructure("/") {
        for (const std::string& text : texts)
            addItem(text);
    }
    void itemChanged(int index) override { log += std::to_string(index); }
    void changed() override { log += "."; }

    std::string log;
};

TEST(TreeStructure, SortsStoredTextsAndHidesMarkers) {
    LoggingTree tree({"z", "", "\1! a", "\1  b", "c\1"});
    // The empty text is not stored, so five texts give four indices. Taking the log also clears it
    // for the next check.
    EXPECT_EQ(std::exchange(tree.log, {}), "0.1.2.3.");
    // Sorting compares the stored texts, markers included. A space sorts before '!', so "\1  b"
    // precedes "\1! a" although "a" would come first by what is shown. Each sorted index is
    // reported, without a closing "changed".
    tree.sortFrom(1);
    EXPECT_EQ(tree.log, "123");
    Texts shown;
    // Runs one past the last item on purpose: an index out of range shows as an empty text.
    for (int index = 0; index <= tree.getNumItems(); ++index)
        shown.push_back(tree.getDisplayText(index));
    EXPECT_THAT(shown, ElementsAre("z", "b", "a", "c", ""));
    EXPECT_THAT(tree.splitItem("a//b/"), ElementsAre("a", "", "b", ""));
}

TEST(TreeStructure, AnEmptyTextLeavesTheDataAlone) {
    TreeStructureWithData<int> tree;
    tree.addItem("", 1);
    tree.addItem("a", 2);
    tree.addItem("", 3);
    // Index 0 holds 2, so the data given with the empty texts neither took a place nor replaced an
    // entry.
    EXPECT_EQ(*tree.findData(0), 2);
    tree.clear();
    tree.addItem("b", 4);
    EXPECT_EQ(*tree.findData(0), 4);
    EXPECT_EQ(tree.findData(1), nullptr);
}

// Writes a submenu as its text with the entries in brackets, recursively, and a plain entry as
// text:tag:flags.
std::string describe(const Kit::Menu& menu) {
    std::string text;
    for (const Kit::Menu::Item& item : menu.getItems())
        text += item.submenu ? item.text + "(" + describe(*item.submenu) + ") "
                             : item.text + ":" + std::to_string(item.tag) + ":" + std::to_string(item.flags) + " ";
    return text;
}

TEST(Menu, PathsMakeSubmenusAndPrefixesMakeFlags) {
    const LoggingTree items({"A/B/x", "AB/y", "A/\1!* R & B", "\1- ", "\1T Title", "Lead", "\1!"});
    // A tag is the item's index in the tree, and the separator has -1. Index 2 joins the "A" made
    // by index 0 although "AB" came between, so whole path parts are compared. In the flags '!'
    // gives 1, 'T' 2 and '-' 8, while 4 comes from '*' or from being the current index, here 5.
    // "\1!*" therefore yields 1 + 4 = 5.
    EXPECT_EQ(describe(Menu().makeEntries(items, 5)),
              "A(B(x:0:0 ) R & B:2:5 ) AB(y:1:0 ) :-1:8 Title:4:2 Lead:5:4 :6:1 ");
}

TEST(Menu, AnswersTheIndexOfTheChoice) {
    FrameDriver ui({300, 200});
    const LoggingTree items({"Lead", "Bass/Deep", "Bass/Soft"});
    // Picks the second entry, "Bass", and in it the second, "Bass/Soft", which is index 2 of the
    // tree. The choice serves one menu, so the next one closes with -1.
    ui.chooseInMenu({1, 1});
    EXPECT_EQ(Menu().buildMenu(ui.frame(), {5, 5}, items, 0), 2);
    EXPECT_EQ(Menu().buildMenu(ui.frame(), {5, 5}, items, 0), -1);
}

// Stands for an owner that may vanish inside its own report. The log is a reference to the
// fixture's list, so it can still be read after the field is gone.
struct Field : Kit::View, EditableText {
    explicit Field(Texts& sharedLog) : View({5, 5, 65, 25}), log(sharedLog) {}
    Rect getTextEditRect() const override { return getBounds(); }
    Kit::Alignment getTextEditAlignment() const override { return Kit::Alignment::Right; }
    void setupTextEdit(Kit::TextEdit&) override {}
    // The result tells whether the text was changed.
    bool filterEditedText(std::string& text) override { return std::erase(text, '!') > 0; }
    void textEditClosed() override { log.push_back("closed"); }
    void textEdited(const std::string& text, bool isFinal) override {
        log.push_back(isFinal ? "final " + text : text);
        // The parent holds the last reference, so this destroys the field. No member may be
        // touched afterwards.
        if (text == "x")
            getParent()->removeView(*this);
    }

    Texts& log;
};

class TextEditing : public testing::Test {
protected:
    TextEditing() {
        // This reference ends with the constructor, leaving the container as sole owner and the
        // field member as a plain pointer.
        const auto created = Kit::make<Field>(log);
        ui.add<Kit::Container>(Rect{20, 30, 120, 90})->addView(created);
        field = created.get();
        field->beginTextEdit(*field, "old");
    }
    // The container is the frame's one remaining child once the editor has been taken out.
    bool editorIsGone() { return ui.frame().getChildren().size() == 1 && !ui.frame().getFocusView(); }

    Texts log;
    FrameDriver ui{{200, 100}};
    Field* field = nullptr;
};

TEST_F(TextEditing, ReportsFilteredChangesAndAFinalTextOnReturn) {
    // The editor lies in the frame's coordinates: the container's (20, 30) plus the field's (5,
    // 5), with the field's size of 60 by 20.
    EXPECT_EQ(field->getTextEdit()->getBounds(), (Rect{25, 35, 85, 55}));
    ui.type("a!b");
    ui.key(Kit::Key::Return);
    // The first key replaces "old" as a whole. The '!' is filtered out, yet still leads to a
    // report of the unchanged "a".
    EXPECT_THAT(log, ElementsAre("a", "a", "ab", "final ab", "closed"));
    EXPECT_EQ(field->getTextEdit(), nullptr);
    EXPECT_TRUE(editorIsGone());
}

TEST_F(TextEditing, AnotherEditorOrAClickElsewhereIsNotFinal) {
    // Opening a second editor closes the first, which reports "closed" but no final text.
    field->beginTextEdit(*field, "new");
    ui.type("a");
    ui.click({190, 5});
    EXPECT_THAT(log, ElementsAre("closed", "a", "closed"));
    EXPECT_TRUE(editorIsGone());
}

TEST_F(TextEditing, TheOwnerMayBeDestroyedByAReport) {
    ui.type("xy");
    // The second key finds no editor, and not even "closed" arrives. The field pointer is dangling
    // here, so only the log and the frame are checked.
    EXPECT_THAT(log, ElementsAre("x"));
    EXPECT_TRUE(editorIsGone());
}

TEST(FileSelector, FiltersAndCompletesTheChosenPaths) {
    struct Case {
        int style;
        std::vector<FileSelector::FileType> types;
        Texts chosen, expected;
    };
    const std::vector<FileSelector::FileType> audio{{"Wave", "wav", "wav"}, {"Other", "flac"}};
    // Extensions match in any case, and backslashes come back as slashes. A bare "wav" has no
    // extension and is dropped. When saving, a name without a listed extension gets the first
    // type's third text, if there is one. Folders are not filtered, and style 3, unlike the others
    // used here, yields nothing.
    const Case cases[] = {
        {FileSelector::kOpenFile, audio, {"loop.aif", "C:\\a\\LOOP.WAV", "wav"}, {"C:/a/LOOP.WAV"}},
        {FileSelector::kOpenFile, audio, {"loop.aif"}, {}},
        {FileSelector::kOpenFile, {}, {"loop.aif"}, {"loop.aif"}},
        {FileSelector::kSaveFile, audio, {"take1", "take1.flac"}, {"take1.wav", "take1.flac"}},
        {FileSelector::kSaveFile, {{"Wave", "wav"}}, {"take1"}, {"take1"}},
        {FileSelector::kChooseFolder, audio, {"/samples"}, {"/samples"}},
        {3, {}, {"a"}, {}},
    };
    FrameDriver ui({10, 10});
    for (const Case& each : cases) {
        ui.desktop.fileDialog = [&](const Kit::FileDialog&) { return each.chosen; };
        FileSelector selector(ui.frame(), each.style, each.types, true);
        EXPECT_EQ(selector.run("Title", "", true), !each.expected.empty());
        EXPECT_EQ(selector.getResults(), each.expected);
    }
}

TEST(FileSelector, SplitsTheInitialPath) {
    FrameDriver ui({10, 10});
    Texts asked;
    ui.desktop.fileDialog = [&](const Kit::FileDialog& dialog) {
        asked.push_back(dialog.initialFolder + "|" + dialog.initialName);
        return Texts{};
    };
    for (const char* path : {"/a/b.wav", "/a/b/", "C:\\b.wav", "/b", "b", "C:b"})
        FileSelector(ui.frame(), FileSelector::kSaveFile, {}, false).run("", path, false);
    // The path is split after its last separator, or after a drive's colon. A root keeps its
    // separator, as in "/|b", while "/a/b.wav" loses it. A path ending in a slash is all folder.
    EXPECT_THAT(asked, ElementsAre("/a|b.wav", "/a/b/|", "C:\\|b.wav", "/|b", "|b", "C:|b"));
}

TEST(FileSelector, OffersToRetryADialogThatFails) {
    FrameDriver ui({10, 10});
    MessageLog boxes;
    int attempts = 0;
    ui.desktop.fileDialog = [&](const Kit::FileDialog&) {
        // The count runs on over both selectors: attempt 1 fails and is retried, attempt 2
        // succeeds, and attempt 3 fails and is given up because of the answer 1. That makes two
        // message boxes.
        if (++attempts != 2)
            throw std::runtime_error("no dialog");
        return Texts{"a"};
    };
    EXPECT_TRUE(FileSelector(ui.frame(), FileSelector::kOpenFile, {}, false).run("", "", false));
    boxes.answer = 1;
    EXPECT_FALSE(FileSelector(ui.frame(), FileSelector::kOpenFile, {}, false).run("", "", false));
    EXPECT_EQ(boxes.messages.size(), 2u);
}

} // namespace
} // namespace Fendrel
