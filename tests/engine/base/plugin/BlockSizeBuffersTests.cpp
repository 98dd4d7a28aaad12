/*
 * Checks channel buffers that remember which channels are silent, so that scaling and mixing can
 * skip them.
 */
#include "engine/base/plugin/BlockSizeBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Fendrel {
namespace {

TEST(BlockSizeBuffers, OnlyANewSizeLaysOutAndSilencesTheChannels) {
    IBlockSizeBuffers buffers(2, 0);
    buffers.setBlockSize(100);
    // Channels start at multiples of 16 frames, so 100 is rounded up to 112.
    EXPECT_EQ(buffers.getChannel(1) - buffers.getChannel(0), 112);
    EXPECT_EQ(buffers.getSilentFrames(1), 100);

    buffers.getChannel(0)[3] = 1.0f;
    buffers.setBlockSize(100);
    EXPECT_EQ(buffers.getChannel(0)[3], 1.0f);
    buffers.setBlockSize(99);
    EXPECT_EQ(buffers.getChannel(0)[3], 0.0f);
}

TEST(BlockSizeBuffers, ScalesAndMixesAllButChannelsKnownToBeSilent) {
    IBlockSizeBuffers buffers(2, 4);
    std::fill_n(buffers.getChannel(0), 4, 1.0f);
    std::fill_n(buffers.getChannel(1), 4, 1.0f);
    buffers.markWritten(0);
    std::vector<float> left(5, 1.0f);
    std::vector<float> right(5, 1.0f);
    float* outputs[] = {left.data(), right.data()};

    buffers.applyGain(2, 2, 0.5f);
    // Reads the channel from frame 0 but adds from output frame 1: 0.5, 0.5, 1.0 land on frames 1
    // to 3. Channel 1 was filled but not marked as written, so right stays unchanged.
    buffers.mixInto(2, 1, 3, outputs);
    EXPECT_EQ(left, (std::vector{1.0f, 1.5f, 1.5f, 2.0f, 1.0f}));
    EXPECT_EQ(right, std::vector(5, 1.0f));

    // Clears the first two frames; frames 2 and 3 still add 1.0 below.
    buffers.clearAll(2);
    buffers.mixInto(1, 0, 4, outputs);
    EXPECT_EQ(left, (std::vector{1.0f, 1.5f, 2.5f, 3.0f, 1.0f}));
}

} // namespace
} // namespace Fendrel
