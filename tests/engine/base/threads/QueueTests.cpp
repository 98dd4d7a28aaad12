/*
 * Tests a fixed ring, a queue of calls that accepts more than its capacity, and a message queue
 * that gives up its oldest entries when full. The tests send numbers in and collect them in a
 * vector on the consuming side, so that loss, repetition and wrong order show up in the values.
 * Other tests tie posts to a Lifetime and end it before or during the work. Simulated time drives
 * the GUI queue, while the others are drained by hand.
 */
#include "tests/support/shell/TestShell.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace Fendrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Consumer = SimpleAsyncRunnableQueue::Consumer;

constexpr int kWriters = 3;
constexpr int kPostsPerWriter = 5000;

/// Several threads `post(number)` while this one calls `consume`: every number must arrive, in its writer's order.
template <typename Post, typename Consume>
void expectAllArriveInOrder(const std::vector<int>& arrived, Post post, Consume consume) {
    // Being jthreads, the writers are joined on every way out, including the early return of a
    // failed ASSERT.
    std::vector<std::jthread> writers;
    writers.reserve(kWriters);
    for (int writer = 0; writer < kWriters; ++writer) {
        // Capturing by copy gives each thread its own writer number: writer 1 posts 5000 to 9999.
        writers.emplace_back([=] {
            for (int i = 0; i < kPostsPerWriter; ++i)
                post(writer * kPostsPerWriter + i);
        });
    }
    // consume() fills arrived on this same thread, so its size needs no lock. The loop ends only
    // when all 15000 numbers are in; a lost one would keep it running.
    while (arrived.size() < kWriters * kPostsPerWriter) {
        consume();
        std::this_thread::yield();
    }
    std::array<int, kWriters> next{};
    // The quotient is the writer and the remainder its place: 5003 is place 3 of writer 1, so
    // next[1] must be 3 by then. A repeated or swapped number breaks the count.
    for (const int number : arrived)
        ASSERT_EQ(number % kPostsPerWriter, next[number / kPostsPerWriter]++);
}

TEST(LockFreeQueue, HoldsOneLessThanItsCapacityOnEveryLap) {
    for (const int capacity : {2, 4}) {
        LockFreeQueue<int> ring(capacity);
        // Capacity 4 takes 1, 2 and 3 and refuses a fourth. Three laps make nine pushes, enough to
        // carry the positions past the end of the ring.
        for (int lap = 0; lap < 3; ++lap) {
            for (int i = 1; i < capacity; ++i)
                EXPECT_TRUE(ring.push(i));
            EXPECT_FALSE(ring.push(0));
            for (int i = 1; i < capacity; ++i)
                EXPECT_EQ(ring.pop(), i);
            EXPECT_EQ(ring.pop(), std::nullopt);
        }
    }
}

TEST(LockFreeQueueThreads, LosesNothingOfSeveralWriters) {
    LockFreeQueue<int> ring(500);
    std::vector<int> arrived;
    expectAllArriveInOrder(
        arrived,
        [&](int number) {
            // A ring of 500 is far smaller than the 15000 posts, so a refused push is normal and
            // is tried again.
            while (!ring.push(number))
                std::this_thread::yield();
        },
        [&] {
            while (const auto number = ring.pop())
                arrived.push_back(*number);
        });
}

class EventsQueueThreads : public testing::Test {
protected:
    void postNumber(AsyncRunnableQueue& target, int number) {
        // The final true makes the call wait in the queue. Without it, a post to the GUI queue
        // from the GUI thread runs at once.
        target.postCall(
            lifetime, [this, number] { arrived.push_back(number); }, true);
    }

    Testing::TestShell shell;
    GlobalEventsQueue& queue = shell.globalEvents;
    Lifetime lifetime;
    std::vector<int> arrived;
};

