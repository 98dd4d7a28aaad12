#include "effects-library/pitch/shifters/DoublerVoice.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;

TEST(VocalDoubler, PutsTheLeadLeftAndASingleDoubleRight) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 0.0f}, {"Spread", 1.0f}, {"Pitch", 0.0f}, {"Delay", 0.0f}});
    const Signal input = noise(8000, 0.5f);
    const StereoSignal output = rig.process(input);
    EXPECT_LT(largestDifference(lastFrames(output.left, 7780), lastFrames(input, 7780)), 1e-4f);
    for (std::size_t frame = 220; frame < input.size(); ++frame)
        ASSERT_NEAR(output.right[frame], 1.5f * (0.75f * input[frame] + 0.25f * input[frame - 1]), 1e-4f);
    EXPECT_EQ(rig.text("Pitch"), "+/- 0% ");
}

TEST(VocalDoubler, ReadsARisingVoiceFromItsDriftInItsFirstFrame) {
    // The tap starts at the newest sample and has drifted a fraction of a frame beyond it when it is first read, so
    // the read weighs the newest sample at 0.75 plus 0.75 times the drift. From position 0 it would be 0.75 alone.
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 0.0f}, {"LeadVol", 0.0f}, {"Pitch", 1.0f}});
    const StereoSignal output = rig.process(constant(4, 0.5f));
    EXPECT_EQ(output.right[0], 0x1.84b114p-1f);
    EXPECT_EQ(output.left[0], 0x1.6a3d0cp-1f);
}

TEST(VocalDoubler, DetunesACoupleInOppositeDirectionsAtAnyBlockSize) {
    for (const int blockFrames : {128, 8192}) {
        EffectRig rig("@T7VocalDoubler", {.blockFrames = blockFrames});
        rig.load({{"VoiceNum", 0.25f}, {"Pitch", 0.4f}, {"PitchSpeed", 1.0f}, {"Delay", 0.1f}, {"LeadVol", 0.0f}});
        const StereoSignal output = rig.process(sine(176400, 220.0, kRate, 0.5f));
        // Each wanders between no detuning and a semitone, which is 13 Hz.
        EXPECT_NEAR(toneFrequency(output.right, kRate), 226.5, 5.5);
        EXPECT_NEAR(toneFrequency(output.left, kRate), 213.5, 5.5);
        EXPECT_LT(peak(output.right), 1.0f);
    }
}

TEST(VocalDoubler, FadesAVoiceInByItsPanGainTimesItsLevelAndThenTheSample) {
    // Two undetuned voices on one history: one at full level with unit gains reads the samples themselves, the other
    // starts again from silence with other gains and fades in over a grain.
    Nimb::T7M::DoublerSource source;
    source.prepare(static_cast<float>(kRate));
    Nimb::T7M::DoublerVoice reading;
    Nimb::T7M::DoublerVoice fading;
    reading.reset(source, true);
    fading.reset(source, true);
    fading.restart();
    fading.pan.target = fading.pan.current = Fendrel::Dsp::Stereo(0.3f, 0.7f);
    const Signal input = noise(4096, 0.5f);
    float level = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        if (frame % 128 == 0) {
            reading.beginBlock(source, 128);
            fading.beginBlock(source, 128);
        }
        source.push(input[frame]);
        const float sample = reading.next(source).left();
        const Fendrel::Dsp::Stereo faded = fading.next(source);
        level = std::min(level + 1.0f / source.grainLength, 1.0f);
        ASSERT_EQ(faded.left(), 0.3f * level * sample) << frame;
        ASSERT_EQ(faded.right(), 0.7f * level * sample) << frame;
    }
    EXPECT_EQ(level, 1.0f);
}

TEST(VocalDoubler, FallsBehindWithTheTimingVariation) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"Pitch", 0.0f}, {"Delay", 0.5f}, {"LeadVol", 0.0f}});
    rig.process(sine(88200, 220.0, kRate));
    const Signal tail = rig.processSilence(22050).left;
    EXPECT_GT(peak(SignalView(tail).subspan(1000)), 0.1f);
    EXPECT_EQ(peak(lastFrames(tail, 11025)), 0.0f);
}

TEST(VocalDoubler, EndsWithTheLastVoiceCountHoweverFastItChanges) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 1.0f}, {"Spread", 0.0f}, {"LeadVol", 0.0f}});
    // With a constant input the output is the number of voices times their level.
    const auto levelAfter = [&](std::size_t frames) { return rig.process(constant(frames, 1.0f)).left.back(); };
    EXPECT_NEAR(levelAfter(20000), 8 * 0.5f, 1e-3f);
    rig.set("VoiceNum", 0.25f);
    EXPECT_NEAR(levelAfter(1279), 2 * 0.9f + 6 * 0.25f, 0.01f);
    rig.set("VoiceNum", 1.0f);
    EXPECT_NEAR(levelAfter(3000), 8 * 0.5f, 1e-3f);
    rig.set("VoiceNum", 0.25f);
    EXPECT_NEAR(levelAfter(3000), 2 * 0.9f, 1e-3f);
    rig.set("VoiceNum", 0.75f);
    EXPECT_NEAR(levelAfter(3000), 6 * 0.6f, 1e-3f);
}

} // namespace
} // namespace Testing
