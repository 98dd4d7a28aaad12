#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/reverbs/plates/GrainShifter.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;
constexpr const char* kFullPlate = "@T7DattorroReverb";
constexpr const char* kSimplePlate = "@T7DattorroReverbSimplified";
constexpr const char* kGranularPlate = "@T7ModReverb";

TEST(PlateReverbs, AreOneNetworkWhoseFirstTapsFollowThePreDelay) {
    EffectRig full(kFullPlate);
    EffectRig simple(kSimplePlate);
    EffectRig granular(kGranularPlate);
    EXPECT_TRUE(full.effect().handleCommand(Nimb::T7M::fourCharCode("gain"), nullptr, 0));
    EXPECT_FALSE(simple.effect().handleCommand(Nimb::T7M::fourCharCode("gain"), nullptr, 0));
    full.set("OctaveMix", 0.0f);
    simple.set("StereoWidth", 1.0f);
    granular.load({{"OctaveMix", 0.0f}, {"StereoWidth", 1.0f}});

    for (const auto& [preDelay, frames] : {std::pair{0.0f, 0u}, {0.5f, 5512u}}) {
        const auto respond = [share = preDelay](EffectRig& rig) {
            rig.load({{"PreDelay", share}, {"Mix", 1.0f}});
            return rig.process(impulse(30000));
        };
        const StereoSignal expected = respond(simple);
        EXPECT_EQ(onset(expected.left), 393 + frames);
        EXPECT_EQ(onset(expected.right), 522 + frames);
        for (EffectRig* rig : {&full, &granular}) {
            const StereoSignal output = respond(*rig);
            EXPECT_EQ(largestDifference(output.left, expected.left), 0.0f);
            EXPECT_EQ(largestDifference(output.right, expected.right), 0.0f);
        }
    }
    EXPECT_EQ(simple.text("PreDelay"), "125 ms");
    EXPECT_EQ(EffectRig(kGranularPlate).text("OctaveMix"), "075/025 ");
}

TEST(PlateReverbs, DecayByTheirGainOverTheLengthOfTheTank) {
    for (const float sampleRate : {44100.0f, 96000.0f}) {
        EffectRig rig(kSimplePlate, {.sampleRate = sampleRate});
        rig.load(
            {{"Mix", 1.0f}, {"Decay", 0.5f}, {"PreHighCut", 0.0f}, {"DampingLowCut", 0.0f}, {"DampingHighCut", 1.0f}});
        // A round trip takes 21589 frames at 29761 Hz and meets the gain four times. Its allpasses hold some sound
        // longer.
        const double expected = 21589.0 / 29761.0 * 60.0 / (-4.0 * decibels(0.77425));
        const Signal response = rig.process(impulse(static_cast<std::size_t>(6 * sampleRate))).left;
        EXPECT_NEAR(decayTime(response, sampleRate), expected, 0.15 * expected);
    }
}

TEST(PlateReverbs, AreMonoWithoutWidthAndEndTheirTails) {
    for (const char* id : {kFullPlate, kSimplePlate, kGranularPlate}) {
        EffectRig rig(id);
        rig.load({{"StereoWidth", 0.0f}, {"Decay", 0.0f}});
        const StereoSignal output = rig.process(noise(10000));
        EXPECT_EQ(largestDifference(output.left, output.right), 0.0f) << id;
        int blocks = 0;
        while (blocks < 5000 && !rig.tailEndsWithNextBlock())
            ++blocks;
        EXPECT_GT(blocks, 300) << id;
        EXPECT_LT(blocks, 5000) << id;
    }
}

TEST(PlateReverbs, GranularOneIsThePlainOneFedByItsGrains) {
    // With the whole share granular, the network hears only the grains. An impulse on the left alone keeps every
    // mix exact: no grain sounds while the impulse is the input, and the right output has no dry part. The layer's
    // feedback fills its ring, so that a ratio one float away soon reads other samples.
    EffectRig granular(kGranularPlate);
    granular.load({{"PreDelay", 0.0f},
                   {"Mix", 1.0f},
                   {"OctaveMix", 1.0f},
                   {"OctaveFeedback", 1.0f},
                   {"GrainPitch", 10.0f / 48.0f}});
    EXPECT_EQ(granular.text("GrainPitch"), "-14 semis");
    constexpr unsigned kSeed = 12345;
    Nimb::T7M::kvRandom::threadState() = kSeed;
    granular.init();
    const Signal input = impulse(88200, 2.0f);
    const Signal silence(input.size());
    const Signal output = granular.process(input, silence).right;

    const auto feed = [&](float pitchRatio) {
        // 20 ms (0.1111 of 10..100 ms) at 44100 Hz.
        const Nimb::T7M::GrainShifter::Settings grains{
            .grainFrames = 881, .pitchRatio = pitchRatio, .skew = 0.5f, .shape = 0.28f};
        Nimb::T7M::kvRandom::threadState() = kSeed;
        std::array<Nimb::T7M::GrainShifter, 2> layers;
        for (Nimb::T7M::GrainShifter& layer : layers) {
            layer.settings = grains;
            layer.prepare(kRate);
        }
        Signal fed(input.size());
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            fed[frame] = 2.0f * layers[0].process(0.5f * input[frame], 0.5f);
        return fed;
    };
    // 2^(-14/12) = 0.4454493590..., whose nearest float is 0x1.c823ep-2.
    const Signal fed = feed(0x1.c823ep-2f);
    ASSERT_GT(largestDifference(feed(0x1.c823e2p-2f), fed), 0.0f);

    EffectRig plain(kSimplePlate);
    plain.load({{"PreDelay", 0.0f}, {"Mix", 1.0f}});
    EXPECT_EQ(largestDifference(plain.process(fed, silence).right, output), 0.0f);
}

