/*
 * Checks the direct and the uniform convolver, each alone and as the stages of a two-stage one,
 * against plain sums written out here. Comparison with convolveBySum allows a small error relative
 * to the peak and covers many block and impulse sizes. convolveByBlocks instead repeats the order
 * of the direct convolver's float additions, so that the results must be equal to the last bit.
 * The signals are noise from the test support, mostly fed in calls of uneven length to cross block
 * borders at odd places.
 */
#include "dsp/convolution/TwoStageConvolver.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Convolution.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mvnconv {
namespace {

using namespace Testing;

// The largest size there is: rounding it up or multiplying it would overflow.
constexpr std::size_t kHuge = ~std::size_t{0};

Signal convolveBySum(const Signal& input, const Signal& response) {
    Signal output(input.size());
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        double sum = 0.0;
        // Keeps frame - tap from going below zero. At frame 2 a response of five taps uses taps 0
        // to 2 with inputs 2, 1 and 0.
        for (std::size_t tap = 0; tap < std::min(frame + 1, response.size()); ++tap) {
            // Summed in double, so that the reference adds hardly any rounding error of its own.
            sum += static_cast<double>(response[tap]) * input[frame - tap];
        }
        output[frame] = static_cast<float>(sum);
    }
    return output;
}

/// Runs the convolver twice with a reset between, which must leave no trace of the first run.
template <typename Convolver, typename... Sizes>
void expectConvolution(std::size_t impulseFrames, Sizes... blockSizes) {
    const Signal response = noise(impulseFrames, 1.0f, 5);
    // Longer than the impulse, so that each tap takes part: 500 impulse frames give 750 + 301 =
    // 1051 input frames.
    const Signal input = noise(impulseFrames * 3 / 2 + 301);
    const Signal expected = convolveBySum(input, response);

    Convolver convolver;
    // One block size fits the single convolvers, and head and tail sizes the two-stage one.
    ASSERT_TRUE(convolver.init(blockSizes..., response.data(), response.size()));
    for (int run = 0; run < 2; ++run) {
        Signal signal = input;
        const auto processAndReset = [&] {
            convolveInUnevenCalls(convolver, signal);
            convolver.reset(true);
        };
        // Once init() is done, neither processing nor reset may allocate.
        EXPECT_EQ(countAllocations(processAndReset), 0u);
        EXPECT_LT(largestDifference(signal, expected), 1e-5f * peak(expected)) << impulseFrames;
    }
}

template <typename Convolver>
class Convolvers : public testing::Test {};
using Kinds = testing::Types<DirectConvolver, UniformConvolver>;
TYPED_TEST_SUITE(Convolvers, Kinds);

TYPED_TEST(Convolvers, OneStageMatchesTheSumForAnyBlockSize) {
    // Includes a size that is no power of two and one larger than every impulse used here.
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{100}, std::size_t{3000}}) {
        for (const std::size_t impulseFrames : {1, 127, 256, 257}) {
            expectConvolution<TypeParam>(impulseFrames, blockSize);
        }
    }
    const Signal response = noise(100);
    TypeParam convolver;
    EXPECT_THROW(convolver.init(kHuge, response.data(), response.size()), std::length_error);
}

TYPED_TEST(Convolvers, TwoStagesMatchTheSumWhicheverPartsTheImpulseReaches) {
    // The tail block may be larger than the head's, smaller or equal, and in the last pair larger
    // than any impulse, where its size must not overflow.
    const std::pair<std::size_t, std::size_t> sizes[] = {{16, 64}, {60, 1}, {64, 64}, {2, 4}, {32, kHuge}};
    for (const auto& [head, tail] : sizes) {
        // For a tail block of 64 these lengths end exactly with the first or second block, one
        // frame past it, or far beyond.
        for (const std::size_t impulseFrames : {64, 65, 128, 129, 500}) {
            expectConvolution<TwoStageConvolver<TypeParam>>(impulseFrames, head, tail);
        }
    }
}

TYPED_TEST(Convolvers, ARefusedImpulseLeavesSilence) {
    const Signal loud = noise(500);
    const Signal faint = constant(500, 9e-7f);
    const auto expectSilenceAfter = [&](std::size_t blockSize, const float* refused) {
        TypeParam single;
        TwoStageConvolver<TypeParam> twoStage;
        // A working impulse goes in first, so that a refused one which left it in place would be
        // heard.
        single.init(16, loud.data(), loud.size());
        twoStage.init(16, 64, loud.data(), loud.size());
        EXPECT_FALSE(single.init(blockSize, refused, 500));
        EXPECT_FALSE(twoStage.init(blockSize, 64, refused, 500));

        // Starts out loud, so the convolvers must really write zeros and not just return.
        Signal output = loud;
        single.process(loud.data(), output.data(), 250);
        twoStage.process(loud.data(), &output[250], 250);
        EXPECT_EQ(peak(output), 0.0f);
    };
    expectSilenceAfter(0, loud.data());
    expectSilenceAfter(16, nullptr);
    expectSilenceAfter(16, faint.data());
}

