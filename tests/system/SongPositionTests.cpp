// Library effects that follow the song, as the engine runs them.
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace Testing;

// The input is a constant 1, so the output is the gain itself. At 44100 Hz a beat of 22050 frames
// lasts half a second, which is 120 beats a minute.
TEST(SongPosition, KeepsThePumperOnTheBeatAtAnyHostBlockSize) {
    constexpr int kBeatFrames = 22050;
    for (const int blockFrames : {1, 128, 8192}) {
        ModuleRig rig(Mvn::registerModuleTypes, "@T7Pumper", {}, {.sampleRate = 44100.0f, .blockFrames = blockFrames});
        const Signal gain = rig.process(constant(100000, 1.0f)).left;
        for (int beat = 1; beat <= 4; ++beat) {
            const auto onBeat = gain.begin() + beat * kBeatFrames;
            // The search starts 1000 frames ahead of the beat, so a dip that comes early is caught
            // as well as a late one. If the gain never drops, the result is the end of the signal,
            // at least 11800 frames off, and the check below fails.
            const auto firstLowered =
                std::find_if(onBeat - 1000, gain.end(), [](float value) { return value < 0.999f; });
            EXPECT_NEAR(firstLowered - onBeat, 1, 1) << blockFrames;
            EXPECT_NEAR(onBeat[400], 0.05f, 0.002f) << blockFrames;
        }
    }
}

TEST(SongPosition, GivesTheSyncedTremoloItsPeriodAtAnyHostBlockSize) {
    for (const int blockFrames : {1, 100, 8192}) {
        ModuleRig rig(Mvn::registerModuleTypes, "@T7VintageTremolo",
                      {.parameters = {{"Sync", 1.0f}, {"Rate", 9.0f / 15.0f}}}, {.blockFrames = blockFrames});
        // The first 24000 frames are left out, and the next 24000 must match the 24000 after them,
        // which holds only if the tremolo's period divides 24000. A flat gain would match too, so
        // the two checks of single frames also ask for a loud and a quiet part.
        const Signal gain = rig.process(constant(72000, 1.0f)).left;
        const SignalView cycle = SignalView(gain).subspan(24000, 24000);
        EXPECT_LT(largestDifference(cycle, lastFrames(gain, 24000)), 0.005f) << blockFrames;
        EXPECT_GT(cycle[13000], 0.99f) << blockFrames;
        EXPECT_LT(cycle[23000], 0.25f) << blockFrames;
    }
}

TEST(SongPosition, StartsTheDJDelaysFillOnTheGrid) {
    ModuleRig rig(Mvn::registerModuleTypes, "@T7DJDelay",
                  {.parameters = {{"Mode", 4.0f / 16.0f}, {"Depth", 0.5f}, {"Param1", 0.0f}, {"Param2", 0.0f}}});
    // The effect goes on at frame 37000, which is off the grid: the half beat of 12000 frames
    // began at 36000. The click then falls at 37000 + 4000 = 41000, and the output kept below
    // starts at frame 48000, on a grid line.
    rig.processSilence(37000);
    rig.set("On", 1.0f);
    // The half beat up to frame 48000 is captured. A click 5000 frames into it marks each hit and each loop.
    rig.process(impulse(11000, 1.0f, 4000));
    const Signal output = rig.processSilence(240000).left;
    // Takes the peak of three frames around start + 5000, so a click may be one frame early or
    // late.
    const auto clickAfter = [&](std::size_t start) { return peak(SignalView(output).subspan(start + 4999, 3)); };
    for (const std::size_t hit : {0, 12000, 18000})
        EXPECT_NEAR(clickAfter(hit), 1.0f, 0.04f) << hit;
    // Each loop is 0.6 times as loud as the one before. Dividing by the expected level makes the
    // tolerance one percent of it, even for the fourteenth, at about 0.0008.
    for (std::size_t cycle = 1; cycle <= 14; ++cycle)
        EXPECT_NEAR(clickAfter(12000 + cycle * 12000) / std::pow(0.6, cycle), 1.0, 0.01) << cycle;
    // A fifteenth loop would start at 192000, just where these last 48000 frames begin, so the
    // fill must have ended by itself.
    EXPECT_EQ(peak(lastFrames(output, 48000)), 0.0f);
}

TEST(DJDelayModule, RestoresEngagedFromASavedState) {
    const ModuleRig saved(Mvn::registerModuleTypes, "@T7DJDelay",
                          {.parameters = {{"Mode", 5.0f / 16.0f}, {"On", 1.0f}, {"Depth", 0.9f}}});
    ModuleRig rig(Mvn::registerModuleTypes, "@T7DJDelay");
    // The module runs once with its own settings first, so the state has to switch on an effect
    // that is already running.
    rig.tick();
    rig->setState(saved.state());
    rig.process(sine(48000, 1000.0, 48000.0));
    EXPECT_EQ(rig.get("On"), 1.0f);
    EXPECT_GT(peak(lastFrames(rig.processSilence(192000).left, 24000)), 0.1f);
}

TEST(SongPosition, RestartsTheHalfSpeedPlaybackAtEveryBarLine) {
    constexpr std::size_t kBarFrames = 88200;
    for (const int blockFrames : {1, 128, 8192}) {
        ModuleRig rig(Mvn::registerModuleTypes, "@T7HalfSpeed", {},
                      {.sampleRate = 44100.0f, .blockFrames = blockFrames});
        // Half speed doubles the distance from the bar line: a click at 11025 is heard at 22050.
        // Without a restart, the second and third bars would play on from the middle of older
        // sound and the peak would move.
        for (int bar = 0; bar < 3; ++bar)
            EXPECT_NEAR(peakIndex(rig.process(impulse(kBarFrames, 1.0f, 11025)).left), 22050, 2) << blockFrames;
        EXPECT_NEAR(toneFrequency(rig.process(sine(44100, 440.0, 44100.0, 0.5f)).left, 44100.0), 220.0, 0.5);
    }
}

TEST(RestoredVocalDoubler, PlaysOnlyItsStoredVoicesFromTheStart) {
    const ModuleSetup preset{
        .parameters = {{"Voices", 0.0f}, {"Stereo Spread", 1.0f}, {"Pitch Vari", 0.0f}, {"Timing Vari", 0.0f}}};
    ModuleRig rig(Mvn::registerModuleTypes, "@T7VocalDoubler", preset, {.sampleRate = 44100.0f, .blockFrames = 128});
    const Signal input = noise(4000, 0.5f);
    const StereoSignal output = rig.process(input);
    // Starts after about 5 ms. The right channel is the input a quarter of a frame late,
    // interpolated between two frames, and 1.5 times as loud; one more voice would break the match
    // with the noise.
    for (std::size_t frame = 220; frame < input.size(); ++frame) {
        ASSERT_NEAR(output.left[frame], input[frame], 1e-4f) << frame;
        ASSERT_NEAR(output.right[frame], 1.5f * (0.75f * input[frame] + 0.25f * input[frame - 1]), 1e-4f) << frame;
    }
}

} // namespace
