/*
 * Pins down the numeric helpers for index clamping, scans for unusable samples, unit conversion,
 * denormals, sine approximation, random numbers and clipping. Results that are defined exactly are
 * compared exactly, and approximations get a tolerance. The tests share no fixture, but two states
 * reach beyond a single call: the floating-point mode, which ScopedFlushToZero holds until it
 * leaves its scope, and the shared random generator, which has to be seeded before its sequence
 * can be predicted.
 */
#include "dsp/maths/Clamp.h"
#include "dsp/maths/Denormals.h"
#include "dsp/maths/FastSine.h"
#include "dsp/maths/FiniteBlock.h"
#include "dsp/maths/Random.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Fendrel::Dsp {
namespace {

// NaN is unequal even to itself, so a result that may be NaN has to be compared by its bits or
// through a predicate, not with EXPECT_EQ on the float.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(Clamp, EveryValueGivesAnIndexInsideTheTable) {
    // The fraction is dropped, so 2.9 gives 2. 1e30 and the infinities do not fit an int, so they
    // must be limited before the conversion, which would otherwise be undefined. NaN has no side
    // to be limited to and gives 0.
    const std::pair<float, int> cases[] = {{2.9f, 2}, {-0.5f, 0},     {5.0f, 4},      {1e30f, 4},
                                           {kNan, 0}, {kInfinity, 4}, {-kInfinity, 0}};
    for (const auto& [position, index] : cases) {
        EXPECT_EQ(clampedIndex(position, 5), index) << position;
    }
    // Narrowing to int before limiting would typically turn this value into -1 and so into index 0
    // instead of 4.
    EXPECT_EQ(clampedIndex(std::numeric_limits<long long>::max(), 5), 4);
    // An empty table has no valid entry. The answer is still 0, so a caller has to rule out the
    // empty table before reading with it.
    EXPECT_EQ(clampedIndex(3, std::size_t{0}), 0);

    constexpr int kTable[] = {10, 20, 30};
    // The results fit a value spread over the two steps between three entries and then rounded:
    // 0.24 * 2 = 0.48 gives entry 0, 0.25 * 2 = 0.5 gives entry 1. Values beyond 1 stay on the
    // last entry.
    EXPECT_EQ(choiceEntry(kTable, 0.24f), 10);
    EXPECT_EQ(choiceEntry(kTable, 0.25f), 20);
    EXPECT_EQ(choiceEntry(kTable, 7.0f), 30);
}

/// Every place of a block, in the lanes and in the frames after them, and the loudest and the smallest usable numbers.
TEST(FiniteBlock, FindsAndSilencesEverySampleThatIsNotUsable) {
    constexpr int kFrames = 21;
    std::vector<float> block(kFrames);
    for (int frame = 0; frame < kFrames; ++frame)
        block[frame] = frame % 2 == 0 ? kLoudestUsableSample : -std::numeric_limits<float>::denorm_min();
    // An odd frame, so the limit occurs with both signs.
    block[3] = -kLoudestUsableSample;
    const std::vector<float> usable = block;
    EXPECT_TRUE(allUsable(block.data(), kFrames));
    EXPECT_TRUE(allUsable(block.data(), usable.data(), kFrames));
    // The answer tells whether something had to be changed: false here, with the block left as it
    // was, and true below where a bad sample is silenced.
    EXPECT_FALSE(makeUsable(block.data(), kFrames));
    EXPECT_EQ(block, usable);
    EXPECT_TRUE(allUsable(nullptr, 0));
    // Usable samples whose bits, taken together, would make a number beyond the limit.
    const std::vector<float> quiet(kFrames, 0.75f);
    EXPECT_TRUE(allUsable(usable.data(), quiet.data(), kFrames));
    EXPECT_TRUE(allUsable(quiet.data(), usable.data(), kFrames));

    // The very next float above the limit, so a comparison that is off by one step is noticed.
    const float tooLoud = std::nextafter(kLoudestUsableSample, kInfinity);
    for (const float bad : {kNan, kInfinity, -kInfinity, tooLoud, -std::numeric_limits<float>::max()}) {
        for (int at = 0; at < kFrames; ++at) {
            SCOPED_TRACE(testing::Message() << bad << " at " << at);
            // makeUsable repaired the block in the previous round, so it has to be filled again
            // before the next bad sample goes in.
            block = usable;
            block[at] = bad;
            EXPECT_FALSE(allUsable(block.data(), kFrames));
            // A count of `at` ends just before the bad sample, so a scan that looks past its count
            // fails here. With `at` at 0 this is an empty block.
            EXPECT_TRUE(allUsable(block.data(), at));
            // Either of a pair spoils it.
            EXPECT_FALSE(allUsable(block.data(), usable.data(), kFrames));
            EXPECT_FALSE(allUsable(usable.data(), block.data(), kFrames));
            EXPECT_TRUE(allUsable(usable.data(), block.data(), at));
            // Filled with 1 so that a silenced frame that was never written shows up as 1 instead
            // of 0.
            std::vector<float> copy(kFrames, 1.0f);
            // Has to come before makeUsable, which works in place and would leave no bad sample
            // for the copy to deal with.
            copyUsable(block.data(), copy.data(), kFrames);
            EXPECT_TRUE(makeUsable(block.data(), kFrames));
            for (int frame = 0; frame < kFrames; ++frame) {
                EXPECT_EQ(block[frame], frame == at ? 0.0f : usable[frame]);
                EXPECT_EQ(copy[frame], block[frame]);
            }
        }
    }
}

