#include "engine/base/threads/InlineMutex.h"

#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Fendrel {
namespace {

template <typename Mutex>
class InlineMutexThreads : public testing::Test {};

using Mutexes = testing::Types<InlineMutex, InlineRecursiveMutex>;
TYPED_TEST_SUITE(InlineMutexThreads, Mutexes);

TYPED_TEST(InlineMutexThreads, LetsOneThreadInAtATime) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    TypeParam mutex;
    int count = 0;
    int inside = 0;
    bool overlapped = false;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                const std::scoped_lock lock(mutex);
                overlapped |= ++inside != 1;
                ++count;
                --inside;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(count, kThreads * kRounds);
}

TYPED_TEST(InlineMutexThreads, WakesAThreadThatWaitsForIt) {
    // The holder leaves after a number of turns that varies from round to round, so that the waiter is caught at each
    // step between its look at the mutex and its sleep. A wake that is lost leaves it asleep for good.
    constexpr int kRounds = 2000;
    TypeParam mutex;
    std::atomic<int> started = 0;
    std::atomic<int> entered = 0;
    std::thread waiter([&] {
        for (int round = 1; round <= kRounds; ++round) {
            while (started.load() < round)
                std::this_thread::yield();
            const std::scoped_lock lock(mutex);
            entered = round;
        }
    });
    for (int round = 1; round <= kRounds; ++round) {
        mutex.lock();
        started = round;
        for (int turn = 0; turn < round % 64; ++turn)
            std::this_thread::yield();
        EXPECT_LT(entered.load(), round);
        mutex.unlock();
        while (entered.load() < round)
            std::this_thread::yield();
    }
    waiter.join();
}

TEST(InlineRecursiveMutexThreads, IsHeldUntilLeftAsOftenAsTaken) {
    InlineRecursiveMutex mutex;
    mutex.lock();
    ASSERT_TRUE(mutex.try_lock());
    mutex.lock();
    const auto othersGetIt = [&] {
        bool got = false;
        std::thread other([&] {
            got = mutex.try_lock();
            if (got)
                mutex.unlock();
        });
        other.join();
        return got;
    };
    for (int held = 3; held > 0; --held) {
        EXPECT_FALSE(othersGetIt()) << held;
        mutex.unlock();
    }
    EXPECT_TRUE(othersGetIt());
    // Left by its last holder, it is taken afresh rather than counted on.
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_FALSE(othersGetIt());
    mutex.unlock();
}

} // namespace
} // namespace Fendrel
