/*
 * Checks panels that hold other views, scrolling ones and tabbed ones, by pixel, by script
 * expression and by the order of logged handler calls. Most tests open a scripted editor with the
 * shared skin and build the panel in script; one builds it from a JSON description, and the last
 * uses the tab container directly without scripts. Much of the concern is lifetime: pages that are
 * removed, destroyed from inside handlers, or closed along with the editor must report their end
 * once and leave the panel consistent.
 */
#include "engine/base/json/Parser.h"
#include "gui/panels/base/ItemDescriptions.h"
#include "gui/panels/items/CustomScrollingContainer.h"
#include "gui/panels/items/CustomTabContainer.h"
#include "gui/panels/root/CustomPluginUI.h"
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// The scroller and its frame share one blue, so a pixel check does not depend on where the frame
// ends. The tabs class has no background colour on purpose: the panel then paints itself in
// kErrorColor, which shows wherever no page covers it.
constexpr const char* kSkin = R"(
scrollerColor = #0000FF
scrollerFrameColor = #0000FF
list.size = 100x100
list.scrollbarWidth = 8
list.backgroundColor = #FFFFFF
round.template = list
round.scrollbarRoundStyle = true
round.scrollerExtraWidth = 2
tabs.size = 100x100
red.size = 50x50
red.backgroundColor = #FF0000
green.size = 50x50
green.backgroundColor = #00FF00
)";

// Pages 0 and 2 look the same, so the index that prefixes their log lines is what tells them
// apart. No tab is activated here; tests append the script that does so.
constexpr const char* kThreeTabs = R"(
    var tabs = add(new TabbedPanel('tabs'));
    var pages = ['red', 'green', 'red'].map(function (skin, index) {
        var page = listen(new Panel(skin), index, 'whenAttached whenRemoved whenDeleted');
        page.wantDeleteNotifications = true;
        tabs.addTab(page);
        return page;
    });
)";

constexpr Kit::Color kErrorColor{255, 0, 255};

struct ScrollAndTabs : testing::Test, ScriptedEditor {};

TEST_F(ScrollAndTabs, AScrollingPanelMovesItsContent) {
    open(R"(var list = listen(add(new ScrollingPanel('list')), 'list', 'whenClick whenDrag whenRelease whenAttached');
            var row = listen(add(new Panel('red'), 0, 150, 50, 50, list), 'row', 'whenClick');
            list.hasHorizontalScrollbar = false;
            list.setContainerSize(92, 200);)",
         kSkin);
    EXPECT_THAT((std::vector{ui.pixel(5, 95), ui.pixel(91, 5), ui.pixel(92, 5), ui.pixel(92, 95)}),
                ElementsAre(Kit::kWhite, Kit::kWhite, kBlue, Kit::kWhite));
    ui.wheel({5, 5}, -4);
    // Scroll positions are fractions of the hidden part and are clamped: 7 becomes 1, which moves
    // the content up by 100, so the row at 150 appears at 50. Without a horizontal bar the
    // horizontal position stays 0.
    expectScripts({
        {"list.verticalScroll.toFixed(3)", "0.100"},
        {"list.horizontalScroll = 1; [list.horizontalScroll, list.hasVerticalScrollbar]", "0,true"},
        {"list.verticalScroll = 7; [list.verticalScroll, row.toFrameY(row.y), row.getParent() === null]", "1,50,true"},
    });
    EXPECT_EQ(ui.pixel(5, 95), kRed);

    // Handlers inside the list get content coordinates: 95 on screen plus 100 scrolled is 195. The
    // click on the row is not passed on to the list.
    ui.click({5, 95});
    ui.drag({70, 20}, {70, 30});
    EXPECT_THAT(takeLog(), ElementsAre("row whenClick 5 195", "list whenClick 70 20", "list whenRelease 70 30"));
    // The list grows with the window, from 100 to 130 wide.
    evaluate("list.removeAll(); window.width += 30;");
    EXPECT_EQ(ui.pixel(5, 95), Kit::kWhite);
    EXPECT_EQ(evaluate("list.width"), "130");
}