/// Hosts promise no alignment, so a pair is read as it lies: both blocks on a whole register, one of them, or neither,
/// over whole rounds of eight and the samples after them, with denormals read as they are or as 0.
TEST(FiniteBlock, LooksAtAPairWhereverItsBlocksStart) {
    // Four rounds of eight and five samples after them.
    constexpr int kFrames = 37;
    // Aligning element 0 to 16 bytes makes the starts below meaningful: an offset of 1, 2 or 3
    // floats is then 4, 8 or 12 bytes off a register. The four spare elements leave room for the
    // largest offset.
    alignas(16) std::array<float, kFrames + 4> first{};
    alignas(16) std::array<float, kFrames + 4> second{};
    for (int frame = 0; frame < kFrames + 4; ++frame) {
        first[frame] = frame % 2 == 0 ? 0.5f : std::numeric_limits<float>::denorm_min();
        second[frame] = frame % 3 == 0 ? 0.125f : -0.25f;
    }
    const float tooLoud = std::nextafter(kLoudestUsableSample, kInfinity);
    for (const bool flushToZero : {false, true}) {
        // An optional lets the mode be switched on conditionally and still last until the end of
        // this round, where its destructor restores it.
        std::optional<ScopedFlushToZero> flush;
        if (flushToZero)
            flush.emplace();
        // In order: both blocks aligned, both off by the same amount, only the first aligned, only
        // the second aligned.
        for (const auto& [firstStart, secondStart] : {std::pair{0, 0}, {1, 1}, {0, 3}, {2, 0}}) {
            float* const a = first.data() + firstStart;
            float* const b = second.data() + secondStart;
            EXPECT_TRUE(allUsable(a, b, kFrames));
            for (float* const spoilt : {a, b}) {
                for (const float bad : {kNan, -kInfinity, tooLoud}) {
                    for (int at = 0; at < kFrames; ++at) {
                        SCOPED_TRACE(testing::Message() << "flush " << flushToZero << ", starts " << firstStart << ' '
                                                        << secondStart << ", " << bad << " at " << at);
                        // The old sample is kept and put back below, so exactly one sample of the
                        // pair is bad at a time.
                        const float kept = std::exchange(spoilt[at], bad);
                        EXPECT_FALSE(allUsable(a, b, kFrames));
                        EXPECT_TRUE(allUsable(a, b, at));
                        spoilt[at] = kept;
                    }
                }
            }
        }
    }
}

