/*
 * Drives a plug-in editor on a simulated desktop to check how scripts, skin and content folders
 * come together. A test writes its files first, because open() takes the main script and optional
 * skin text and builds the editor from what is there. Results come back through evaluate(),
 * through painted pixels and through takeLog(), which empties the log it returns. Content, engine,
 * host and desktop are shared through ScriptedEditor, so closing and reopening act on what earlier
 * steps left.
 */
#include "engine/base/json/Parser.h"
#include "engine/project/MvnProject.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/items/CustomKnob.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "gui/widgets/IDragable.h"
#include "tests/support/editor/ScriptedEditor.h"
#include "tests/support/skin/PrivateFont.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;

struct FrontEnd : testing::Test, ScriptedEditor {};

TEST_F(FrontEnd, TellsTheWindowOfItsLifeInOrder) {
    // This helper runs ahead of the main script, when the window still has no size, so it logs 0.
    // By closing time the height is known and the global handler logs 300.
    content.write("ui/scripts/first.js", "log('scripts', window.initialWidth);");
    open(R"(log('main');
            listen(window, 'window', 'whenAttached whenClosed whenRemoved whenDeleted notifyEvent');
            window.wantDeleteNotifications = true;
            listen(add(new Panel('p')), 'p', 'whenAttached whenRemoved');
            whenClosed = function () { log('global', window.initialHeight); };)");
    EXPECT_THAT(takeLog(), ElementsAre("scripts 0", "main", "p whenAttached", "window whenAttached"));
    closeEditor();
    // The window hears of the closing before the global whenClosed does. Removal then goes from
    // the window down to p, and whenDeleted comes last.
    EXPECT_THAT(takeLog(), ElementsAre("window whenClosed", "global 300", "window whenRemoved", "p whenRemoved",
                                       "window whenDeleted"));
}

TEST_F(FrontEnd, RunsTheScriptsAtEveryDepthOfItsScriptsFolder) {
    content.write("ui/scripts/nested/deeper/helpers.js", "log('deeper');");
    content.write("ui/scripts/nested/notes.txt", "log('text');");
    open("log('main');");
    EXPECT_THAT(takeLog(), ElementsAre("deeper", "main"));
}

TEST_F(FrontEnd, FollowsAPresetChange) {
    content.write("presets/Quiet.mvnp", TestContent::gainState(0.25f));
    open("var k = add(new Knob('k', 0)); listen(window, 'window', 'notifyEvent');");
    engine().loadPresetFile("Quiet.mvnp", engine().getProject()->getExpansion(0), false);
    EXPECT_THAT(takeLog(), ElementsAre("window notifyEvent whenPresetChanged"));
    EXPECT_EQ(evaluate("k.value"), "0.25");
}

TEST_F(FrontEnd, StaysEmptyAndQuietWithoutScriptSupport) {
    content.describe(R"({"hasJavascriptSupport": false})");
    content.write("scripts/helpers.js", "");
    open("");
    EXPECT_EQ(evaluate("typeof window"), "undefined");
    engine().getPluginEvents().presetChanged.fire();
    closeEditor();
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(FrontEnd, LoadsOnlyTheSkinFilesForThisSystem) {
    // Four files set four different keys, so the joined values tell which were read: the mac file,
    // the upper-case extension and the subfolder leave their places empty. The unreadable and the
    // missing picture must not stop the panel from being made.
    content.write("ui/mac.properties", "p.a = mac");
    content.write("ui/win.properties", "p.b = win");
    content.write("ui/loud.PROPERTIES", "p.c = loud");
    content.write("ui/deep/more.properties", "p.d = deep");
    content.write("ui/broken.png", "no picture");
    open("var p = add(new Panel('p'));", "p.backgroundBitmap = broken.png\np.overlayBitmap = missing.png");
    EXPECT_EQ(evaluate("['a', 'b', 'c', 'd'].map(function (key) { return p.getProperty(key); })"), ",win,,");
}

TEST_F(FrontEnd, LetsLaterContentReplaceSkinKeys) {
    writeFolder(folder, "ui", {{"user.properties", "p.a = user\np.b = user"}});
    writeFolder(folder, "extra", {{"ui/extra.properties", "p.c = extra"}});
    open("var p = add(new Panel('p'));", "p.b = main\np.c = main");
    closeEditor();
    // Added while the editor is closed, so that the reopening picks it up. Key b is set by main
    // and user, c by main and extra, and in both cases main gives way.
    engine().getProject()->addExpansion(std::string(folder.path()) + "/extra", {});
    openEditor();
    EXPECT_EQ(evaluate("[p.getProperty('a'), p.getProperty('b'), p.getProperty('c')]"), "user,main,extra");
}

TEST_F(FrontEnd, BringsTheFontsOfItsContent) {
    content.write("ui/fonts/mono.ttf", makePrivateFont());
    content.write("ui/fonts/broken.ttf", "no font");
    // Three letters of 12 pixels make 36 for both strings. Narrow and wide letters agree in a
    // fixed-width font, so a proportional fallback would show up as two different widths.
    open("var t = add(new TextBox('t', -1));", "t.font = @ZejaVu Sans Mono-20");
    EXPECT_EQ(evaluate("[t.getStringWidth('iii'), t.getStringWidth('WWW')]"), "36,36");
}

TEST_F(FrontEnd, TakesItsBitmapsFromTheFolderOfItsScale) {
    content.write("ui/back.png", makeFilmstrip({10, 10}, {kRed})->toPng());
    content.write("ui/2x/back.png", makeFilmstrip({20, 20}, {kGreen})->toPng());
    // The raw string holds two backslashes, which JSON reads as one, so the folder is tried with
    // either separator at its end. Position 5x5 doubles to x 10, width 20 comes from the larger
    // picture, and the property keeps the plain file name.
    for (const std::string prefix : {"2x/", R"(2x\\)"}) {
        folder.write("config.json", R"({"scaling": "2", "scalingFolder": ")" + prefix + "\"}");
        open("var p = add(new Panel('p'));", "p.backgroundBitmap = back.png\np.position = 5x5");
        EXPECT_EQ(evaluate("[p.x, p.width, p.getProperty('backgroundBitmap')]"), "10,20,back.png") << prefix;
        EXPECT_EQ(ui.pixel(25, 25), kGreen);
        host.reset();
    }
}

