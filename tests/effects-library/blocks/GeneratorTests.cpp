#include "effects-library/blocks/generators/EnvelopeGenerator.h"
#include "effects-library/blocks/generators/OscillatorBank.h"
#include "effects-library/blocks/generators/PhaseLock.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/blocks/generators/WaveTable.h"
#include "tests/support/Signals.h"

#include <gmock/gmock.h>

#include <numbers>
#include <utility>

namespace Nimb::T7M {
namespace {

using namespace Testing;
using testing::ElementsAre;

TEST(LibraryNoise, FollowsItsRecurrences) {
    std::uint32_t state = 1;
    float raw[2] = {};
    kvRandom::fillRaw(state, raw);
    EXPECT_THAT(raw, ElementsAre(48271, 48271u * 48271u % (1u << 23)));
    EXPECT_FLOAT_EQ(kvNoise().unipolar(), (1234 * 13709 + 13849) % 65536 / 65535.0f);
}

TEST(LibraryNoise, KeepsItsLargestStateBelowTheTop) {
    // The state before 0x7FFFFF, the largest one: the scales are exactly 2^-23 and 2^-22.
    constexpr std::uint32_t kBeforeTheLargest = 3612049;
    kvRandom::threadState() = kBeforeTheLargest;
    EXPECT_EQ(kvRandom::unipolar(), 1.0f - 0x1p-23f);
    kvRandom::threadState() = kBeforeTheLargest;
    EXPECT_EQ(kvRandom::bipolar(), 1.0f - 0x1p-22f);
}

TEST(LibraryNoise, SeedsItselfOddAndFillsTheRange) {
    kvRandom::threadState() = 0;
    EXPECT_EQ(kvRandom::threadState() % 2, 1u);
    Signal signal(100000);
    kvRandom::fillBipolar(signal);
    EXPECT_LE(peak(signal), 1.0f);
    EXPECT_NEAR(rms(signal), std::sqrt(1.0 / 3.0), 0.01);
}

Signal steps(T7EnvelopeGenerator& envelope, std::size_t count) {
    Signal levels(count);
    for (float& level : levels)
        level = envelope.next();
    return levels;
}

TEST(EnvelopeGenerator, RunsThroughItsStages) {
    T7EnvelopeGenerator envelope{.delaySamples = 1,
                                 .attackSamples = 2,
                                 .decay1Samples = 1,
                                 .releaseSamples = 2,
                                 .breakLevel = 0.75f,
                                 .sustainLevel = 0.5f,
                                 .releaseCurve = 0.5f};
    envelope.noteOn();
    EXPECT_THAT(steps(envelope, 10), ElementsAre(0, 0, 0, 0.5f, 1, 1, 0.75f, 0.5f, 0.5f, 0.5f));
    envelope.sustainLevel = 1.0f;
    EXPECT_EQ(envelope.next(), 1.0f);
    envelope.noteOff();
    EXPECT_THAT(steps(envelope, 4), ElementsAre(1, 0.25f, 0, 0));
}

TEST(EnvelopeGenerator, LoopsWhileHeldOrPlaysOnceWhateverTheKey) {
    T7EnvelopeGenerator envelope{.breakLevel = 0.75f, .sustainLevel = 0.5f, .mode = T7EnvelopeGenerator::Mode::looping};
    envelope.noteOn();
    EXPECT_THAT(steps(envelope, 6), ElementsAre(1, 0.75f, 0.5f, 0, 1, 0.75f));
    envelope.noteOff();
    EXPECT_EQ(peak(steps(envelope, 200)), 0.0f);

    envelope.mode = T7EnvelopeGenerator::Mode::oneShot;
    envelope.noteOn();
    envelope.noteOff();
    EXPECT_THAT(steps(envelope, 6), ElementsAre(1, 0.75f, 0.5f, 0, 0, 0));
}

TEST(OscillatorBank, KeepsItsPlaceInTheCycleWhenTheWaveformChanges) {
    kvOscillatorBank bank;
    bank.baseShapeOffset[3] = 0.1f;
    bank.phase[3] = 0.85f;
    bank.setWaveform(3, 4);
    EXPECT_NEAR(bank.phase[3], 0.1f, 1e-6f);
    bank.setWaveform(3, 6);
    bank.setWaveform(3, 8);
    EXPECT_EQ(bank.waveform[3], 5);
    EXPECT_NEAR(bank.phase[3], 0.85f, 1e-6f);
    EXPECT_FLOAT_EQ(bank.shapeOffset[3], 0.385f);
}

TEST(PhaseLock, PullsAnLfoIntoStepTheShortWay) {
    EXPECT_GT(phaseLockCorrection(0.9f, -0.9f, 1.0f), 0.0f);
    EXPECT_LT(phaseLockCorrection(-0.9f, 0.9f, 1.0f), 0.0f);
    // Half a cycle either way: straight towards the locked phase.
    EXPECT_EQ(phaseLockCorrection(1.0f, 0.0f, 1.0f), -4.0f);
    EXPECT_EQ(phaseLockCorrection(-0.5f, 0.5f, 1.0f), 4.0f);

    // A cycle of 8 beats at 120 BPM is so slow that the lock turns it backwards at first.
    constexpr float kStepSeconds = 0.001f;
    constexpr float kBeatsPerStep = 0.002f;
    constexpr float kUnitsPerBeat = 0.25f;
    float phase = -0.9f;
    double beats = 1.0;
    for (int step = 0; step < 2000; ++step, beats += kBeatsPerStep) {
        const float correction = phaseLockCorrection(phase, phaseAtBeat(beats, kUnitsPerBeat), kStepSeconds);
        phase = wrapPhase(phase + kBeatsPerStep * kUnitsPerBeat + correction);
        ASSERT_LE(std::abs(phase), 1.0f);
    }
    EXPECT_NEAR(phase, -0.75f, 0.001f);
}

TEST(PhaseLock, MovesItsGoalByACycleBeforeTakingTheDistance) {
    // The goal is brought within a cycle of the phase on its side of 0 and the difference taken after that; the other
    // way round rounds differently for these pairs.
    for (const auto& [phase, locked] : {std::pair{-0.206465065f, 0.871078134f},
                                        {-0.945224822f, 0.0688278675f},
                                        {-0.603797019f, 0.556778431f},
                                        {0.5f, -0.75f}}) {
        const float goal = phase < 0.0f ? locked - 2.0f : locked + 2.0f;
        EXPECT_EQ(phaseLockCorrectionTimesPeriod(phase, locked, 17.0f, 1.0f / 48000.0f),
                  (goal - phase) * 4.0f * 17.0f * (1.0f / 48000.0f))
            << phase << " " << locked;
    }
    EXPECT_EQ(phaseLockCorrectionTimesPeriod(0.25f, -0.5f, 16.0f, 0.5f), -0.75f * 4.0f * 16.0f * 0.5f);
}

TEST(WaveTable, IsASlightlySkewedSineThatRepeats) {
    EXPECT_NEAR(kSkewedSine.at(0.125f), -0.71875f, 1e-5f);
    EXPECT_NEAR(kSkewedSine.at(2.625f), 0.691964f, 1e-5f);
    EXPECT_NEAR(kSkewedSine.at(0.75f), 1.0f, 1e-5f);
    for (float cycles = 0.0f; cycles < 1.1f; cycles += 0.00037f)
        ASSERT_NEAR(kSkewedSine.at(cycles), -std::sin(2.0 * std::numbers::pi * cycles), 0.0153) << cycles;
    // Far out, where the float position counts in steps of 256 points, it still repeats.
    EXPECT_NEAR(kSkewedSine.at(250000.75f), 1.0f, 0.02f);
    // Beyond a 32-bit count of points too: 430000.75 cycles fall on point 7424 of the float position.
    EXPECT_NEAR(kSkewedSine.at(430000.75f), -std::sin(2.0 * std::numbers::pi * 0.7424), 0.0153);
}

} // namespace
} // namespace Nimb::T7M
