/*
 * Checks when native items behind script objects end, and that their handlers cannot upset this by
 * destroying, reviving or closing things midway. Scripts build trees of panels and knobs, ask for
 * whenDeleted, and log from it; the tests then destroy items or close the editor and compare the
 * log. Script variables outlive the editor, so evaluate() can still touch an object afterwards and
 * should get the kGone error. Reopening runs the main script again and builds new items.
 */
#include "tests/support/editor/ScriptedEditor.h"

namespace {

using namespace Testing;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

constexpr const char* kGone = "Error: Invalid native object for 'this'";

struct ItemLifetime : testing::Test, ScriptedEditor {
    ItemLifetime() {
        // Reading this.width inside the handler needs the native item to be still there, so the
        // logged number shows that whenDeleted comes before the end. The throw shows that a
        // failing handler does not stop the ending.
        content.write("scripts/mourn.js", R"(function mourn(item) {
            item.wantDeleteNotifications = true;
            item.whenDeleted = function () { log(this, this.width); throw new Error('dropped'); };
            return item;
        })");
    }
};

TEST_F(ItemLifetime, EndsOnceForEveryOwnedItemWhenTheEditorCloses) {
    // Six items belong to the window: p and k through the tree, unattached, lodger and dropped
    // through registerView, and inner through its registered parent. Removing dropped does not
    // give up that ownership, and lodger goes although its parent stays. Only unowned was never
    // handed over, so it still answers after closing.
    open(R"(var p = mourn(add(new Panel('p'), 0, 0, 80, 80)), k = mourn(add(new Knob('k', 1), 0, 0, 20, 20, p));
            var unattached = mourn(new Panel('unattached')); window.registerView(unattached);
            mourn(add(new Knob('inner', 1), 0, 0, 7, 7, unattached));
            var unowned = mourn(new Panel('unowned')), lodger = mourn(new Knob('lodger', 1));
            window.registerView(lodger); unowned.addView(lodger);
            var dropped = mourn(new Panel('dropped')); window.registerView(dropped); window.removeView(dropped);
            var former = window;)");
    for (int round = 0; round < 100; ++round) {
        closeEditor();
        EXPECT_THAT(takeLog(),
                    UnorderedElementsAre("p 80", "k 20", "unattached 0", "inner 7", "lodger 1", "dropped 0"));
        expectScripts({{"window", "null"},
                       {"k.x", kGone},
                       {"former.x", kGone},
                       {"dropped.x", kGone},
                       {"unowned.className", "unowned"}});
        openEditor();
    }
    // The last round left the editor open, so here the items must end, once again six in number,
    // through the loss of the host itself.
    host.reset();
    EXPECT_EQ(takeLog().size(), 6u);
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(ItemLifetime, EndsWhatAContainerHoldsBeforeTheContainerAndTheWindowLast) {
    // Children go in the order they were added, each after its own contents: q holds k, so p's
    // subtree ends as k, q, j, p. The hidden tab counts like the shown one. Among the registered
    // loners the names sort as a, a, a0, b, c, which puts loose between a2 and b, with inner just
    // before it.
    open(R"(function named(item, name) {
                item.wantDeleteNotifications = true;
                item.whenDeleted = function () { log(name); };
                return item;
            }
            var p = named(add(new Panel('p')), 'p'), q = named(add(new Panel('q'), 0, 0, 9, 9, p), 'q');
            named(add(new Knob('k', 1), 0, 0, 9, 9, q), 'k');
            named(add(new Knob('j', 1), 0, 0, 9, 9, p), 'j');
            var list = named(add(new ScrollingPanel('list')), 'list');
            named(add(new Knob('row', 1), 0, 0, 9, 9, list), 'row');
            var tabs = named(add(new TabbedPanel('tabs')), 'tabs');
            tabs.addTab(named(new Panel('hidden'), 'hidden'));
            tabs.addTab(named(new Panel('shown'), 'shown'));
            tabs.activeTab = 1;
            named(add(new Knob('beside', 1), 0, 0, 9, 9, tabs), 'beside');
            var loose = named(new Panel('a0'), 'loose');
            window.registerView(loose);
            named(add(new Knob('inner', 1), 0, 0, 9, 9, loose), 'inner');
            [['b', 'b'], ['a', 'a1'], ['c', 'c'], ['a', 'a2']].forEach(function (loner) {
                window.registerView(named(new Panel(loner[0]), loner[1]));
            });
            named(window, 'window');
            var gone = named(add(new Panel('gone')), 'gone');
            named(add(new Knob('part', 1), 0, 0, 9, 9, gone), 'part');)");
    evaluate("gone.destroy()");
    EXPECT_THAT(takeLog(), ElementsAre("part", "gone"));
    closeEditor();
    // Those in no container go by name, and in the order they were registered under one name; each still goes after
    // what it holds, whatever that is named.
    EXPECT_THAT(takeLog(), ElementsAre("k", "q", "j", "p", "row", "list", "hidden", "shown", "beside", "tabs", "a1",
                                       "a2", "inner", "loose", "b", "c", "window"));
}

