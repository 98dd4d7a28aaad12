/*
 * Checks how `Event` behaves when its list of subscribers, or the event itself, changes while it
 * is being fired. Callbacks made by `sign` append a letter to a shared log, and the fixture's
 * `fire` returns that log and empties it, so a string shows who was called and in which order. A
 * subscription lasts as long as the handle that `subscribe` returns, so the tests must keep the
 * handles in variables.
 */
#include "engine/base/events/Event.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace mvnevents {
namespace {

class Events : public testing::Test {
protected:
    /// A subscriber that signs the log, then does something more.
    ScopedCallbackID sign(
        char name, std::function<void()> then = [] {}) {
        return event->subscribe([this, name, then = std::move(then)] {
            log += name;
            then();
        });
    }

    std::string fire() {
        event->fire();
        return std::exchange(log, {});
    }

    // Held by pointer so that a test can destroy the event from inside one of its own callbacks.
    std::unique_ptr<Event<>> event = std::make_unique<Event<>>();
    std::string log;
};

TEST_F(Events, LaterSubscribersSeeWhatEarlierOnesWroteAndFiringDoesNotAllocate) {
    Event<int&, int> sum;
    const auto add = sum.subscribe([](int& total, int operand) { total += operand; });
    const auto multiply = sum.subscribe([](int& total, int operand) { total *= operand; });
    int total = 1;
    // Subscription order shows in the result: (1 + 3) * 3 = 12, while multiplying first would give
    // 6.
    EXPECT_EQ(Testing::countAllocations([&] { sum.fire(total, 3); }), 0u);
    EXPECT_EQ(total, 12);
}

TEST_F(Events, ADisabledEventCallsNobodyAndScopesNest) {
    const auto a = sign('a');
    {
        const ScopedDisable outer(*event);
        { const ScopedDisable inner(*event); }
        // The inner scope has ended but the outer one has not, so disabling has to be counted; a
        // plain flag would be cleared by now.
        EXPECT_EQ(fire(), "");
    }
    EXPECT_EQ(fire(), "a");
}

TEST_F(Events, SubscriptionsEndWithTheirHandleOrHolder) {
    {
        ScopedCallbacksHolder holder;
        holder.subscribe(*event, [this] { log += 'h'; });
        auto handle = sign('a');
        // Assigning a new subscription to the handle ends the one it held, so 'a' is gone before
        // the event fires.
        handle = sign('b');
        EXPECT_EQ(fire(), "hb");
    }
    EXPECT_FALSE(event->hasSubscribers());
    EXPECT_EQ(fire(), "");
}

TEST_F(Events, ACallbackMayEndItselfAndTheNextOne) {
    // Declared ahead of the subscriptions because the first callback reaches both handles by
    // reference.
    ScopedCallbackID a, b;
    const auto captured = std::make_shared<int>();
    a = sign('a', [&, kept = captured] {
        a.unsubscribe();
        b.unsubscribe();
        // One count is the local pointer and the other the copy in the running callable, which
        // must outlive its own unsubscription. It is released by the time `fire` returns.
        EXPECT_EQ(kept.use_count(), 2) << "the callable lives while it runs";
    });
    b = sign('b');
    const auto c = sign('c');
    EXPECT_EQ(fire(), "ac");
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(fire(), "c");
}

TEST_F(Events, ASubscriberAddedByTheLastCallbackIsCalledInTheSameFire) {
    ScopedCallbackID late;
    const auto a = sign('a', [&] { late = sign('z'); });
    EXPECT_EQ(fire(), "az");
}

TEST_F(Events, ANestedFireDoesNotEndTheOuterOne) {
    bool nested = false;
    const auto a = sign('a', [&] {
        // The flag is set before the nested fire, so recursion stops at the second level. The
        // inner pass logs "ab" between the outer 'a' and the outer 'b', which gives "aabb".
        if (!std::exchange(nested, true))
            event->fire();
    });
    const auto b = sign('b');
    EXPECT_EQ(fire(), "aabb");
}

TEST_F(Events, AnEventMayDieInItsOwnFireAndBeforeItsHandles) {
    auto a = sign('a', [this] { event.reset(); });
    const auto b = sign('b');
    // Once the event is gone the pass stops, so 'b' is not called. The handles must then cope with
    // ending a subscription whose event no longer exists.
    EXPECT_EQ(fire(), "a");
    a.unsubscribe();
}

TEST_F(Events, AThrowingCallbackLeavesTheEventUsable) {
    const auto captured = std::make_shared<int>();
    auto a = sign('a', [captured] { throw std::runtime_error("failed"); });
    const auto b = sign('b');
    // Fired directly, since the exception would skip the fixture's emptying of the log. The 'a'
    // written here therefore shows up in the last expectation, before the 'b' of the second pass.
    EXPECT_THROW(event->fire(), std::runtime_error);
    a.unsubscribe();
    // The callable must be freed at once; an event that still believed itself to be firing after
    // the exception might hold on to it.
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(fire(), "ab");
}

} // namespace
} // namespace mvnevents
