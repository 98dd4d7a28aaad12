/*
 * Drives the effect through a rig and judges it by where an impulse or a step comes out, at what
 * frequency a tone is heard and how a constant signal is faded. Playback runs slower than the
 * input and falls behind it until a restart brings it back to the newest sound, so at half speed
 * an impulse n frames after a restart is heard 2n frames after it. Successive process calls on one
 * rig continue the same stream.
 */
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;

TEST(HalfSpeed, LowersAToneByItsMode) {
    for (const auto& [mode, hz] : {std::pair{0.0f, 330.0}, {0.5f, 220.0}, {1.0f, 110.0}}) {
        EffectRig rig("@T7HalfSpeed");
        rig.set("Mode", mode);
        const Signal output = rig.process(sine(44100, 440.0, kRate, 0.5f)).left;
        EXPECT_NEAR(toneFrequency(output, kRate), hz, 0.5);
        EXPECT_NEAR(peak(lastFrames(output, 4000)), 0.5f, 0.01f);
    }
}

TEST(HalfSpeed, CatchesUpAtEveryBarLineOfItsGrid) {
    // The grid doubles a tempo below 50.
    for (const auto& [tempo, bar] : {std::pair{120.0, 88200u}, {40.0, 132300u}}) {
        // Four beats of 22050 frames make 88200 at a tempo of 120; at 40 the grid counts at 80, so
        // four beats of 33075 make 132300.
        EffectRig rig("@T7HalfSpeed", {.tempo = tempo});
        // Each pass is exactly one bar long, so an error in the grid's length would add up over
        // the passes.
        for (int count = 0; count < 3; ++count)
            EXPECT_NEAR(peakIndex(rig.process(impulse(bar, 1.0f, 11025)).left), 22050, 2) << tempo;
    }
}

TEST(HalfSpeed, CountsTheFramesToItsBoundaryInSinglePrecisionBeats) {
    // A quarter-note loop whose boundary lies 100.5 frames ahead, to within the rounding of a beat's length.
    constexpr double kTempo = 123.7;
    constexpr double kBeat = 0.9953016439909298;
    EffectRig rig("@T7HalfSpeed", {.blockFrames = 512, .tempo = kTempo});
    rig.load({{"LoopLength", 6.0f / 14.0f}, {"Mix", 1.0f}});
    rig.setSongPosition(kBeat);
    // Until the restart the playback reads what came long before, silence; then the newest input fades in.
    Signal input(512);
    std::fill(input.begin() + 90, input.end(), 1.0f);
    const Signal output = rig.process(input).left;

    // The float is 21390.4609375, a little above the exact quotient, which lifts the product just
    // over 100.5; in double it stays just under and the boundary would come out as 100.
    const auto samplesPerBeat = static_cast<float>(kRate * 60.0 / kTempo);
    const auto boundary = static_cast<std::size_t>((1.0 - kBeat) * samplesPerBeat + 0.5);
    ASSERT_EQ(boundary, 101u);
    const auto firstHeard = std::find_if(output.begin(), output.end(), [](float sample) { return sample != 0.0f; });
    EXPECT_EQ(firstHeard - output.begin(), static_cast<std::ptrdiff_t>(boundary));
}

TEST(HalfSpeed, RestartsWhenTheHostGoesBackToTheStart) {
    EffectRig rig("@T7HalfSpeed");
    rig.processSilence(20000);
    rig.host.songPositionBeats = 0.0;
    // Without a restart here, playback counted from the first frame would bring the impulse at 2 *
    // 21000 - 20000 = 22000.
    rig.effect().hostChanged(4, 0.0);
    EXPECT_NEAR(peakIndex(rig.process(impulse(30000, 1.0f, 1000)).left), 2000, 3);
}

TEST(HalfSpeed, FadesOutOverATimeThatFollowsTheTempo) {
    // At the tempo of 60 set below, 44100 frames are one beat.
    for (const auto& [choice, fadeFrames] : {std::pair{0.0f, 221u}, {0.5f, 44100u}}) {
        EffectRig rig("@T7HalfSpeed");
        rig.load({{"FadeOutTime", choice}});
        rig.setTempo(60.0);
        rig.process(constant(20000, 1.0f));
        rig.set("On", 0.0f);
        // The wet signal has no DC, so the output traces the fade.
        const Signal output = rig.process(constant(fadeFrames + 50, 1.0f)).left;
        EXPECT_NEAR(output[fadeFrames / 2], 0.5f, 0.01f);
        EXPECT_EQ(output.back(), 1.0f);
    }
}

TEST(HalfSpeed, PassesWhatLiesOutsideItsBandLiveUnlessBandIsOn) {
    EffectRig rig("@T7HalfSpeed");
    EXPECT_EQ(rig.text("HPF"), "Off ");
    EXPECT_EQ(rig.text("LPF"), "Off ");
    for (const float band : {0.0f, 1.0f}) {
        rig.load({{"HPF", 0.5f}, {"LPF", 0.6f}, {"Band", band}});
        // The 4410 frames measured hold whole cycles of both tones, 6 and 1200.
        for (const double hz : {60.0, 12000.0}) {
            const Signal output = rig.process(sine(8820, hz, kRate)).left;
            EXPECT_NEAR(amplitudeAt(lastFrames(output, 4410), hz, kRate), band == 0.0f ? 0.5 : 0.0, 0.01) << hz;
        }
    }
}

} // namespace
} // namespace Testing
