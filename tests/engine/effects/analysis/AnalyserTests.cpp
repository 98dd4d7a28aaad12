/*
 * Feeds known signals to effects that measure the audio and compares the value they publish with
 * one worked out by hand. A rig builds the module from a type name, settings and parameters,
 * processes signals in turn and keeps its state between calls, so later checks in a test depend on
 * earlier audio. Some comparisons are exact to the bit, which fixes the order and precision of the
 * arithmetic as well as its result.
 */
#include "engine/effects/EngineEffects.h"
#include "engine/modules/core/MvnQmodSource.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using namespace Testing;
using Mvn::registerEngineEffects;

constexpr float kRate = 44100.0f;

ModuleRig makeAnalyser(const char* typeId, const ModuleSetup& setup = {}) {
    return ModuleRig(registerEngineEffects, typeId, setup, {.sampleRate = kRate});
}

// Source 0 reads the left channel, 1 the right and 2 both; 3 gives a reading of 0.
std::string selecting(int source) {
    return R"({"sourceSelection": )" + std::to_string(source) + "}";
}

float reading(const ModuleRig& rig) {
    return rig.as<Mvn::MvnQmodSource>().getQmodValue(0);
}

TEST(Analysers, ReadTheSelectedChannelsAndLeaveTheAudio) {
    // For inputs of 0.4 and -0.3 the envelope of both is the mean magnitude, 0.35. The RMS carries
    // a factor of √2: 0.4 reads as 0.56569, and both channels as √(0.16 + 0.09) = 0.5.
    const struct {
        const char* typeId;
        const char* output;
        float bySource[4];
    } cases[] = {
        {"@ENVFL", "Env", {0.4f, 0.3f, 0.35f, 0.0f}},
        {"@RMSEST", "RMS", {0.56569f, 0.42426f, 0.5f, 0.0f}},
        {"@ZCEXT", "ZeroCrossings", {1.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (const auto& each : cases) {
        for (int source = 0; source < 4; ++source) {
            auto rig = makeAnalyser(each.typeId, {.settings = selecting(source)});
            EXPECT_EQ(rig.as<Mvn::MvnQmodSource>().getQmodName(0), each.output);
            // A NaN that entered a running value would stay there, so one goes in first and the
            // later readings must be free of it.
            rig.process(constant(1, std::nanf("")));
            EXPECT_EQ(rig.process(constant(2048, 0.4f), constant(2048, -0.3f)).right, constant(2048, -0.3f));
            EXPECT_NEAR(reading(rig), each.bySource[source], 1e-4f) << each.typeId << " on " << source;
        }
    }
}

TEST(EnvelopeFollower, RisesAndFallsInItsTimesAfterItsGain) {
    auto rig = makeAnalyser("@ENVFL", {.settings = R"({"maxGain": 20})", .parameters = {{"Pre-Gain", 1.0f}}});
    rig.process(constant(1, 0.05f));
    // 20 dB is a factor of 10, which makes 0.5 of 0.05, and one frame rises 62.5 % of the way to
    // it: 0.3125.
    EXPECT_NEAR(reading(rig), 0.3125f, 1e-5f);
    // 441 frames are 10 ms at this rate, in which the level falls to 1/e of where it was.
    rig.processSilence(441);
    EXPECT_NEAR(reading(rig), 0.3125f * std::exp(-1.0f), 1e-3f);
    rig.process(constant(8, 1.0f));
    // The gain lifts the input to 10, but the published value stops at 1.
    EXPECT_EQ(reading(rig), 1.0f);
    EXPECT_EQ(rig.text("Pre-Gain", 0.5f), "10.00 dB");
}

TEST(EnvelopeFollower, TakesAnyPreGainThatStaysFinite) {
    // One frame at attack 0 rises 62.5 % of the way.
    for (const auto& [maxGain, input, expected] :
         {std::tuple{"400", 1e-21f, 0.0625f}, {"-400", 1e19f, 0.0625f}, {"770", 2e-38f, 1.0f}}) {
        auto rig = makeAnalyser(
            "@ENVFL", {.settings = std::string(R"({"maxGain": )") + maxGain + "}", .parameters = {{"Pre-Gain", 1.0f}}});
        // 400 dB makes 0.1 of 1e-21, and 62.5 % of that is 0.0625; -400 dB does the same to 1e19.
        // At 770 dB the result is above 1 and is held there.
        rig.process(constant(1, input));
        EXPECT_NEAR(reading(rig), expected, expected * 1e-3f) << maxGain;
    }
    // The largest range whose gain is finite is taken whole: half of it is 385.318 dB.
    auto rig = makeAnalyser("@ENVFL", {.settings = R"({"maxGain": 770.636719})", .parameters = {{"Pre-Gain", 0.5f}}});
    rig.process(constant(1, 1e-20f));
    // 385.318 dB is a factor of about 1.845e19, so the input becomes 0.18447 and one frame reaches
    // 62.5 % of it.
    EXPECT_NEAR(reading(rig), 0.1152917f, 1e-6f);
}

TEST(EnvelopeFollower, AddsAndTakesOffItsFloorExactly) {
    // The level rests on the float nearest 1e-25, which reads as what lies above 1e-25 itself.
    auto rig = makeAnalyser("@ENVFL");
    rig.processSilence(64);
    EXPECT_NEAR(reading(rig), 1.954148e-33f, 1e-39f);
    // The floor goes on before the magnitude: a negative input as small as it cancels it, and the level falls.
    rig.process(constant(64, -1e-25f));
    EXPECT_EQ(reading(rig), 0.0f);
}

TEST(RmsEstimation, ReadsASineAsItsAmplitude) {
    auto rig = makeAnalyser("@RMSEST", {.parameters = {{"Window", 1.0f}}});
    rig.process(sine(4096, 440.0, kRate, 0.5f));
    // A sine of amplitude 0.5 has a mean square of 0.125; doubled and rooted, that gives 0.5
    // again.
    EXPECT_NEAR(reading(rig), 0.5f, 0.006f);
}

TEST(RmsEstimation, AddsItsFloorToThePowerOfBothChannelsExactly) {
    // Near the floor the sum of 2 x 9e-30 and 1e-25 rounds differently in single and in double precision.
    constexpr float kLevel = 3e-15f;
    constexpr float kPower = kLevel * kLevel + kLevel * kLevel;
    const float exact = static_cast<float>(static_cast<double>(kPower) + 1e-25);
    // Guards the test itself: if both precisions gave the same float, the final comparison could
    // not tell them apart.
    ASSERT_NE(exact, kPower + 1e-25f);
    // One millisecond, 44 frames, as the fourth-order series of exp(-1 / 44).
    const float e = -1.0f / 44.0f;
    const float pole = (((e + 4.0f) * e + 12.0f) * (e * 0.041666668f) + 1.0f) * e + 1.0f;
    // The mean starts at the floor and not at 0. The loop repeats the smoothing frame by frame, in
    // the same order of operations, because the result is compared without tolerance.
    float mean = 1e-25f;
    for (int frame = 0; frame < 2048; ++frame)
        mean = (mean - exact) * pole + exact;

    auto rig = makeAnalyser("@RMSEST", {.settings = selecting(2)});
    rig.process(constant(2048, kLevel), constant(2048, kLevel));
    EXPECT_EQ(reading(rig), std::sqrt(mean));
}

TEST(PitchDetection, PublishesOnceForEachBlockAndHoldsThroughSilence) {
    const Signal low = sine(4096, 440.0, kRate, 0.5f);
    auto rig = makeAnalyser("@XTRHPS", {.settings = R"({"latency": 5000})", .parameters = {{"Dry/Wet", 0.25f}}});
    // One frame short of the 4096 that make a block, nothing has been published yet.
    rig.process(SignalView(low).first(4095), Signal(4095));
    EXPECT_EQ(reading(rig), 0.0f);
    // Only the dry share, 0.75 of the input, is heard at this frame. The value published with it
    // is 440 Hz as MIDI note 69, scaled by 127.
    EXPECT_FLOAT_EQ(rig.process(lastFrames(low, 1)).left[0], 0.75f * low.back());
    EXPECT_NEAR(reading(rig), 69.0f / 127.0f, 2e-4f);
    rig.processSilence(4096);
    EXPECT_NEAR(reading(rig), 69.0f / 127.0f, 2e-4f);

    rig.applySettings(selecting(1));
    // The right channel is an octave higher, so the note rises by 12 to 81 once that channel is
    // selected.
    rig.process(low, sine(4096, 880.0, kRate));
    EXPECT_NEAR(reading(rig), 81.0f / 127.0f, 2e-4f);
}

TEST(PitchDetection, HearsASingleChannelAtItsOwnLevel) {
    // The tracker takes a swing within 1e-6 of silence for none; the sum of both channels may reach beyond it.
    const Signal faint = sine(4096, 440.0, kRate, 8e-7f);
    for (const int source : {0, 1, 2}) {
        auto rig = makeAnalyser("@XTRHPS", {.settings = selecting(source)});
        rig.process(faint, faint);
        // One channel swings by 8e-7 and stays under the threshold, whereas the sum swings by
        // 1.6e-6 and is heard as note 69.
        EXPECT_NEAR(reading(rig), source == 2 ? 69.0f / 127.0f : 0.0f, 2e-4f) << source;
    }
}

TEST(PitchDetection, LeavesTheAudioOfAChainAlone) {
    const auto throughChain = [](const std::string& between) {
        const std::string state =
            R"({"fxs": [{"path": "@DriveShaper", "uid": "a"}, )" + between + R"({"path": "@Pan", "uid": "b"}]})";
        return makeAnalyser("@ParallelChain", {.parameters = {{"Mode", 1.0f}}, .state = state}).process(noise(5000));
    };
    // The outputs must match sample for sample with and without the detector, which depends on
    // noise(5000) giving the same signal in both runs.
    EXPECT_EQ(throughChain(R"({"path": "@XTRHPS", "uid": "pitch"}, )").left, throughChain("").left);
}

} // namespace
