/*
 * Gives an owner of a script context scripts to run and watches three things: the text that
 * `evaluate` answers, the message boxes, and the script variable `runs`, which timers count up.
 * Time moves only as far as a test says, so the number of timer runs is exact. Failing code
 * answers the empty text and shows its error in a box.
 */
#include "engine/script/ScriptContextOwner.h"

#include "tests/support/Desktop.h"
#include "tests/support/script/Scripts.h"

#include <gmock/gmock.h>

namespace {

using Fendrel::MessageButtons;
using Fendrel::MessageIcon;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The fixture has the name of the class under test, which is therefore written with its namespace.
class ScriptContextOwner : public testing::Test {
protected:
    ScriptContextOwner() { openContext(); }

    // Tests call this again to replace the context. The new one knows nothing of the old globals,
    // so `plugin`, `wait` and `runs` are set up anew and the count starts at 0.
    void openContext() {
        owner->createScriptContext();
        owner->getContext()->setGlobal("plugin", owner.get());
        // Stands for a long computation.
        owner->getContext()->function("wait", [this](int milliseconds) { time.skip(milliseconds); });
        run("var runs = 0;");
    }

    std::string run(const std::string& code) { return owner->evaluate(code); }

    /// Lets the time pass and answers the script's count of runs.
    std::string runsAfter(int milliseconds) {
        time.run(milliseconds);
        return run("runs");
    }

    Testing::GuiTime time;
    Testing::MessageLog boxes;
    // Declared last so that it ends first, while the clock and the message log still stand.
    std::unique_ptr<Mvn::ScriptContextOwner> owner = std::make_unique<Mvn::ScriptContextOwner>();
};

TEST_F(ScriptContextOwner, GivesTheTextOfAValueAndShowsErrors) {
    EXPECT_EQ(run("1 + 1"), "2");
    EXPECT_EQ(run(""), "undefined");
    EXPECT_EQ(run("debug('unseen'); sleep(-5)"), "undefined");
    EXPECT_THAT(boxes.lines(), IsEmpty());

    EXPECT_EQ(run("1 +"), "");
    EXPECT_EQ(run("debug(1)"), "");
    owner->destroyScriptContext();
    // Without a context the same faulty code answers the empty text too but shows nothing, so only
    // two boxes are expected.
    EXPECT_EQ(run("1 +"), "");
    EXPECT_THAT(boxes.lines(), ElementsAre(StartsWith("Script Error: SyntaxError: "),
                                           "Script Error: Error: Argument 0: expected std::string, got number"));
}

TEST_F(ScriptContextOwner, TitlesAlertsWithTheApplicationName) {
    run("alert('one')");
    Mvn::setApplicationName("Product");
    run("alert('two')");
    // The name outlives this test, so it is put back for those that follow.
    Mvn::setApplicationName("Morvane");
    EXPECT_THAT(boxes.lines(), ElementsAre("Morvane: one", "Product: two"));
}

TEST_F(ScriptContextOwner, LetsAScriptChooseButtonsAndIcon) {
    // The number of captions chooses the buttons: none gives ok, two yesNo, and four yesNoCancel
    // with the last caption dropped. An icon number out of range, such as 5, falls back to
    // information.
    const struct {
        std::string arguments;
        MessageButtons buttons;
        MessageIcon icon;
        std::vector<std::string> captions;
        int answer;
    } cases[] = {
        {"[], 5", MessageButtons::ok, MessageIcon::information, {}, 0},
        {"['Save', 'Discard'], 1", MessageButtons::yesNo, MessageIcon::warning, {"Save", "Discard"}, 1},
        {"['a', 'b', 'c', 'd'], 2", MessageButtons::yesNoCancel, MessageIcon::error, {"a", "b", "c"}, 2},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.arguments);
        boxes.answer = expected.answer;
        EXPECT_EQ(run("alertEx('T', 'M', " + expected.arguments + ")"), std::to_string(expected.answer));
        EXPECT_EQ(boxes.lines().back(), "T: M");
        EXPECT_EQ(boxes.messages.back().buttons, expected.buttons);
        EXPECT_EQ(boxes.messages.back().icon, expected.icon);
        EXPECT_EQ(boxes.messages.back().captions, expected.captions);
    }
}