TEST_F(FrontEnd, GrowsWithTheWindow) {
    open("", "p.backgroundColor = #FF0000");
    evaluate("window.width = 600; add(new Panel('p'), 500, 0, 50, 50)");
    tick();
    EXPECT_EQ(ui.desktop.windowSize, (Kit::Point{600, 300}));
    EXPECT_EQ(ui.pixel(510, 10), kRed);
}

TEST_F(FrontEnd, HandsDropsToTheItemUnderThem) {
    open(R"(var p = add(new Panel('p'), 100, 100, 100, 100);
            listen(add(new Knob('k', -1), 10, 10, 20, 20, p), 'k',
                   'whenDropFolder whenDropSampleFile whenDropFile whenDropRegion whenItemDropped');)");
    // The knob covers 110 to 130 in window coordinates, so 115 hits it. One drop of three paths
    // becomes three calls in the same order, with the handler picked per path.
    EXPECT_TRUE(ui.dropFiles({115, 115}, {folder.path(), "a.FLAC", "a.Wav"}));
    EXPECT_THAT(takeLog(), ElementsAre("k whenDropFolder " + std::string(folder.path()), "k whenDropSampleFile a.FLAC",
                                       "k whenDropFile a.Wav"));
    EXPECT_TRUE(ui.dropFiles({150, 150}, {"a.wav"}));

    struct OwnDrag : Fendrel::IDragable {
        int getKind() const override { return kind; }
        int kind = kRegion;
    } drag;
    EXPECT_FALSE(window().onDrop(drag, {115, 115}));
    drag.items = {"region"};
    EXPECT_TRUE(window().onDrop(drag, {115, 115}));
    drag.kind = 54;
    EXPECT_FALSE(window().onDrop(drag, {115, 115}));
    EXPECT_THAT(takeLog(), ElementsAre("k whenDropRegion region"));
}

TEST_F(FrontEnd, BuildsAPanelFromADescription) {
    // The grid has four cells of 100 by 100. The knob without a class is named main.2 after its
    // index in items and lands in the middle of the second cell, at 100 + (100 - 20) / 2 = 140;
    // its x without a y does not place it.
    open("", "main.size = 400x100\nmain.grid = 4x1\nmain.2.size = 20x20\nplaced.size = 20x20");
    Fendrel::PanelItemFactory::instance().add("knob",
                                              []() -> Kit::Ref<Kit::View> { return Kit::make<Fendrel::CustomKnob>(); });
    window().CustomPluginUI::loadPanel(mvnjson::parseOrNull(R"({"class": "main", "items": [
        {"type": "none"}, {"type": "unknown"}, {"type": "knob", "parameter": "level", "x": 3},
        {"type": "knob", "class": "placed", "parameter": 2, "x": 5, "y": 6},
        {"type": "knob", "class": "later", "modal": true}]})"));
    host->setParameter(2, 0.75f);
    tick();
    expectScripts({
        {"function find(name) { return window.getControls(name)[0]; }; find('main') === window", "true"},
        {"[find('main.2').x, find('main.2').vstParameter]", "140,0"},
        {"[find('placed').x, find('placed').y, find('placed').value]", "5,6,0.75"},
        {"[find('later').getParent() === null, window.initialHeight]", "true,100"},
    });
}

} // namespace
