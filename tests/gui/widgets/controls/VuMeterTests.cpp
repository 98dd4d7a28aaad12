/*
 * Drives level meters by hand: samples go into a VuMeterProvider, a ManualClock is advanced, and
 * pumping the timers lets VuMetersUpdater tick and push a level into each Meter. The updater is
 * shared by all meters, so the fixture releases it around every test.
 */
#include "engine/base/display/VuMeterProvider.h"
#include "engine/base/process/Executionner.h"
#include "gui/widgets/displays/ChannelVuMeterBase.h"
#include "platform/os/Clock.h"
#include "platform/os/GuiTimer.h"

#include <gmock/gmock.h>

namespace Fendrel {
namespace {

using testing::ElementsAre;

struct Meter : ChannelVuMeterBase {
    using ChannelVuMeterBase::ChannelVuMeterBase;

    float getMeterValue() const override { return value; }
    void setMeterValue(float newValue) override { value = newValue; }
    void showLevel(float level) override { shown.push_back(level); }

    // Starts away from 0 so that the reset made by setProvider can be seen.
    float value = 1;
    std::vector<float> shown;
};

class VuMeterTest : public testing::Test {
protected:
    VuMeterTest() { releaseExecutionners(); }
    // Runs before the members are destroyed, so the clock and the provider still exist while the
    // updater goes.
    ~VuMeterTest() override { releaseExecutionners(); }

    void wait(int milliseconds) {
        clock.advance(std::chrono::milliseconds(milliseconds));
        pumpGuiTimers();
    }

    void measure(float left, float right) {
        // The pointers refer to the parameters and are good only during this call; each channel
        // carries one sample.
        const float* const channels[] = {&left, &right};
        provider.update(channels, 0, 1);
    }

    ManualClock clock;
    VuMeterProvider provider{2};
};

TEST_F(VuMeterTest, TicksAtThePeriodOfTheProject) {
    VuMetersUpdater::setPeriod(0);
    EXPECT_EQ(Executionner<VuMetersUpdater>::find(), nullptr);

    Meter meter;
    // A meter that comes and goes must not stop the ticks for the one that stays.
    std::make_unique<Meter>().reset();
    // The period of 0 set above leaves ticks 33 ms apart: nothing after 32, the first one after
    // 33.
    wait(32);
    EXPECT_THAT(meter.shown, ElementsAre());
    wait(1);
    VuMetersUpdater::setPeriod(16);
    wait(16);
    EXPECT_THAT(meter.shown, ElementsAre(0, 0));
}

TEST_F(VuMeterTest, ShowsThePeakOfItsChannelSinceTheLastTick) {
    Meter meter(1);
    meter.setProvider(&provider);
    EXPECT_EQ(meter.getMeterValue(), 0);
    measure(1, -0.5f);
    wait(33);
    measure(1, 0.25f);
    wait(33);
    EXPECT_EQ(meter.getLastLevel(), 0.25f);
    meter.channel = 40;
    wait(33);
    // Channel 1 is the right one. Its -0.5 counts as 0.5, the peak starts afresh at each tick and
    // so falls to 0.25, and channel 40, which a provider of two lacks, reads 0.
    EXPECT_THAT(meter.shown, ElementsAre(0.5f, 0.25f, 0));
}

TEST_F(VuMeterTest, KeepsTheProviderMeasuringUntilTheLastMeterLeaves) {
    auto first = std::make_unique<Meter>();
    Meter second;
    first->setProvider(&provider);
    second.setProvider(&provider);
    // Leaving by a null provider counts like destruction, but the first meter still needs the
    // measuring.
    second.setProvider(nullptr);
    EXPECT_TRUE(provider.isEnabled());
    first.reset();
    EXPECT_FALSE(provider.isEnabled());
}

} // namespace
} // namespace Fendrel
