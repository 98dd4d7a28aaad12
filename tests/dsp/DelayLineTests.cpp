#include "dsp/delay/DelayLine.h"
#include "dsp/delay/StereoDelayLine.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Fendrel::Dsp {
namespace {

using testing::ElementsAre;

/// Samples as bits, so that a comparison tells every value apart, including those that are not numbers.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples) {
    std::vector<std::uint32_t> bits;
    for (const float sample : samples)
        bits.push_back(std::bit_cast<std::uint32_t>(sample));
    return bits;
}

std::vector<float> contents(const DelayLine& line) {
    return {line.getSamples().begin(), line.getSamples().end()};
}

TEST(DelayLine, ResizingClearsOnlyAtTheSameLengthAndKeepsOneSample) {
    DelayLine line;
    line.write(1.0f);
    line.resize(3);
    EXPECT_THAT(contents(line), ElementsAre(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(line.getReadPosition(), 1);
    line.resize(3);
    EXPECT_THAT(contents(line), ElementsAre(0.0f, 0.0f, 0.0f));

    line.resize(-4);
    line.write(2.0f);
    EXPECT_EQ(line.read(), 2.0f);
    EXPECT_EQ(line.getLength(), 1);
}

TEST(DelayLine, DelaysByWholeFramesAndGrowsWhenItMust) {
    struct Case {
        int asked, delay, length;
    };
    for (const auto& [asked, delay, length] : {Case{0, 1, 100}, {7, 7, 100}, {100, 100, 100}, {1000, 1000, 1500}}) {
        DelayLine line;
        line.resize(100);
        line.setDelay(asked);
        EXPECT_EQ(line.getLength(), length);
        for (int frame = 0; frame < 4000; ++frame) {
            ASSERT_EQ(line.read(), static_cast<float>(std::max(frame - delay, 0))) << asked;
            line.write(static_cast<float>(frame));
        }
    }
}

TEST(DelayLine, InterpolatesAcrossTheSeamAndStaysInsideTheLine) {
    DelayLine line;
    line.resize(8);
    for (float frame = 0.0f; frame < 32.0f; ++frame) {
        line.write(frame);
        if (frame >= 8.0f) {
            for (const double delay : {0.0, 1e-17, 0.25, 3.5, 7.0}) {
                ASSERT_NEAR(line.readInterpolated(delay), frame - delay, 1e-5);
            }
            ASSERT_EQ(line.readInterpolated(1e12), frame - 7.0f);
            ASSERT_EQ(line.readInterpolated(std::numeric_limits<double>::quiet_NaN()), frame);
        }
    }
}

TEST(DelayLine, ReadsFromTheFrameBeforeItsPlaceTowardsTheNextByThePlacesFraction) {
    // The place is the write position less the delay less one, in double, wrapped into the line; the fraction's share
    // of the step from the frame before it to the next is added in double and rounded once. Noise makes every
    // rounding show. A stereo pair reads each of its lines so, whatever delay the other one reads at. A delay a hair
    // above 0 puts the place a hair below 0, which the wrap rounds to the length.
    constexpr int kLength = 50;
    DelayLine left, right;
    left.resize(kLength);
    right.resize(kLength);
    StereoDelayLine pair;
    pair.growTo(kLength);
    const float delays[] = {0.0f, 1.5e-16f, 0.3f, 1.75f, 7.0f, 12.1f, 20.999f, 33.3333f, 48.5f, 49.0f};
    const auto expected = [](const DelayLine& line, float delay) {
        double place = line.getWritePosition() - static_cast<double>(delay) - 1.0;
        if (place < 0.0)
            place += kLength;
        if (place >= kLength)
            place -= kLength;
        const auto before = static_cast<int>(std::floor(place));
        const float from = line.getSamples()[before];
        const float to = line.getSamples()[(before + 1) % kLength];
        return std::bit_cast<std::uint32_t>(static_cast<float>(from + (to - from) * (place - before)));
    };
    std::uint32_t state = 12345;
    const auto nextNoise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (int frame = 0; frame < 4 * kLength; ++frame) {
        const Stereo written(nextNoise(), nextNoise());
        left.write(written.left());
        right.write(written.right());
        pair.write(written);
        for (std::size_t index = 0; index < std::size(delays); ++index) {
            const float delay = delays[index], otherDelay = delays[std::size(delays) - 1 - index];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(left.readInterpolated(delay)), expected(left, delay))
                << "delay " << delay << ", frame " << frame;
            const Stereo read = pair.readInterpolated(Stereo(delay, otherDelay));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(read.left()), expected(left, delay))
                << "delays " << delay << " and " << otherDelay << ", frame " << frame;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(read.right()), expected(right, otherDelay))
                << "delays " << delay << " and " << otherDelay << ", frame " << frame;
        }
    }
}