/// The direct convolver's output for whole blocks of `frames`, as its sums are written: each block's product of an
/// input and an impulse segment is summed over the input in order and then added, the older products first.
Signal convolveByBlocks(const Signal& input, const Signal& response, std::size_t frames) {
    // Rounds up: 30 taps in blocks of 8 make 4 segments, the last one padded with zeros by the
    // test for tap.
    const std::size_t segments = (response.size() + frames - 1) / frames;
    const auto product = [&](std::size_t block, std::size_t segment, std::size_t at) {
        float sum = 0.0f;
        // Keeps both j and at - j within a block. With 8 frames and at = 10, j runs from 3 to 7
        // and at - j from 7 down to 3.
        for (std::size_t j = at >= frames ? at - frames + 1 : 0; j <= std::min(frames - 1, at); ++j) {
            const std::size_t tap = segment * frames + at - j;
            sum += input[block * frames + j] * (tap < response.size() ? response[tap] : 0.0f);
        }
        return sum;
    };
    Signal output(input.size());
    Signal overlap(frames);
    for (std::size_t block = 0; block < input.size() / frames; ++block) {
        Signal sums(2 * frames);
        for (std::size_t at = 0; at + 1 < 2 * frames; ++at) {
            for (std::size_t age = 1; age < segments && age <= block; ++age)
                sums[at] += product(block - age, age, at);
            // The current block's product has to come last, because float addition rounds
            // differently in another order.
            sums[at] += product(block, 0, at);
        }
        for (std::size_t at = 0; at < frames; ++at) {
            // The first half of the sums joins what the previous block left over and goes out, and
            // the second half waits for the next block.
            output[block * frames + at] = sums[at] + overlap[at];
            overlap[at] = sums[frames + at];
        }
    }
    return output;
}

TEST(DirectConvolver, SumsEachProductInTheOrderOfItsInput) {
    // The block groups the sums, also for an impulse that a shorter block would hold, alone or as a two-stage head.
    constexpr std::size_t kFrames = 8;
    const Signal input = noise(20 * kFrames);
    // 30 taps need four segments, while 3 would fit a block half as long.
    for (const std::size_t impulseFrames : {30, 3}) {
        const Signal response = noise(impulseFrames, 1.0f, 5);
        const Signal expected = convolveByBlocks(input, response, kFrames);
        DirectConvolver alone;
        TwoStageConvolver<DirectConvolver> staged;
        ASSERT_TRUE(alone.init(kFrames, response.data(), response.size()));
        // The tail block is longer than both impulses, so the head does all the work and must
        // match the single convolver.
        ASSERT_TRUE(staged.init(kFrames, 4096, response.data(), response.size()));
        Signal aloneOutput(input.size());
        for (std::size_t start = 0; start < input.size(); start += kFrames)
            alone.process(&input[start], &aloneOutput[start], kFrames);
        // A block that is not full yet gives the samples it holds as a full block would.
        Signal stagedOutput = input;
        convolveInUnevenCalls(staged, stagedOutput);
        EXPECT_EQ(largestDifference(aloneOutput, expected), 0.0f) << impulseFrames;
        EXPECT_EQ(largestDifference(stagedOutput, expected), 0.0f) << impulseFrames;
    }
}

TYPED_TEST(Convolvers, TwoStagesLeaveAnImpulseWithinATailBlockToTheHead) {
    // Also one shorter than half the head's block, which keeps its block.
    const Signal input = noise(10000);
    for (const std::size_t impulseFrames : {3000, 20}) {
        const Signal response = noise(impulseFrames, 1.0f, 5);
        TypeParam single;
        TwoStageConvolver<TypeParam> twoStage;
        ASSERT_TRUE(single.init(64, response.data(), response.size()));
        ASSERT_TRUE(twoStage.init(64, 4096, response.data(), response.size()));
        Signal alone = input;
        Signal staged = input;
        convolveInUnevenCalls(single, alone);
        convolveInUnevenCalls(twoStage, staged);
        // No tolerance here, as the same block size must lead to the same additions.
        EXPECT_EQ(largestDifference(staged, alone), 0.0f) << impulseFrames;
    }
}

TEST(TwoStageConvolver, MatchesTheSumAtTheSizesOfAReverb) {
    // The impulse reaches into the third tail block of 8192 frames, and the input is 30301 frames
    // long.
    expectConvolution<TwoStageConvolver<UniformConvolver>>(20000, 128u, 8192u);
}

} // namespace
} // namespace mvnconv
