#include "tests/support/Desktop.h"
#include "tests/support/Rendezvous.h"

#include <gtest/gtest.h>
#include <thread>

namespace Fendrel {
namespace {

TEST(GuiTimer, FiresOncePerPeriodAndMakesUpForNone) {
    Testing::GuiTime time;
    int fires = 0;
    const GuiTimer timer(50, [&] { ++fires; });
    time.run(149);
    EXPECT_EQ(fires, 2);
    time.jump(1000);
    pumpGuiTimers();
    EXPECT_EQ(fires, 3);
}

TEST(GuiTimer, ACallbackMayThrowPumpOrDestroyTimers) {
    Testing::GuiTime time;
    std::string order;
    std::unique_ptr<GuiTimer> first, second;
    first = std::make_unique<GuiTimer>(1, [&] {
        order += "first ";
        second.reset();
        time.jump(5);
        first.reset();
        order += "done ";
        throw std::runtime_error("dropped");
    });
    second = std::make_unique<GuiTimer>(1, [&] { order += "second "; });
    const GuiTimer third(1, [&] { order += "third "; });
    time.run(2);
    EXPECT_EQ(order, "first third done third ");
}

TEST(GuiTimerThreads, NoCallbackOutlivesADestructorOnAnotherThread) {
    Testing::GuiTime time;
    const std::jthread pump([&](const std::stop_token& stop) {
        while (!stop.stop_requested())
            time.jump(1);
    });
    for (int round = 0; round < 100; ++round) {
        const auto fired = std::make_unique<Testing::Semaphore>();
        const GuiTimer timer(1, [&] { fired->release(); });
        fired->acquire();
    }
}

} // namespace
} // namespace Fendrel