TEST_F(EventsQueueThreads, PostsBeyondTheCapacityReturnAtOnceAndRunInOrder) {
    std::vector<int> numbers(20000);
    std::iota(numbers.begin(), numbers.end(), 0);
    for (const int number : numbers)
        postNumber(queue, number);
    // One call runs before the last post. Number 20000 must still line up behind those that wait
    // and not slip into a place just freed.
    queue.runOne();
    postNumber(queue, numbers.emplace_back(20000));
    shell.advance(1);
    EXPECT_EQ(arrived, numbers);
}

TEST_F(EventsQueueThreads, KeepsTheOrderWhileTheOverflowComesAndGoes) {
    // With a capacity of 4 the writers overflow it again and again while drain() empties it, which
    // is where an order could break.
    AsyncRunnableQueue small(4);
    expectAllArriveInOrder(
        arrived, [&](int number) { postNumber(small, number); }, [&] { small.drain(); });
}

TEST_F(EventsQueueThreads, FiresAtOnceOnlyOnTheGuiThreadAndOtherwiseWithACopy) {
    std::vector<std::string> heard;
    auto& event = shell.events.padLearned;
    const auto subscription = event.subscribe([&](const std::string& uid) { heard.push_back(uid); });

    std::string text = "forced";
    queue.postEvent(event, text, true);
    // The text changes after every post, so a queued event that kept a reference would be heard
    // with a later value.
    text = "other";
    Testing::onOtherThread([&] { queue.postEvent(event, text); });
    text = "direct";
    queue.postEvent(event, text);
    queue.postCall(lifetime, [&] { heard.push_back("call"); });
    shell.advance(1);
    // The two posts made on the GUI thread without force are heard at once; the forced one and the
    // one from another thread wait for the tick.
    EXPECT_THAT(heard, ElementsAre("direct", "call", "forced", "other"));
}

TEST_F(EventsQueueThreads, QueuesNothingForAnEventThatIsUnheardOrDisabled) {
    queue.postEvent(shell.events.evaluateScriptRequest, "code", true);
    const auto subscription = shell.events.tempoChanged.subscribe([](float) {});
    const mvnevents::ScopedDisable disabled(shell.events.tempoChanged);
    // Forced, this event would have waited in the queue even though it has a subscriber. Disabling
    // it means that nothing is put there.
    queue.postEvent(shell.events.tempoChanged, 90.0f, true);
    EXPECT_FALSE(queue.runOne());
}

TEST_F(EventsQueueThreads, WorkForADeadObjectIsDropped) {
    struct Module {
        void touch() { ADD_FAILURE(); }
        Lifetime lifetime;
    };
    // This listener outlives the module, so the event can be dropped only because the lifetime it
    // was posted with has ended.
    const auto subscription = shell.events.moduleListChanged.subscribe([](Mvn::MvnInstrument*) { ADD_FAILURE(); });
    auto module = std::make_unique<Module>();
    // Posting from another thread makes the work wait instead of running at once, so the module
    // can die first.
    Testing::onOtherThread([&] {
        queue.postCall(module->lifetime, [] { ADD_FAILURE(); });
        queue.postEvent(module->lifetime, shell.events.moduleListChanged, nullptr);
        queue.push(std::make_unique<DelegatePtrRunnableAdaptor<Module>>(*module, &Module::touch, module->lifetime));
        shell.events.runOnUiThread<&Module::touch>(*module, module->lifetime);
        shell.events.runOnAudioThread<&Module::touch>(*module, module->lifetime);
    });
    module.reset();
    shell.advance(1);
    shell.audioRunnables.drain();
}

TEST_F(EventsQueueThreads, SuspendingRunsWhatWaitsPastFailuresAndStopsTheTicks) {
    queue.postCall(
        lifetime, [] { throw std::runtime_error("failed"); }, true);
    // This call empties the queue while suspend() is already doing so. The number behind it must
    // still arrive exactly once.
    queue.postCall(
        lifetime, [this] { queue.flush(); }, true);
    postNumber(queue, 1);
    queue.suspend();
    EXPECT_THAT(arrived, ElementsAre(1));

    // A second suspend() is undone by a single resume(), so suspensions do not add up.
    queue.suspend();
    postNumber(queue, 2);
    shell.advance(5);
    EXPECT_THAT(arrived, ElementsAre(1));
    queue.resume();
    shell.advance(1);
    EXPECT_THAT(arrived, ElementsAre(1, 2));
}