/// Each pass, over 21 samples (one round of sixteen, one of four and one alone), writes what it should and answers bits
/// that pass for sound and fail wherever one sample is not usable, also one that the gain made so.
TEST(FiniteBlock, ScalesAndReadsWhileItLooksForSamplesThatAreNotUsable) {
    constexpr int kFrames = 21;
    constexpr float kGain = 2.0f;
    // Comparing bits lets a NaN match itself and tells -0 from 0.
    const auto bitsOf = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    using Pass = std::function<std::uint32_t(const float*, float*, int)>;
    // The number beside each pass is its gain. 0 marks the pass that only reads, for which the
    // checks of written samples are skipped.
    const std::pair<Pass, float> passes[] = {
        {[](const float* from, float*, int count) { return magnitudeBits(from, count); }, 0.0f},
        {[](const float* from, float* to, int count) { return scaleWithMagnitudeBits(from, to, count, kGain); }, kGain},
    };
    std::vector<float> sound(kFrames);
    for (int frame = 0; frame < kFrames; ++frame)
        sound[frame] = frame % 3 == 0 ? -0.75f : std::numeric_limits<float>::denorm_min() * static_cast<float>(frame);

    const float tooLoud = std::nextafter(kLoudestUsableSample, kInfinity);
    for (const auto& [pass, gain] : passes) {
        SCOPED_TRACE(testing::Message() << "gain " << gain);
        std::vector<float> written(kFrames, 9.0f);
        EXPECT_LE(pass(sound.data(), written.data(), kFrames), kUsableBits);
        // With a count of 0 neither pointer may be read, and the answer is 0, which counts as
        // sound.
        EXPECT_EQ(pass(nullptr, nullptr, 0), 0u);
        if (gain != 0.0f) {
            for (int frame = 0; frame < kFrames; ++frame) {
                EXPECT_EQ(bitsOf(written[frame]), bitsOf(sound[frame] * gain)) << frame;
            }
        }
        // The last value is usable as it stands; doubled, it is 1.5 times tooLoud. It is therefore
        // left out for the pass without a gain.
        for (const float bad : {kNan, -kInfinity, tooLoud, -std::numeric_limits<float>::max(), 0.75f * tooLoud}) {
            if (bad == 0.75f * tooLoud && gain != kGain)
                continue;
            for (int at = 0; at < kFrames; ++at) {
                SCOPED_TRACE(testing::Message() << bad << " at " << at);
                std::vector<float> block = sound;
                block[at] = bad;
                EXPECT_GT(pass(block.data(), written.data(), kFrames), kUsableBits);
                EXPECT_LE(pass(block.data(), written.data(), at), kUsableBits);
                if (gain != 0.0f) {
                    // A pass reports a bad sample but still writes it scaled, without silencing
                    // it. The shorter call just above stops before this frame, so the value is
                    // from the full one.
                    EXPECT_EQ(bitsOf(written[at]), bitsOf(bad * gain));
                }
            }
        }
    }
}

