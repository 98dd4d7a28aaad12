/*
 * Exercises the parts of the engine that pass news between threads and objects: calls sent to the
 * UI or audio thread, a data source that publishes its size, a notifier that tracks progress by
 * task, and the undo history. Results are compared as totals, lists or log strings, which makes
 * the order of the calls visible. Work that was posted or scheduled waits until a test lets
 * `TestShell` advance or drains the audio queue.
 */
#include "engine/base/events/DataSource.h"
#include "engine/base/events/HostProgressNotifier.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/shell/TestShell.h"

#include <gmock/gmock.h>

namespace Fendrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

TEST(HubThreads, RunsMethodsOnTheThreadAskedForWithoutAllocating) {
    struct Module {
        void add(std::uint64_t amount) { total += amount; }
        void twice() { total *= 2; }
        std::uint64_t total = 0;
        Lifetime lifetime;
    } module;
    Testing::TestShell shell;

    // Asked for from the UI thread itself, the call runs at once, as the next line relies on.
    shell.events.runOnUiThread<&Module::add>(module, module.lifetime, 1);
    EXPECT_EQ(module.total, 1u);

    shell.events.runOnAudioThread<&Module::twice>(module, module.lifetime);
    Testing::onOtherThread([&] {
        const auto post = [&] { shell.events.runOnUiThread<&Module::add>(module, module.lifetime, 10); };
        EXPECT_EQ(Testing::countAllocations(post), 0u);
    });
    // Both the doubling and the addition of 10 are still queued here. They run as (1 + 10) * 2 =
    // 22; the other way round would give 12.
    EXPECT_EQ(module.total, 1u);
    shell.advance(1);
    EXPECT_EQ(module.total, 11u);
    EXPECT_EQ(Testing::countAllocations([&] { shell.audioRunnables.drain(); }), 0u);
    EXPECT_EQ(module.total, 22u);
}

TEST(DataSource, PublishesItsSizeAndTakesItsPendingWorkWithIt) {
    struct ThreeItems : IAbstractDataSource {
        int getNumItems() override { return 3; }
    };
    Testing::TestShell shell;
    auto source = std::make_unique<ThreeItems>();
    std::vector<int> sizes;
    const auto observer = source->sizeChanged.subscribe([&](int size) { sizes.push_back(size); });

    source->publish(shell.globalEvents);
    source->publish(shell.globalEvents, true);
    // Replaces whatever the source had pending. The callback touches only `sizes`, and its -1
    // would appear in the list if the call outlived the source.
    source->pendingCall = shell.timer.scheduleCall(0, [&] { return sizes.emplace_back(-1) == 0; });
    source.reset();
    shell.advance(1);
    // Two calls of `publish` leave a single 3. The observer's handle is still alive here although
    // the event it subscribed to went with the source.
    EXPECT_THAT(sizes, ElementsAre(3));
}

TEST(HostProgressNotifier, FollowsEachTaskUntilItEnds) {
    // Opens up the base class's members for the test and inherits its constructor.
    struct Notifier : Mvn::HostProgressNotifier {
        using HostProgressNotifier::getRunningTasks;
        using HostProgressNotifier::HostProgressNotifier;
        using HostProgressNotifier::Task;
    };
    using Task = Notifier::Task;
    LocalEvents events(nullptr);
    const Notifier notifier(events);

    events.progressText.fire("a", "Loading");
    events.progressValue.fire("a", 0.5f);
    events.progressValue.fire("b", 0.25f);
    events.progressEnd.fire("unknown");
    // A value with no text before it starts a task with an empty text, and the end of an unknown
    // task changes nothing.
    EXPECT_THAT(notifier.getRunningTasks(), ElementsAre(Pair("a", Task{"Loading", 0.5f}), Pair("b", Task{"", 0.25f})));

    events.progressText.fire("a", "Decoding");
    events.progressEnd.fire("b");
    // A new text starts a new stage, so the 0.5 reached under "Loading" falls back to 0.
    EXPECT_THAT(notifier.getRunningTasks(), ElementsAre(Pair("a", Task{"Decoding", 0.0f})));
}

/// Logs "+a" for a redo of step a, "-a" for an undo, and "!" for each change of the history.
class Undo : public testing::Test {
protected:
    void add(const std::string& name, std::function<void()> after = {}) {
        // The members of a step are its redo, its undo and an optional call that follows either
        // one.
        manager.addStep({[this, name] { log += "+" + name; }, [this, name] { log += "-" + name; }, std::move(after)});
    }

    UndoManager manager;
    std::string log;
    // Declared last and so destroyed first, which ends the subscription while the log it writes to
    // and the manager still exist.
    mvnevents::ScopedCallbackID observer = manager.changed.subscribe([this] { log += '!'; });
};

TEST_F(Undo, WalksTheHistoryAndANewStepForgetsWhatWasUndone) {
    manager.undo();
    add("a", [this] { log += '.'; });
    add("b");
    manager.redo();
    // Adding a step runs neither its redo nor its follow-up, so the caller must have done the work
    // already. The undo on an empty history and the redo with nothing undone leave no mark.
    EXPECT_EQ(std::exchange(log, {}), "!!");

    manager.undo();
    manager.undo();
    manager.undo();
    manager.redo();
    // The third undo finds nothing left and logs nothing. The follow-up's '.' comes after the
    // step's own work and before the change is announced.
    EXPECT_EQ(std::exchange(log, {}), "-b!-a.!+a.!");

    // Step b was still undone at this point, and adding c drops it, so the redo that follows does
    // nothing.
    add("c");
    manager.redo();
    manager.undo();
    manager.clear();
    manager.undo();
    manager.redo();
    EXPECT_EQ(log, "!-c!!");
}

TEST_F(Undo, AGroupIsOneStepThatIsUndoneBackwards) {
    manager.openGroup();
    add("a");
    add("b");
    EXPECT_THAT(log, IsEmpty());
    manager.closeGroup();
    manager.undo();
    manager.redo();
    // The group announces itself once, on closing. Its steps are undone last to first, because b
    // may build on what a did, and redone in their first order.
    EXPECT_EQ(log, "!-b-a!+a+b!");
}

} // namespace
} // namespace Fendrel
