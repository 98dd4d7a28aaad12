/*
 * Drives a timer through simulated time or direct fire() calls and reads from a log which calls
 * ran, and in what order. Each call signs one letter, and run() returns the letters signed since
 * the log was last emptied. A call repeats while it answers true and its handle is neither
 * cancelled, replaced nor destroyed.
 */
#include "engine/base/threads/MainTimer.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace Fendrel {
namespace {

class Timer : public testing::Test {
protected:
    /// A call that signs the log, then answers what `then` does.
    MainTimer::CallID sign(
        char name, std::uint32_t intervalMs = 0, MainTimer::Function then = [] { return true; }) {
        return timer->scheduleCall(intervalMs, [this, name, then = std::move(then)] {
            log += name;
            return then();
        });
    }

    std::string run(int milliseconds) {
        time.run(milliseconds);
        return std::exchange(log, {});
    }

    Testing::GuiTime time;
    std::unique_ptr<MainTimer> timer = std::make_unique<MainTimer>(0);
    std::string log;
};

TEST_F(Timer, AnIntervalIsRoundedUpToWholeTicks) {
    timer = std::make_unique<MainTimer>(100);
    auto call = sign('a', 250);
    for (int period = 0; period < 2; ++period) {
        // 250 ms in ticks of 100 ms rounds up to three ticks, so nothing happens by 299 ms and the
        // call runs at 300.
        EXPECT_EQ(run(299), "");
        EXPECT_EQ(run(1), "a");
    }
    call.setInterval(100);
    EXPECT_EQ(run(200), "aa");
    EXPECT_EQ(Testing::countAllocations([&] { timer->fire(); }), 0u);
}

TEST_F(Timer, ACallEndsByItsAnswerOrThroughItsHandle) {
    const auto captured = std::make_shared<int>();
    auto once = sign('a', 0, [captured] { return false; });
    auto cancelled = sign('b');
    auto replaced = sign('c');
    auto moved = sign('d');
    const auto keeper = std::move(moved);
    { const auto dropped = sign('e'); }
    EXPECT_EQ(run(1), "abcd");
    EXPECT_FALSE(once.isScheduled());
    // The function and its captures are destroyed when the call ends, even though the handle once
    // is still around.
    EXPECT_EQ(captured.use_count(), 1);

    cancelled.cancel();
    replaced = sign('f');
    // The moved call d keeps its place and f, scheduled later, follows it, giving "df" in each of
    // two ticks.
    EXPECT_EQ(run(2), "dfdf");
    EXPECT_TRUE(keeper.isScheduled());
}

TEST_F(Timer, ACallThatCancelsItselfStaysCancelledAndItsSuccessorWaitsATick) {
    MainTimer::CallID call;
    call = sign('a', 0, [&] {
        // Assigning to call cancels the one that is running, and its answer of true must not bring
        // it back.
        call = sign('b');
        return true;
    });
    EXPECT_EQ(run(1), "a");
    EXPECT_EQ(run(2), "bb");
}

TEST_F(Timer, AThrowingCallStaysDueAndStarvesNobody) {
    const auto failing = sign('a', 2, []() -> bool { throw std::runtime_error("failed"); });
    const auto behind = sign('b');
    // Tick 1 gives b. In tick 2 a signs and throws, then b runs; a is still due in tick 3, so the
    // log reads b, ab, ab.
    EXPECT_EQ(run(3), "babab");
}

TEST_F(Timer, NoTimerFiresWhileACallRuns) {
    MainTimer other(0);
    // The log is not empty after the append, so this call answers false and runs once.
    const auto held = other.scheduleCall(0, [this] { return (log += 'o').empty(); });
    const auto modal = sign('a', 0, [&] {
        // Neither nested fire() may run anything: the log holds only a until the outer call has
        // returned.
        other.fire();
        timer->fire();
        return false;
    });
    timer->fire();
    EXPECT_EQ(log, "a");
    other.fire();
    EXPECT_EQ(log, "ao");
}

TEST_F(Timer, CancellingMayRunTheCallOnceMoreAndThatRunMayUseTheTimer) {
    MainTimer::CallID next;
    auto call = sign('a', 1000, [&] {
        next = sign('b');
        timer->fire();
        return true;
    });
    // With true the call runs a last time without being due. The second cancel finds it gone, so a
    // is signed once.
    MainTimer::cancelCall(call, true);
    MainTimer::cancelCall(call, true);
    EXPECT_EQ(run(0), "ab");
    MainTimer::cancelCall(next, false);
    EXPECT_EQ(run(1000), "");
}

TEST_F(Timer, ACallMayDestroyItsTimerAndHandlesOutliveIt) {
    const auto closing = sign('a', 0, [this] {
        // The timer is destroyed in the middle of its own fire(), which must then leave b alone.
        timer.reset();
        return true;
    });
    auto behind = sign('b');
    EXPECT_EQ(run(2), "a");
    EXPECT_FALSE(behind.isScheduled());
    behind.cancel();
}

TEST(TimerThreads, AnotherThreadSchedulesAndCancelsWhileItFires) {
    constexpr int kCalls = 2000;
    MainTimer timer(0);
    std::vector<MainTimer::CallID> kept;
    int runs = 0;
    std::thread other([&] {
        for (int i = 0; i < kCalls; ++i) {
            timer.scheduleCall(0, [] { return true; }).cancel();
            // ++runs < 0 is false, so each call runs once. The handles are kept because dropping
            // one would cancel its call.
            kept.push_back(timer.scheduleCall(0, [&] { return ++runs < 0; }));
        }
    });
    while (runs < kCalls)
        timer.fire();
    other.join();
    // One more tick shows that no finished call is run again.
    timer.fire();
    EXPECT_EQ(runs, kCalls);
}

} // namespace
} // namespace Fendrel