struct Receiver {
    void take(std::uint64_t number) { arrived.push_back(static_cast<int>(number)); }
    // Reenters the queue from inside one of its messages and then throws, to show that the message
    // is not run again.
    void drainAndFail() {
        take(0);
        queue.drain();
        throw std::runtime_error("failed");
    }

    template <auto Method>
    void post(std::uint64_t number = 0) {
        queue.post(SimpleAsyncRunnableQueueMessage::calling<Method>(*this, lifetime, number));
    }

    SimpleAsyncRunnableQueue queue{Consumer::kAudioThread, 4};
    std::vector<int> arrived;
    Lifetime lifetime;
};

TEST(SimpleQueue, AFullRingDropsItsOldestMessage) {
    Receiver receiver;
    // Capacity 4 holds three messages, so posting 4 pushes out 1 and posting 5 pushes out 2.
    for (int number = 1; number <= 5; ++number)
        receiver.post<&Receiver::take>(number);
    EXPECT_THAT(receiver.arrived, IsEmpty());
    receiver.queue.drain();
    EXPECT_THAT(receiver.arrived, ElementsAre(3, 4, 5));
}

TEST(SimpleQueue, AMessageThatDrainsAndThrowsRunsOnce) {
    Receiver receiver;
    receiver.post<&Receiver::drainAndFail>();
    // An empty message must be passed over without stopping the drain.
    receiver.queue.post({});
    receiver.post<&Receiver::take>(1);
    receiver.queue.drain();
    EXPECT_THAT(receiver.arrived, ElementsAre(0, 1));
}

TEST(SimpleQueueThreads, WritersThatOverrunTheReaderNeverRepeatAMessage) {
    Receiver receiver;
    std::atomic<int> writing = kWriters;
    std::vector<std::jthread> writers;
    writers.reserve(kWriters);
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            for (int i = 0; i < kPostsPerWriter; ++i)
                receiver.post<&Receiver::take>(writer * kPostsPerWriter + i);
            // Lowered after the writer's last post, so zero means that no more messages will come.
            --writing;
        });
    }
    while (writing > 0)
        receiver.queue.drain();
    // Takes what was posted between the last drain of the loop and the counter reaching zero.
    receiver.queue.drain();

    // Overrun messages may be lost, but each number is posted once. After sorting, equal
    // neighbours can only mean that one message ran twice.
    std::ranges::sort(receiver.arrived);
    EXPECT_FALSE(receiver.arrived.empty());
    EXPECT_EQ(std::ranges::adjacent_find(receiver.arrived), receiver.arrived.end());
}

TEST(SimpleQueueThreads, AnObjectOutlivesTheAudioWorkThatHasBegun) {
    struct Module {
        void work() {
            begun = true;
            // Goes on until the lifetime is over, so that end() is sure to meet work in progress.
            for (const auto watch = lifetime.watch(); watch.isAlive();)
                std::this_thread::yield();
            finished = true;
        }
        std::atomic<bool> begun = false;
        bool finished = false;
        Lifetime lifetime;
    } module;
    SimpleAsyncRunnableQueue queue(Consumer::kAudioThread, 4);
    queue.post(SimpleAsyncRunnableQueueMessage::calling<&Module::work>(module, module.lifetime));

    const std::jthread audio([&] { queue.drain(); });
    while (!module.begun)
        std::this_thread::yield();
    // end() has to mark the lifetime as over before it waits for the work, otherwise the two would
    // wait for each other. Reading the plain bool finished is sound only because end() waits.
    module.lifetime.end();
    EXPECT_TRUE(module.finished);
}

} // namespace
} // namespace Fendrel