TEST(StereoDelayLine, StretchesReadAndWriteAsFrameByFrame) {
    struct Case {
        double left, right;
        int block, longest;
        /// Where the line takes an infinite sample: what a read blends with it at a fraction of 0 is not a number.
        int infiniteAt = -1;
    };
    for (const auto& [leftDelay, rightDelay, block, longest, infiniteAt] : {Case{0.0, 0.5, 13, 8},
                                                                            {5.5, 36.0, 64, 16},
                                                                            {36.0, 12.25, 100, 64},
                                                                            {20.75, 1.0, 1, 4},
                                                                            {36.0, 20.0, 64, 64, 50},
                                                                            {23.3, 17.7, 64, 64}}) {
        StereoDelayLine byFrame;
        StereoDelayLine byStretch;
        byFrame.growTo(37);
        byStretch.growTo(37);
        const StereoDelayLine::Taps taps =
            byFrame.tapsAt({static_cast<float>(leftDelay), static_cast<float>(rightDelay)});
        // What is written depends on what was read, as in a feedback loop.
        const auto sent = [infiniteAt](Stereo read, int frame) {
            if (frame == infiniteAt)
                return Stereo(std::numeric_limits<float>::infinity(), 1.0f);
            // Noise of the size of what is fed back, so that each rounding of the read shows.
            const auto noiseAt = [](unsigned seed) {
                return static_cast<float>((seed * 2654435761u) >> 8) / 16777216.0f;
            };
            return read * 0.5f + Stereo(noiseAt(2 * frame), -noiseAt(2 * frame + 1));
        };
        int framesSent = 0;
        for (int blockStart = 0; blockStart < 400; blockStart += block) {
            std::vector<float> expected;
            for (int frame = 0; frame < block; ++frame) {
                const Stereo read = byFrame.read(taps);
                expected.insert(expected.end(), {read.left(), read.right()});
                byFrame.write(sent(read, blockStart + frame));
            }

            std::vector<float> actual;
            StereoDelayLine::Stretches stretches = byStretch.stretchesAt(taps, block, longest);
            StereoDelayLine::Stretch stretch;
            while (stretches.next(stretch)) {
                ASSERT_LE(stretch.frames(), std::min(longest, 1 + static_cast<int>(std::min(leftDelay, rightDelay))));
                std::vector<float> read(2 * stretch.frames());
                stretch.read(read.data());
                std::vector<float> writtenLeft(stretch.frames()), writtenRight(stretch.frames());
                for (int frame = 0; frame < stretch.frames(); ++frame) {
                    const Stereo value = sent({read[2 * frame], read[2 * frame + 1]}, framesSent++);
                    writtenLeft[frame] = value.left();
                    writtenRight[frame] = value.right();
                }
                stretch.write(writtenLeft.data(), writtenRight.data());
                actual.insert(actual.end(), read.begin(), read.end());
            }
            ASSERT_EQ(bitsOf(actual), bitsOf(expected)) << leftDelay << ", " << rightDelay << " from " << blockStart;
        }
    }
}