TEST_F(ItemLifetime, SurvivesHandlersThatDestroyTheirItemOrItsParent) {
    open("");
    const char* const events[] = {"whenAttached", "whenRemoved", "whenClick",     "whenDrag",
                                  "whenRelease",  "whenChanged", "whenAutomated", "whenSecondaryArcEndChanged"};
    const char* const deeds[] = {"this.destroy()", "p.destroy()", "p.removeView(this)", "p.removeAll()",
                                 "window.removeView(p)"};
    for (const std::string item : {"new Knob('it', 1)", "new Panel('it')"}) {
        for (const std::string event : events) {
            for (const std::string deed : deeds) {
                SCOPED_TRACE(item + ' ' + event + ' ' + deed);
                // Sets up a new parent and item for each of the 80 combinations of item, event and
                // deed. The parameter, automation and arc settings, with the drag and refresh
                // below, give the various handlers a chance to run.
                evaluate("var p = add(new Panel('p'), 0, 0, 90, 90), it = mourn(" + item + "); it." + event +
                         " = function () { " + deed + " }; add(it, 0, 0, 50, 50, p); it.vstParameter = 1;" +
                         "it.wantAutomationNotifications = true; it.secondaryArcEnd = 1;");
                ui.drag({10, 30}, {10, 10});
                // Ends whatever the deed has spared. If p is already gone, the call just yields an
                // error text, and the item must still have logged its deletion exactly once.
                evaluate("window.refreshControls(); p.destroy()");
                EXPECT_EQ(takeLog().size(), 1u);
                EXPECT_EQ(evaluate("it.x"), kGone);
            }
        }
    }
}

TEST_F(ItemLifetime, DyingItemsCannotComeBack) {
    open(R"(function phoenix() {
                var item = add(new Panel('phoenix'));
                item.wantDeleteNotifications = true;
                item.whenDeleted = function () {
                    log('deleted'); window.addView(this); this.setModal(); this.addTimer(1); this.startDrag();
                    this.destroy(); phoenix();
                };
                return item;
            })");
    // The handler tries to put the dying item back and then makes a successor, so one control is
    // found afterwards. At closing the successor's handler calls phoenix() again, yet the log
    // stays at two entries: no third item gets to live and die.
    EXPECT_EQ(evaluate("var first = phoenix(); first.destroy(); first.x"), kGone);
    EXPECT_EQ(evaluate("window.getControls('phoenix').length"), "1");
    time.run(5);
    closeEditor();
    EXPECT_THAT(takeLog(), ElementsAre("deleted", "deleted"));
}