/// The power within 5 % of `hz`, as a share of all the power.
double shareAround(SignalView signal, double hz) {
    double power = 0.0;
    const double binHz = kRate / static_cast<double>(signal.size());
    for (double at = 0.95 * hz; at < 1.05 * hz; at += binHz)
        power += 0.5 * std::pow(responseAt(signal, at, kRate) * 2.0 / static_cast<double>(signal.size()), 2.0);
    return power / std::pow(rms(signal), 2.0);
}

TEST(PlateReverbs, ModulationSpreadsATone) {
    EffectRig rig(kSimplePlate);
    rig.load({{"Mix", 1.0f}, {"ModulationSpeed", 0.5f}, {"ModulationAmount", 1.0f}});
    EXPECT_LT(shareAround(lastFrames(rig.process(sine(88200, 1000.0, kRate)).left, 8820), 1000.0), 0.7);
}

TEST(PlateReverbs, ShiftOnceOrAgainAndAgain) {
    // At 448 Hz the four heads of the octave shifter are whole periods apart, and do not cancel.
    for (const char* id : {kFullPlate, kGranularPlate}) {
        const auto render = [id](float amount, float mode) {
            EffectRig rig(id);
            rig.load({{"Mix", 1.0f}, {"Decay", 1.0f}, {"OctaveMix", amount}, {"OctaveMode", mode}});
            const Signal output = rig.process(sine(132300, 448.0, kRate, 0.1f)).left;
            return Signal(output.end() - 8820, output.end());
        };
        const Signal once = render(1.0f, 0.0f);
        EXPECT_GT(shareAround(once, 896.0), 0.3) << id;
        EXPECT_LT(shareAround(once, 1792.0), 1e-3) << id;
        EXPECT_GT(shareAround(render(0.8f, 1.0f), 1792.0), 3e-3) << id;
    }

    EffectRig rig(kGranularPlate);
    rig.load({{"Mix", 1.0f}, {"OctaveMix", 1.0f}, {"GrainPitch", 19.0f / 48.0f}, {"GrainLength", 1.0f}});
    EXPECT_EQ(rig.text("GrainPitch"), "-5 semis");
    EXPECT_GT(shareAround(lastFrames(rig.process(sine(88200, 880.0, kRate)).left, 8820), 659.26), 0.9);
}

TEST(PlateReverbs, ShortenLinesToASingleFrameAtLowRates) {
    // At 400 Hz the two shortest diffusers hold one frame each. The left output's first taps, two frames into the
    // tank, then hear their first echoes one frame after the direct sound, beside the input filter's own tail.
    constexpr float kLowRate = 400.0f;
    EffectRig rig(kGranularPlate, {.sampleRate = kLowRate});
    rig.load({{"PreDelay", 0.0f},
              {"OctaveMix", 0.0f},
              {"PreLowCut", 0.0f},
              {"PreHighCut", 1.0f},
              {"StereoWidth", 1.0f},
              {"Mix", 1.0f}});
    const Signal left = rig.process(impulse(16)).left;
    constexpr float kDiffusion = 0.76f;
    const float lowCut = Nimb::T7M::onePoleCoefficient(20.0f / kLowRate);
    ASSERT_NE(left[2], 0.0f);
    EXPECT_NEAR(left[3] / left[2], 2.0f * (1.0f - kDiffusion * kDiffusion) / kDiffusion - lowCut, 1e-4f);
}

TEST(PlateReverbs, GrainLayersTakeTheirTurnsFrameByFrame) {
    // Both layers start their grains from one generator, so the block size must not change which layer draws first.
    const auto render = [](int blockFrames) {
        EffectRig rig(kGranularPlate, {.blockFrames = blockFrames});
        rig.load({{"Mix", 1.0f}, {"OctaveMix", 0.8f}, {"OctaveMode", 1.0f}, {"GrainLength", 0.0f}});
        return rig.process(noise(8192, 0.5f, 3)).left;
    };
    const Signal byFrame = render(1);
    EXPECT_GT(rms(byFrame), 1e-3);
    for (const int blockFrames : {64, 512})
        EXPECT_EQ(largestDifference(render(blockFrames), byFrame), 0.0f) << blockFrames;
}

} // namespace
} // namespace Testing