TEST(Units, ConvertsLevelsAndPitches) {
    EXPECT_NEAR(dbToLinear(-20.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(linearToDb(2.0f), 6.0206f, 1e-4f);
    // 3e-8 would be about -150.5 dB, just under the floor of -150. Zero, negative numbers and NaN
    // have no level and end on the same floor.
    for (const float silent : {3e-8f, 0.0f, -1.0f, kNan}) {
        EXPECT_EQ(linearToDb(silent), -150.0f);
    }
    // Note 69 is 440 Hz, so note 60 is 440 * 2^(-9/12), and 880 Hz lies an octave above 69, at 81.
    EXPECT_NEAR(noteToHz(60.0f), 261.6256f, 1e-3f);
    EXPECT_NEAR(hzToNote(880.0f), 81.0f, 1e-5f);
}

TEST(Units, RoundsEachEqualTemperedRatioOnce) {
    // Rounded from the exact ratio, an octave apart is twice as much; 2^(-14/12) is not 2^(-14/12.0f) rounded twice.
    EXPECT_EQ(equalTemperedRatio(-14), 0x1.c823ep-2f);
    EXPECT_EQ(equalTemperedRatio(-11), 0x1.0f38fap-1f);
    // 22 is three octaves above -14, so the digits are the same and only the exponent grows by
    // three.
    EXPECT_EQ(equalTemperedRatio(22), 0x1.c823ep+1f);
    EXPECT_EQ(equalTemperedRatio(0), 1.0f);
    EXPECT_EQ(equalTemperedRatio(-24), 0.25f);
    // Doubling a float changes nothing but its exponent, so octaves can be compared without a
    // tolerance.
    for (int semitones = -24; semitones <= 12; ++semitones)
        EXPECT_EQ(equalTemperedRatio(semitones + 12), 2.0f * equalTemperedRatio(semitones)) << semitones;
}

TEST(Denormals, TheScopeFlushesAndThenRestoresTheMode) {
    // volatile keeps the products from being computed at compile time or moved out of the scope,
    // where the mode would not apply to them.
    volatile float smallest = std::numeric_limits<float>::min();
    volatile float half = 0.0f;
    {
        // The inner scope ends before the multiplication. It must put back the mode it found,
        // which is still flushing, rather than switch flushing off.
        const ScopedFlushToZero outer;
        { const ScopedFlushToZero inner; }
        half = smallest * 0.5f;
    }
    EXPECT_EQ(half, 0.0f);
    half = smallest * 0.5f;
    EXPECT_GT(half, 0.0f);
    // This works on the value itself, outside any scope. 1e-6 is small but still a normal number,
    // so it passes unchanged.
    EXPECT_EQ(flushDenormal<float>(half), 0.0f);
    EXPECT_EQ(flushDenormal(1e-6f), 1e-6f);
}

TEST(FastSine, EachOrderFollowsTheSineOverSeveralPeriods) {
    // The argument counts quarter periods, so a full period is 4 and the range from -9 to 9 covers
    // four and a half of them.
    const std::pair<float (*)(float), double> orders[] = {{Mvn::fastSinHalfPi3, 0.021},
                                                          {Mvn::fastSinHalfPi, 4e-4},
                                                          {Mvn::fastSinHalfPi7, 1e-5},
                                                          {Mvn::fastSinHalfPi9, 1e-6}};
    for (const auto& [sine, tolerance] : orders) {
        // 1/64 is a power of two, so the steps add up without rounding.
        for (float x = -9.0f; x <= 9.0f; x += 1.0f / 64.0f) {
            ASSERT_NEAR(sine(x), std::sin(x * std::numbers::pi / 2.0), tolerance) << x;
        }
        // Floats of this size are whole multiples of 4, so the true sine is exactly 0.
        EXPECT_EQ(sine(1e30f), 0.0f);
    }
    EXPECT_EQ(Mvn::fastSinHalfPi(1.0f), 1.0f);
}

TEST(Random, TheSharedAndThePrivateGeneratorGiveTheSameSequence) {
    Mvn::SharedRandom::seed();
    // Both constants are whole multiples of 1/32768, which a float holds exactly. The next line
    // depends on this one, since it expects the second number after the seed, mapped from 0..1 to
    // -1..1.
    EXPECT_EQ(Mvn::SharedRandom::unipolar(), 0.649139404296875f);
    EXPECT_EQ(Mvn::SharedRandom::bipolar(), 2.0f * 0.321624755859375f - 1.0f);

    Random random(7);
    Mvn::SharedRandom::seed(7);
    EXPECT_EQ(Mvn::SharedRandom::next(), random.next());
    // The second number of both generators; a byte is the top eight bits of one.
    EXPECT_EQ(Mvn::SharedRandom::byte(), static_cast<int>(random.next() >> 24));
}

TEST(Shapers, ClipEachLaneAsTheyClipAScalar) {
    struct Case {
        float input, cubic, knee;
    };
    // The cubic is x - 4/27 x^3: 0.75 - 0.0625 = 0.6875, and 1.5 - 0.5 = 1. With a knee of 0.25
    // the line is straight up to 0.75, and at 1 it has bent to 0.9375.
    const Case cases[] = {{0.75f, 0.6875f, 0.75f}, {1.0f, 23.0f / 27.0f, 0.9375f}, {1.5f, 1, 1}, {3.0f, 1, 1}};
    for (const auto& [input, cubic, knee] : cases) {
        EXPECT_FLOAT_EQ(cubicSoftClip(input), cubic);
        EXPECT_FLOAT_EQ(kneeSoftClip(input, 0.25f), knee);

        // Opposite signs in the lanes show both the odd symmetry and any mix-up of left and right.
        const Stereo both(input, -input);
        EXPECT_EQ(cubicSoftClip(both).left(), cubicSoftClip(input));
        EXPECT_EQ(cubicSoftClip(both).right(), -cubicSoftClip(input));
        EXPECT_EQ(kneeSoftClip(both, 0.25f).left(), knee);
        EXPECT_EQ(kneeSoftClip(both, 0.25f).right(), -knee);
    }
    // Equality can hold only if neither side is NaN, so both forms have to turn NaN into the same
    // number.
    EXPECT_EQ(hardClip(Stereo(kNan, 0.0f)).left(), hardClip(kNan));
}

TEST(Shapers, CubicSoftClipRestsOnFullScaleExactly) {
    // The cubic peaks at 1.5 with exactly 1 and falls after that: at 2 it would give about 0.81.
    // From 1.5 on the result must therefore be held.
    for (const float input : {1.5f, 1.5000001f, 2.0f, 1.0e6f}) {
        EXPECT_EQ(cubicSoftClip(input), 1.0f) << input;
        EXPECT_EQ(cubicSoftClip(-input), -1.0f) << input;
        const Stereo both = cubicSoftClip(Stereo(input, -input));
        EXPECT_EQ(both.left(), 1.0f);
        EXPECT_EQ(both.right(), -1.0f);
    }
    // Last float below the peak. The factors stand in this order because another order may round
    // differently.
    EXPECT_EQ(cubicSoftClip(1.4999999f), (1.0f - 1.4999999f * 0.14814815f * 1.4999999f) * 1.4999999f);
}

} // namespace
} // namespace Fendrel::Dsp
