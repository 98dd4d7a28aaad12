/*
 * Exercises passing objects from a writer thread to a reader and starting jobs on a background
 * thread. Destruction is counted through a shared atomic, so a test can tell when an object was
 * freed and not only that it was. The worker tests trigger a job, wait until it is idle and then
 * compare plain counters, which relies on that wait to make the job's writes visible.
 */
#include "engine/base/threads/BackgroundProcessor.h"
#include "engine/base/threads/PublishedPointer.h"
#include "tests/support/AllocationCounter.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace Fendrel {
namespace {

/// Counts its own destruction.
struct Tracked {
    explicit Tracked(std::atomic<int>& freed) : freed(freed) {}
    ~Tracked() { ++freed; }
    std::atomic<int>& freed;
};

TEST(PublishedPointerThreads, TheWriterFreesAnObjectOnlyAfterItsLastReader) {
    std::atomic<int> freed = 0;
    PublishedPointer<Tracked> pointer(std::make_unique<Tracked>(freed));
    auto reader = pointer.read();
    std::thread writer([&] { pointer.publish(std::make_unique<Tracked>(freed)); });
    // A fresh read sees the new object while the first reader still holds the old one, so the
    // replacement takes effect before anything is freed.
    while (pointer.read().get() == reader.get())
        std::this_thread::yield();
    EXPECT_EQ(freed, 0);

    pointer.consume(std::move(reader));
    writer.join();
    EXPECT_EQ(freed, 1);
    ASSERT_TRUE(pointer.read()) << "what replaced the object that was read is not consumed with it";

    // This time the object that was read is still the published one, so consuming it destroys it
    // and leaves the pointer empty.
    pointer.consume(pointer.read());
    EXPECT_EQ(freed, 2);
    EXPECT_FALSE(pointer.read());
}

TEST(PublishedPointerThreads, ReadersSeeWholeListsWhileTheWriterEditsCopies) {
    constexpr std::size_t kEdits = 300;
    PublishedPointer<const std::vector<std::size_t>> list;
    // Declared after the list, the thread is joined before the list is destroyed. It ends once it
    // has read the final version with 300 entries.
    const std::jthread audio([&] {
        for (std::size_t size = 0; size < kEdits; std::this_thread::yield()) {
            // The list starts out null, so a read before the first edit gives nothing. Each edit
            // appends the new size, hence the last entry of a whole list equals its length.
            if (const auto entries = list.read()) {
                size = entries->size();
                EXPECT_EQ(entries->back(), size);
            }
        }
    });
    for (std::size_t edit = 0; edit < kEdits; ++edit)
        list.update([](std::vector<std::size_t>& entries) { entries.push_back(entries.size() + 1); });
}

TEST(PublishedPointer, AReferenceLeavesItsObjectAlone) {
    std::atomic<int> freed = 0;
    Tracked object(freed);
    PublishedReference<Tracked> reference;
    reference.publish(PublishedReference<Tracked>::Owner(&object));
    EXPECT_EQ(reference.read().get(), &object);
    reference.publish(nullptr);
    EXPECT_EQ(freed, 0);
}

class Worker final : public Mvn::BackgroundProcessor {
public:
    explicit Worker(std::function<void()> job) : job(std::move(job)) {}
    // Stops while job still exists. The base destructor runs after the members are gone, too late
    // for a process() that calls job.
    ~Worker() override { stop(); }
    using BackgroundProcessor::stop;

private:
    void process() override { job(); }

    std::function<void()> job;
};

TEST(BackgroundProcessorThreads, EachTriggerGivesOneFinishedRunEvenWhenRunsThrow) {
    int runs = 0;
    Worker worker([&, caller = std::this_thread::get_id()] {
        EXPECT_NE(std::this_thread::get_id(), caller);
        // Every tenth run throws, yet the count must still reach 100: an exception ends its own
        // run and not the thread.
        if (++runs % 10 == 0)
            throw std::runtime_error("failed");
    });
    worker.waitUntilIdle();
    const auto run = [&] {
        worker.trigger();
        worker.waitUntilIdle();
    };
    for (int expected = 1; expected <= 100; ++expected) {
        EXPECT_EQ(Testing::countAllocations(run), 0u);
        ASSERT_EQ(runs, expected);
    }

    worker.stop();
    // After stop() both trigger() and waitUntilIdle() must still return, with no further run.
    run();
    EXPECT_EQ(runs, 100);
}

TEST(BackgroundProcessorThreads, ATriggerDuringARunLeadsToASecondRun) {
    std::atomic<int> begun = 0;
    Worker worker([&] {
        ++begun;
        std::this_thread::yield();
    });
    worker.trigger();
    // Once the first run has begun, it can no longer absorb the next trigger, so a second run must
    // follow.
    while (begun == 0)
        std::this_thread::yield();
    worker.trigger();
    worker.waitUntilIdle();
    EXPECT_EQ(begun, 2);
}

TEST(BackgroundProcessorThreads, DestructionFinishesARunOrDropsIt) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int begun = 0;
        int finished = 0;
        // The temporary dies at the end of this statement, so stop() may overtake the run. Both
        // counters are then 0, or both 1.
        Worker([&] {
            ++begun;
            std::this_thread::yield();
            ++finished;
        }).trigger();
        EXPECT_EQ(begun, finished);
    }
}

} // namespace
} // namespace Fendrel