TEST_F(ScrollAndTabs, ARoundScrollerIsAtLeastTwiceAsLongAsItsBarIsThick) {
    // In proportion the scroller would be 0.1 pixel long (100 * 100 / 100000). The minimum of 2 *
    // 8 = 16 applies instead, so row 14 is covered and row 18 is not. The extra width lets it
    // reach past the bar's left edge at 92.
    open("var list = add(new ScrollingPanel('round')); list.setContainerSize(0, 100000);", kSkin);
    EXPECT_EQ(ui.pixel(91, 8), kBlue);
    EXPECT_EQ(ui.pixel(96, 14), kBlue);
    EXPECT_EQ(ui.pixel(96, 18), Kit::kWhite);
    EXPECT_EQ(ui.pixel(88, 8), Kit::kWhite);
}

TEST_F(ScrollAndTabs, ShowOneTabAtATime) {
    open(kThreeTabs + std::string("log(tabs.activeTab); tabs.activeTab = 0; tabs.activeTab = 1; log(tabs.activeTab);"),
         kSkin);
    // Page 0 is replaced before the opening script ends and logs nothing. Page 1 reports its
    // attachment after both values logged by the script.
    EXPECT_THAT(takeLog(), ElementsAre("-1", "1", "1 whenAttached"));
    EXPECT_EQ(ui.pixel(5, 5), kGreen);
    EXPECT_EQ(ui.pixel(70, 70), kErrorColor);
    // Neither 3 nor -1 hides the shown page, which would have logged whenRemoved. addTab ignores
    // null, the panel itself, its window and a page it already holds, without throwing, as the
    // loop runs to its end.
    expectScripts({
        {"tabs.activeTab = 3; tabs.activeTab = -1; tabs.activeTab = 1; tabs.activeTab", "1"},
        {"[tabs.getTab(2) === pages[2], tabs.getTab(3) === null, pages[1].getParent() === tabs]", "true,true,true"},
        {"[null, tabs, window, pages[0]].forEach(function (bad) { tabs.addTab(bad); }); tabs.numTabs", "3"},
    });
    EXPECT_THAT(takeLog(), IsEmpty());
    evaluate("tabs.activeTab = 2");
    EXPECT_THAT(takeLog(), ElementsAre("1 whenRemoved", "2 whenAttached"));
    EXPECT_EQ(ui.pixel(5, 5), kRed);
}

TEST_F(ScrollAndTabs, ARemovedTabLeavesTheListAndEndsOnce) {
    open(kThreeTabs + std::string("tabs.activeTab = 1;"), kSkin);
    // Drops the lines logged while opening, so the final expectation covers removal alone.
    takeLog();
    // Destroying a tab ahead of the active one moves the active index from 1 to 0 and keeps the
    // same page shown. Removing the active page then gives -1: no neighbour takes its place.
    EXPECT_EQ(evaluate("pages[0].destroy(); [tabs.numTabs, tabs.activeTab]"), "2,0");
    EXPECT_EQ(evaluate("tabs.removeView(pages[1]); [tabs.numTabs, tabs.activeTab]"), "1,-1");
    EXPECT_EQ(ui.pixel(5, 5), kErrorColor);
    EXPECT_EQ(evaluate("tabs.removeAll(); tabs.numTabs"), "0");
    // Page 1 was the one on show, so it alone reports whenRemoved, and does so before its
    // whenDeleted.
    EXPECT_THAT(takeLog(), ElementsAre("0 whenDeleted", "1 whenRemoved", "1 whenDeleted", "2 whenDeleted"));
}

TEST_F(ScrollAndTabs, TabsEndWithTheEditorWhetherTheyShowOrNot) {
    // The attach and remove handlers are deleted so that the log holds deletions alone. The loose
    // panel is registered with the window but not added to it, and its page must still report its
    // end. The unowned panel has no listener and adds nothing.
    open(kThreeTabs + std::string(R"(
            tabs.activeTab = 1;
            pages.forEach(function (page) { delete page.whenAttached; delete page.whenRemoved; });
            var loose = new TabbedPanel('tabs'), page = listen(new Panel('red'), 'loose', 'whenDeleted');
            page.wantDeleteNotifications = true;
            window.registerView(loose);
            loose.addTab(page);
            new TabbedPanel('unowned').addTab(new Panel('red'));)"),
         kSkin);
    // Each opening runs the script afresh, so every round must end the same four pages. Their
    // order is left open.
    for (int round = 0; round < 3; ++round) {
        closeEditor();
        EXPECT_THAT(takeLog(),
                    UnorderedElementsAre("0 whenDeleted", "1 whenDeleted", "2 whenDeleted", "loose whenDeleted"));
        openEditor();
    }
}