TEST(StereoDelayLine, StretchesPickUpTheLineAsItWasLeft) {
    // Blocks of stretches at the same taps carry on where the last one stopped, but frames written one at a time,
    // other taps or a longer line in between move every place. The line grows just as the stretches have brought the
    // write position back to 0, where the places of the shorter line would still seem to fit.
    enum class Step { Stretches, Frames, OtherTaps, Grow };
    constexpr int kBlock = 8;
    const Step steps[] = {Step::Stretches, Step::Stretches, Step::Frames,    Step::Stretches, Step::OtherTaps,
                          Step::Stretches, Step::Grow,      Step::Stretches, Step::Stretches, Step::Frames,
                          Step::Stretches, Step::Stretches, Step::OtherTaps, Step::Stretches};
    StereoDelayLine byFrame, byStretch;
    byFrame.growTo(40);
    byStretch.growTo(40);
    const auto tapsOf = [&](Step step) {
        return byFrame.tapsAt(step == Step::OtherTaps ? Stereo(18.0f, 30.75f) : Stereo(20.5f, 17.25f));
    };
    unsigned seed = 1;
    const auto sent = [&seed](Stereo read) {
        const auto noise = [&seed] { return static_cast<float>(((seed++) * 2654435761u) >> 8) / 16777216.0f; };
        return read * 0.5f + Stereo(noise(), -noise());
    };
    // With these 32 frames, the six blocks before the line grows bring the write position of the line of 40 round to 0.
    for (int block = 0; block < 4; ++block) {
        for (int frame = 0; frame < kBlock; ++frame) {
            const Stereo written = Stereo(static_cast<float>(block), -1.0f) + Stereo(0.125f * frame, 0.0f);
            byFrame.write(written);
            byStretch.write(written);
        }
    }
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        const Step step = steps[index];
        if (step == Step::Grow) {
            byFrame.growTo(57);
            byStretch.growTo(57);
        }
        const StereoDelayLine::Taps taps = tapsOf(step);
        const unsigned blockSeed = seed;
        std::vector<float> expected;
        for (int frame = 0; frame < kBlock; ++frame) {
            const Stereo read = byFrame.read(taps);
            expected.insert(expected.end(), {read.left(), read.right()});
            byFrame.write(sent(read));
        }
        seed = blockSeed;
        std::vector<float> actual;
        if (step == Step::Frames) {
            for (int frame = 0; frame < kBlock; ++frame) {
                const Stereo read = byStretch.read(taps);
                actual.insert(actual.end(), {read.left(), read.right()});
                byStretch.write(sent(read));
            }
        } else {
            StereoDelayLine::Stretches stretches = byStretch.stretchesAt(taps, kBlock, kBlock);
            StereoDelayLine::Stretch stretch;
            while (stretches.next(stretch)) {
                std::vector<float> read(2 * stretch.frames());
                stretch.read(read.data());
                std::vector<float> writtenLeft, writtenRight;
                for (int frame = 0; frame < stretch.frames(); ++frame) {
                    const Stereo value = sent({read[2 * frame], read[2 * frame + 1]});
                    writtenLeft.push_back(value.left());
                    writtenRight.push_back(value.right());
                }
                stretch.write(writtenLeft.data(), writtenRight.data());
                actual.insert(actual.end(), read.begin(), read.end());
            }
        }
        ASSERT_EQ(bitsOf(actual), bitsOf(expected)) << "step " << index;
    }
}

TEST(StereoDelayLine, StretchesAtTheSameTapsFollowFramesWrittenOneAtATimeRoundTheLine) {
    // Runs of frames written one at a time, some of nearly the whole line, carry the write position over its end
    // between blocks of stretches at the same taps, so the places that the stretches pick up lie behind, on and
    // ahead of where they were, on either side of the seam. One tap reads whole frames, one the longest delay.
    constexpr int kLength = 40;
    const Stereo delays[] = {{20.5f, 17.25f}, {16.0f, 39.0f}};
    const int framesBetween[] = {3, 13, 39, 1, 27, 40, 22, 38, 9};
    for (const Stereo delay : delays) {
        StereoDelayLine byFrame, byStretch;
        byFrame.growTo(kLength);
        byStretch.growTo(kLength);
        const StereoDelayLine::Taps taps = byFrame.tapsAt(delay);
        unsigned seed = 7;
        const auto sent = [&seed](Stereo read) {
            const auto noise = [&seed] { return static_cast<float>(((seed++) * 2654435761u) >> 8) / 16777216.0f; };
            return read * 0.5f + Stereo(noise(), -noise());
        };
        const auto framesByFrame = [&](StereoDelayLine& line, int frames) {
            std::vector<float> read;
            for (int frame = 0; frame < frames; ++frame) {
                const Stereo value = line.read(taps);
                read.insert(read.end(), {value.left(), value.right()});
                line.write(sent(value));
            }
            return read;
        };
        for (std::size_t index = 0; index < std::size(framesBetween); ++index) {
            const unsigned framesSeed = seed;
            framesByFrame(byFrame, framesBetween[index]);
            seed = framesSeed;
            framesByFrame(byStretch, framesBetween[index]);

            constexpr int kBlock = 24;
            const unsigned blockSeed = seed;
            const std::vector<float> expected = framesByFrame(byFrame, kBlock);
            seed = blockSeed;
            std::vector<float> actual;
            StereoDelayLine::Stretches stretches = byStretch.stretchesAt(taps, kBlock, kBlock);
            StereoDelayLine::Stretch stretch;
            while (stretches.next(stretch)) {
                std::vector<float> read(2 * stretch.frames());
                stretch.read(read.data());
                std::vector<float> writtenLeft, writtenRight;
                for (int frame = 0; frame < stretch.frames(); ++frame) {
                    const Stereo value = sent({read[2 * frame], read[2 * frame + 1]});
                    writtenLeft.push_back(value.left());
                    writtenRight.push_back(value.right());
                }
                stretch.write(writtenLeft.data(), writtenRight.data());
                actual.insert(actual.end(), read.begin(), read.end());
            }
            ASSERT_EQ(bitsOf(actual), bitsOf(expected))
                << delay.left() << ", " << delay.right() << " after " << framesBetween[index] << " frames";
        }
    }
}

} // namespace
} // namespace Fendrel::Dsp