TEST_F(ScriptContextOwner, TicksATimerUntilItAnswersTheEmptyText) {
    // Answers 'more' at 500 and 1000 ms and the empty text at 1500, which ends the timer at 3 runs
    // however long the test waits.
    run("var timer = plugin.createTimer('', 500); timer.tick = function() { return ++runs < 3 ? 'more' : ''; };");
    EXPECT_EQ(runsAfter(499), "0");
    EXPECT_EQ(runsAfter(1), "1");
    EXPECT_EQ(runsAfter(5000), "3");
    // The script still holds the timer, but its native object is gone.
    run("timer.ms");
    EXPECT_THAT(boxes.lines(), ElementsAre("Script Error: Error: Invalid native object for 'this'"));
}

TEST_F(ScriptContextOwner, FollowsChangesToARunningTimer) {
    run("var timer = plugin.createTimer('runs++; undefined', 1000);");
    EXPECT_EQ(runsAfter(300), "0");
    // A negative interval pauses the timer without ending it, so a later one sets it going again.
    run("timer.ms = -1");
    EXPECT_EQ(runsAfter(2000), "0");
    run("timer.ms = 100");
    EXPECT_EQ(runsAfter(200), "2");
    // Adds 10 to the 2 runs so far. `abort` ends the timer although the code answers true, so the
    // total stays 12.
    run("timer.code = 'runs += 10; timer.abort(); true'");
    EXPECT_EQ(runsAfter(1000), "12");
    EXPECT_THAT(boxes.lines(), IsEmpty());
}

TEST_F(ScriptContextOwner, EndsATimerWithFailingCodeButRetriesAFailingTick) {
    // The first timer has neither code nor `tick`, which is no error: it keeps trying and later
    // picks up the `tick` it is given. The failing one ends after one run and one box.
    run("var silent = plugin.createTimer('', 0); plugin.createTimer('runs++; missing()', 0);");
    EXPECT_EQ(runsAfter(500), "1");
    EXPECT_THAT(boxes.lines(), ElementsAre(StartsWith("Script Error: ReferenceError")));
    run("silent.tick = function() { runs++; this.abort(); return ''; }");
    EXPECT_EQ(runsAfter(500), "2");
}

TEST_F(ScriptContextOwner, KeepsTimersForTheNextContextButEndsThemWithoutOne) {
    run("plugin.createTimer('++runs', 0)");
    openContext();
    // An interval of 0 acts like 100 ms here, which makes two runs in 200.
    EXPECT_EQ(runsAfter(200), "2");
    owner->destroyScriptContext();
    // Lets the timer come due while there is no context. Opening one afterwards does not bring it
    // back.
    time.run(100);
    openContext();
    EXPECT_EQ(runsAfter(200), "0");
}

TEST_F(ScriptContextOwner, SurvivesItsOwnEndUnderAScriptsMessageBox) {
    std::vector<std::string> texts;
    Fendrel::interceptMessages([&](const Fendrel::Message& message) {
        texts.push_back(message.text);
        // Destroys the owner while its timer's script is still waiting in `alert`. The script then
        // goes on and finds `plugin` invalid, which shows a second box, where resetting the empty
        // pointer does nothing.
        owner.reset();
        return 0;
    });
    run("plugin.createTimer('alert(\"closing\"); plugin.createTimer(\"1\", 0)', 0)");
    time.run(300);
    EXPECT_THAT(texts, ElementsAre("closing", "Error: Invalid native object for 'this'"));
}

TEST_F(ScriptContextOwner, AbandonsAScriptThatRunsTooLongAndCarriesOn) {
    EXPECT_EQ(run("wait(6000); while (true) {}"), "");
    // Exactly 5000 ms is still within the limit, and the long sleep is cut short so that the
    // script can finish.
    EXPECT_EQ(run("wait(5000); sleep(1e9); 'woke in time'"), "woke in time");
    // Both timers end with their timeout. Were either tried again, 500 ms would bring more than 2
    // runs and more than three boxes, the first of which comes from the script at the top.
    run("plugin.createTimer('runs++; wait(6000); while (true) {}', 0);"
        "plugin.createTimer('', 0).tick = function() { runs++; wait(6000); while (true) {} };");
    EXPECT_EQ(runsAfter(500), "2");
    EXPECT_THAT(boxes.lines(), ElementsAre("Script Error: RangeError: execution timeout",
                                           "Script Error: RangeError: execution timeout",
                                           "Script Error: RangeError: execution timeout"));
}

} // namespace