TEST_F(ScrollAndTabs, PagesMayMeddleWithTheirPanel) {
    open("", kSkin);
    // Pairs each of the three handlers with seven actions, 21 cases in one editor, so whatever one
    // case leaves behind would be met by the next.
    for (const std::string handler : {"whenAttached", "whenRemoved", "whenDeleted"})
        for (const std::string action : {"tabs.activeTab = 0", "tabs.activeTab = (tabs.activeTab + 1) % 3",
                                         "tabs.removeAll()", "tabs.destroy()", "this.destroy()", "this.toFront()",
                                         "pages.forEach(function (p) { try { p.destroy(); } catch (e) {} })"}) {
            SCOPED_TRACE(handler + ": " + action);
            evaluate(kThreeTabs +
                     ("pages.forEach(function (page) { page." + handler + " = function () { " + action + "; }; });"));
            evaluate("tabs.activeTab = 0; tabs.activeTab = 1;");
            // Compares against "false" rather than expecting "true", because some actions destroy
            // the panel and the expression then ends as an error text. What must not happen is an
            // active page with another parent.
            EXPECT_NE(evaluate("var page = tabs.getTab(tabs.activeTab); !page || page.getParent() === tabs"), "false");
            ui.paint();
            evaluate("tabs.destroy()");
            EXPECT_EQ(evaluate("window.getControls('red').length"), "0");
        }
}

TEST_F(ScrollAndTabs, TakeTheirChildrenFromADescription) {
    open("", kSkin);
    auto& factory = Fendrel::PanelItemFactory::instance();
    factory.add("tabs", []() -> Kit::Ref<Kit::View> { return Kit::make<Fendrel::CustomTabContainer>(); });
    factory.add("list", []() -> Kit::Ref<Kit::View> { return Kit::make<Fendrel::CustomScrollingContainer>(); });
    factory.add("panel", []() -> Kit::Ref<Kit::View> { return Kit::make<Fendrel::CustomContainer>(); });
    // The unknown type is skipped, which leaves two tabs, and the first one is shown without being
    // activated. It starts at x = 10, so column 5 still shows the panel; the list's content starts
    // at y = 20, so row 15 shows the list and row 25 the green panel.
    Fendrel::addDescribedItem(mvnjson::parseOrNull(R"({"type": "tabs", "class": "tabs", "items": [
        {"type": "list", "class": "list", "x": 10, "y": 0,
         "content": {"type": "panel", "class": "green", "x": 0, "y": 20}},
        {"type": "unknown"}, {"type": "panel", "class": "red"}]})"),
                              window());
    EXPECT_EQ(evaluate("window.getControls('tabs')[0].numTabs"), "2");
    EXPECT_THAT((std::vector{ui.pixel(5, 25), ui.pixel(15, 15), ui.pixel(15, 25)}),
                ElementsAre(kErrorColor, Kit::kWhite, kGreen));
}

TEST(TabbedContainer, CanTieItsSizeToThatOfThePage) {
    using Fendrel::TabbedContainer;
    FrameDriver ui({200, 200});
    const auto tabs = ui.add<TabbedContainer>(Kit::Rect{10, 10, 110, 110});
    tabs->addTab(Kit::make<Kit::View>(Kit::Rect{0, 0, 30, 40}));
    tabs->addTab(Kit::make<Kit::View>());
    tabs->setSizing(TabbedContainer::Sizing::ContainerFitsPage);
    // The 30x40 page shrinks the container from 100x100 while its top left corner stays at (10,
    // 10). The second page, created without a size, then takes the container's 30x40 in its own
    // coordinates and follows later resizes.
    tabs->setActiveTab(0);
    EXPECT_EQ(tabs->getBounds(), (Kit::Rect{10, 10, 40, 50}));
    tabs->setSizing(TabbedContainer::Sizing::PageFillsContainer);
    tabs->setActiveTab(1);
    EXPECT_EQ(tabs->getTab(1)->getBounds(), (Kit::Rect{0, 0, 30, 40}));
    tabs->setBounds({5, 5, 55, 65});
    EXPECT_EQ(tabs->getTab(1)->getBounds(), (Kit::Rect{0, 0, 50, 60}));
}

} // namespace