TEST_F(ItemLifetime, TheTreeStaysATree) {
    open("var a = add(new Panel('a')), b = new Panel('b'), c = new Panel('c'); b.addView(c); b.addView(window);");
    // The rows share one script state, so their order matters. Adding an item to itself, to its
    // own descendant or to a second parent changes nothing. The two endless loops nest from the
    // outside in and from the inside out, so the depth limit has to hold for unattached trees too.
    expectScripts({
        {"b.addView(b); c.addView(b); b.getParent()", "null"},
        {"window.addView(a); b.addView(a); a.getParent() === window", "true"},
        {"b.destroy(); c.x", kGone},
        {"for (var top = a;;) top = add(new Panel('deep'), 0, 0, 9, 9, top)", "Error: Panels are nested too deeply"},
        {"for (var inner = new Panel('');;) { var outer = new Panel(''); outer.addView(inner); inner = outer; }",
         "Error: Panels are nested too deeply"},
        {"a.whenClick = function () { this.click(); }; a.click(); 'alive'", "alive"},
    });
    ui.paint();
}

TEST_F(ItemLifetime, RecursionThroughDeepPanelsFitsTheStackOfAWindowsHost) {
    open(R"(var top = add(new Panel('p'), 0, 0, 9, 9), bottom = top;
            for (var i = 0; i < 95; ++i) bottom = add(new Panel('p'), 0, 0, 9, 9, bottom);
            bottom.whenClick = function () { measure(); top.click(); };)");
    std::vector<std::uintptr_t> depths;
    engine().getContext()->function(
        "measure", [&depths] { depths.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))); });
    evaluate("top.click()");
    ASSERT_GT(depths.size(), 1u);
    // The stack grows downwards, so the first address less the last is the stack used between the
    // outermost and innermost handler. The assertion above makes sure that the click did recurse
    // at least once.
    EXPECT_LT(depths.front() - depths.back(), 512u * 1024);
}

TEST_F(ItemLifetime, TheWindowMayGoWhileItIsBeingAttached) {
    open(R"(var deed, k = add(new Knob('k', 1)); listen(window, 'window', 'whenAttached');
            k.wantAutomationNotifications = true;
            k.whenAutomated = function () { this.wantAutomationNotifications = false; eval(deed); };)");
    engine().getContext()->function("closeNow", [this] { host->dispatch(effEditClose); });
    // The number is how often the window's whenAttached should be logged. The deed runs from
    // k.whenAutomated during opening, so a window that is destroyed or closed there must not be
    // told that it was attached.
    const std::pair<std::string, std::size_t> cases[] = {
        {"window.destroy()", 0}, {"window.toFront()", 1}, {"closeNow()", 0}};
    for (const auto& [deed, timesAttached] : cases) {
        closeEditor();
        takeLog();
        // Set between closing and opening; the script's "var deed" has no initial value, so
        // running it again keeps this text.
        evaluate("deed = '" + deed + "'");
        host->openEditor(ui.getNativeParent());
        EXPECT_EQ(takeLog().size(), timesAttached) << deed;
    }
}

TEST_F(ItemLifetime, TheEditorMayCloseWhileAnItemIsBeingRemoved) {
    open("var k = mourn(add(new Knob('k', 1), 0, 0, 50, 50)); k.whenRemoved = function () { closeNow(); };");
    engine().getContext()->function("closeNow", [this] { closeEditor(); });
    // Destroying k runs whenRemoved, which closes the editor and so ends k from a second side. One
    // log line shows that the two endings do not add up.
    EXPECT_EQ(evaluate("k.destroy(); k.x"), kGone);
    EXPECT_THAT(takeLog(), ElementsAre("k 50"));
}

TEST_F(ItemLifetime, TheEditorMayCloseInTheMiddleOfAGesture) {
    open("mourn(add(new Knob('k', 1), 0, 0, 50, 50)).whenChanged = function () { closeNow(); this.x; };");
    engine().getContext()->function("closeNow", [this] { closeEditor(); });
    ui.press({10, 30});
    ui.moveTo({10, 10});
    EXPECT_THAT(takeLog(), ElementsAre("k 50"));
    // The button is never released, so the closing itself has to send the "end 1" that matches
    // "begin 1". The move of 20 pixels upwards accounts for the 0.1.
    EXPECT_THAT(takeEdits(), ElementsAre("begin 1", "1=0.1", "end 1"));
}

} // namespace
