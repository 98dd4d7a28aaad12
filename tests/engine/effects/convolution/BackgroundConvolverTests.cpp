/*
 * Runs noise through the two-stage convolver that works on a second thread and through the one
 * that does not, and requires both outputs to be equal bit for bit. One threaded object serves
 * each impulse length in turn, so init is also tested on a convolver that has already run.
 */
#include "engine/effects/convolution/MultiThreadedTwoStageConvolver.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Convolution.h"

#include <gtest/gtest.h>

namespace mvnconv {
namespace {

using namespace Testing;

/// Every run ends on a full tail period, so each reset, each new impulse and the destructor meet a job under way.
template <typename Head>
void expectSameOutputAsOnOneThread(std::size_t headBlockSize, std::size_t period) {
    const Signal input = noise(5 * period);
    MultiThreadedTwoStageConvolver<Head> threaded;
    // For a period of 8192 these are 8193, 24569 and 32768 frames: just past one period, a last
    // period that is not full, and whole periods.
    for (const std::size_t impulseFrames : {period + 1, 3 * period - 7, 4 * period}) {
        const Signal response = noise(impulseFrames, 1.0f, 5);
        TwoStageConvolver<Head> plain;
        plain.init(headBlockSize, period, response.data(), response.size());
        Signal expected = input;
        convolveInUnevenCalls(plain, expected);

        ASSERT_TRUE(threaded.init(headBlockSize, period, response.data(), response.size()));
        for (int run = 0; run < 2; ++run) {
            Signal signal = input;
            const auto resetAndProcess = [&] {
                threaded.reset(true);
                convolveInUnevenCalls(threaded, signal);
            };
            EXPECT_EQ(countAllocations(resetAndProcess), 0u);
            EXPECT_EQ(largestDifference(signal, expected), 0.0f) << impulseFrames;
        }
    }
}

TEST(BackgroundConvolverThreads, GivesTheSameSamplesAsOneThread) {
    expectSameOutputAsOnOneThread<UniformConvolver>(128, 8192);
    expectSameOutputAsOnOneThread<DirectConvolver>(8, 64);
}

} // namespace
} // namespace mvnconv
