#include "effects-library/pitch/spectral/PitchShift.h"
#include "effects-library/pitch/spectral/Spectral.h"
#include "effects-library/pitch/spectral/SpectralOverlapFFT.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 44100;

/// The gain for a steady tone that is too quiet for the level ceiling.
double toneGain(EffectRig& rig, double hz) {
    const Signal input = sine(kSecond / 2, hz, kSecond, 0.01f);
    return rms(lastFrames(rig.process(input).left, 8192)) / rms(input);
}

TEST(PitchShift, MovesTheLeftInputByItsShift) {
    for (const float shift : {0.0f, 0.5f, 1.0f}) {
        EffectRig rig("@T7PitchShift");
        rig.load({{"Shift", shift}});
        const StereoSignal output = rig.process(sine(kSecond, 880.0, kSecond, 0.5f), noise(kSecond));
        EXPECT_NEAR(toneFrequency(lastFrames(output.left, 16384), kSecond), 440.0 * std::exp2(2.0 * shift), 3.0);
        EXPECT_GE(onset(output.left), 512u);
        EXPECT_EQ(output.left, output.right);
    }
}

TEST(PitchShift, TakesItsRatioAsAnExponentialOfTheOctaves) {
    // At these settings 2 to the semitones over 12 rounds a bit away from e to the octaves times ln 2, and that bit
    // moves a partial of the noise to another bin in a later frame.
    for (const auto& [shift, frame, expected] :
         {std::tuple{0.59f, 1222, 0x1.376794p-6f}, {0.235f, 3806, -0x1.36fdap-1f}}) {
        EffectRig rig("@T7PitchShift");
        rig.load({{"Shift", shift}});
        // Within what the system's own exponential and trigonometry may round differently; the other form of the
        // ratio lands some 5 % away.
        EXPECT_NEAR(rig.process(noise(8192, 0.5f)).left[static_cast<std::size_t>(frame)], expected,
                    1e-4f * std::abs(expected))
            << shift;
    }
}

TEST(PitchShift, TakesMagnitudesFromTheirSquaresAndWrapsPhasesATurnAtATime) {
    // Each magnitude is the root of the sum of its squares, the analysis lead is wrapped a turn at a time in double
    // precision and the synthesis phase in single precision. A magnitude taken from the complex absolute value or a
    // phase wrapped by rounding to the nearest turn lands up to 3e-3 away on this noise.
    for (const auto& [shift, frame, expected] : {std::tuple{0.5f, 600, -0x1.b1663cp-16f},
                                                 {0.5f, 3000, 0x1.35477cp-2f},
                                                 {0.8f, 3000, 0x1.338248p-1f},
                                                 {0.8f, 7000, -0x1.52f59ep-3f},
                                                 {0.235f, 600, 0x1.73d444p-13f},
                                                 {0.235f, 7000, 0x1.4a4616p-4f}}) {
        EffectRig rig("@T7PitchShift");
        rig.load({{"Shift", shift}});
        // Within what the system's own trigonometry and square root may round differently from one platform to
        // another, some hundredth of the distance to the other forms.
        EXPECT_NEAR(rig.process(noise(8192, 0.5f)).left[static_cast<std::size_t>(frame)], expected,
                    1e-4f * std::abs(expected))
            << shift << " " << frame;
    }
}

TEST(OverlapFFT, TakesItsWindowFromTheCosineInDoublePrecision) {
    const float scale = 0.7071f / std::sqrt(2048.0f);
    // Near the ends of the frame the raised cosine is far smaller than a float's rounding of the cosine.
    EXPECT_EQ(overlapWindow(0, 2048), 0.0f);
    EXPECT_EQ(overlapWindow(1, 2048), 7.35335206e-08f);
    EXPECT_EQ(overlapWindow(2, 2048), 2.941334e-07f);
    EXPECT_EQ(overlapWindow(2047, 2048), 7.35335206e-08f);
    EXPECT_EQ(overlapWindow(1024, 2048), 2.0f * scale);
}

TEST(PitchShift, MeasuresAPartialFromItsPhaseLeadInDoublePrecision) {
    struct Case {
        float phase;
        float previousPhase;
        std::size_t bin;
        float frequency;
    };
    // The lead of each over its bin's own advance, wrapped and scaled in double, rounds to a float apart from the
    // single-precision result. In the last the two phases lie so far apart that even their difference rounds in float.
    for (const Case& c :
         {Case{-0.000738382339f, 0.174451113f, 1, -0.111529052f}, Case{-1.64765728f, -1.36881137f, 37, 35.8224831f},
          Case{1.31611919f, 2.95321226f, 700, 698.957825f}, Case{-2.2456758f, 2.58862162f, 2, 0.922390699f}})
        EXPECT_EQ(partialFrequency(c.phase, c.previousPhase, c.bin), c.frequency) << c.bin;
}

TEST(Spectral, WetLagsByAFrameAndDryByOneSampleLess) {
    EffectRig rig("@T7Spectral");
    EXPECT_EQ(rig.query<int>(fourCharCode("ltcy")), 2048);
    EXPECT_EQ(peakIndex(rig.process(impulse(5000, 0.1f)).left), 2048u);
    // Three overlapping squared windows add up to 2.25, and the wet path is halved.
    EXPECT_NEAR(toneGain(rig, 1000.0), 1.125, 0.01);
    rig.load({{"Mix", 0.0f}});
    EXPECT_EQ(rig.process(impulse(5000)).right, impulse(5000, 1.0f, 2047));
}

TEST(Spectral, TakesItsWetGainFromTheSquareOfTheKnobsDistanceFromItsCentreOrFromItsOwnSquare) {
    // At the centre the wet gain is exactly 1, and the wet signal alone comes out at half of it.
    const Signal input = noise(6000, 0.5f);
    const auto wetAt = [&](float gain) {
        EffectRig rig("@T7Spectral");
        rig.load({{"Mix", 1.0f}, {"Gain", gain}});
        return rig.process(input).left;
    };
    const Signal centre = wetAt(0.5f);
    for (const float x : {0.83f, 0.71f, 0.37f, 0.13f}) {
        const float gain = x >= 0.5f ? 60.0f * ((x - 0.5f) * (x - 0.5f)) + 1.0f : 3.9375f * (x * x) + 0.0625f;
        const Signal output = wetAt(x);
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], gain * 0.5f * 1.0f * (2.0f * centre[frame])) << x << " " << frame;
    }
}

TEST(Spectral, MutesByBandByLevelAndByChance) {
    struct Case {
        float minFreq, maxFreq, minLevel, dissolve;
        bool passes;
    };
    for (const Case& row : {Case{0.4f, 0.7f, 0, 0, true}, Case{0.7f, 0.4f, 0, 0, false}, Case{0.7f, 1, 0, 0, false},
                            Case{0, 1, 1, 0, false}, Case{0, 1, 0, 1, false}}) {
        EffectRig rig("@T7Spectral");
        rig.load(
            {{"MinFreq", row.minFreq}, {"MaxFreq", row.maxFreq}, {"MinLev", row.minLevel}, {"Dissolve", row.dissolve}});
        EXPECT_NEAR(toneGain(rig, 1000.0), row.passes ? 1.125 : 0.0, 0.1);
    }
}

TEST(Spectral, HarmonizeKeepsTheHarmonicsOfThePlayedNote) {
    EffectRig rig("@T7Spectral");
    rig.load({{"HarmOn", 1.0f}, {"Harm", 0.6f}});
    EXPECT_GT(toneGain(rig, 1320.0), 0.9);
    const std::uint8_t noteOn[] = {0x93, 69, 100};
    EXPECT_TRUE(rig.effect().handleMidiMessage(noteOn));
    EXPECT_LT(toneGain(rig, 1320.0), 0.01);
    EXPECT_GT(toneGain(rig, 1760.0), 0.9);
}

TEST(Spectral, TakesTheRootFromTheNoteInDoublePrecision) {
    EXPECT_EQ(Spectral::rootOfNote(69), 880.0f);
    EXPECT_EQ(Spectral::rootOfNote(57), 440.0f);
    // Single precision would put these a step away.
    EXPECT_EQ(Spectral::rootOfNote(0), 16.3515987f);
    EXPECT_EQ(Spectral::rootOfNote(1), 17.3239136f);
}

TEST(Spectral, HarmonizesUnderTheCubeOfWhatItsControlLeavesAndOpensOverItsLowestTenth) {
    // 1e4 (1 - x)^3, and below a tenth 1e6 (10 (0.1 - x))^2 on top, each power taken before its factor. The other
    // groupings of the same terms round these a step or two away.
    for (const auto& [value, threshold] : {std::pair{0.0f, 1010000.0f},
                                           {0.01f, 819703.062f},
                                           {0.09f, 17535.7051f},
                                           {0.1f, 7289.99902f},
                                           {0.35f, 2746.24976f},
                                           {0.55f, 911.249878f},
                                           {0.83f, 49.1300125f},
                                           {1.0f, 0.0f}})
        EXPECT_EQ(Spectral::harmonizeThresholdFor(value), threshold) << value;
}

/// Each place on its own, as the harmonics add up from the second.
float distanceOf(float root, float place) {
    float distance = HarmonicWalk::kFarAway;
    for (float harmonic = root; place > harmonic;) {
        harmonic += root;
        distance = std::min(distance, std::abs(harmonic - place));
    }
    return distance;
}

TEST(Spectral, MeasuresTheDistanceToHarmonicsThatAddUpFromTheRoot) {
    for (const float root : {0.17f, 1.52f, 40.87f, 300.1f, 2046.0f}) {
        HarmonicWalk walk(root);
        for (int place = 0; place < 2048; place += 2)
            ASSERT_EQ(walk.distanceTo(static_cast<float>(place)), distanceOf(root, static_cast<float>(place)))
                << root << " " << place;
    }
    // A running sum of a small root drifts from its multiples.
    EXPECT_GT(HarmonicWalk(0.17f).distanceTo(2046.0f), 0.001f);
}

TEST(Spectral, WalksABoundedNumberOfHarmonicsWhateverTheRoot) {
    // A root that is not above 0 has no harmonics.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInfinity = std::numeric_limits<float>::infinity();
    for (const float root : {0.0f, -1.0f, kNaN, kInfinity}) {
        HarmonicWalk walk(root);
        for (int place = 0; place < 2048; place += 2)
            ASSERT_EQ(walk.distanceTo(static_cast<float>(place)), HarmonicWalk::kFarAway) << root << " " << place;
    }
    // One too small to add up stops short of the frame's top, and the lowest note's root at 1536 kHz crosses it.
    HarmonicWalk tiny(1e-30f);
    for (int place = 0; place < 2046; place += 2)
        tiny.distanceTo(static_cast<float>(place));
    EXPECT_LT(tiny.distanceTo(2046.0f), HarmonicWalk::kFarAway);
    const float lowestRoot = Spectral::rootOfNote(0) * 4096.0f * (1.0f / 1536000.0f);
    EXPECT_EQ(HarmonicWalk(lowestRoot).distanceTo(2046.0f), distanceOf(lowestRoot, 2046.0f));
}

TEST(Spectral, SyncedDissolveFollowsTheSongOnTheLeftAndRunsOnByItselfOnTheRight) {
    EffectRig rig("@T7Spectral");
    rig.load({{"Sync", 1.0f}, {"Rate", 0.3f}, {"Dissolve", 1.0f}});
    EXPECT_EQ(rig.type("Rate").getValueText(0.3f), "1/4");
    rig.setTempo(60.0);
    rig.host.songPositionBeats = 0.5;
    const StereoSignal output = rig.process(noise(kSecond * 6 / 5, 0.05f));
    // The left redraws on the beat, half a second in; the right a beat after its own start, whatever the song.
    EXPECT_GT(rms(SignalView(output.left).subspan(16000, 4000)), 0.02);
    EXPECT_LT(rms(SignalView(output.left).subspan(26000, 4000)), 0.005);
    EXPECT_GT(rms(SignalView(output.right).subspan(26000, 4000)), 0.02);
    EXPECT_LT(rms(SignalView(output.right).subspan(48000, 4000)), 0.005);
}

TEST(Spectral, SyncedDissolveTakesTheSongPositionAndItsCycleInSinglePrecision) {
    constexpr auto third = static_cast<float>(1.0 / 3.0);
    // The single-precision third is a little long, so 100 beats fall just short of its 300th cycle.
    EXPECT_NEAR(cyclePhaseAt(100.0, third), 0.99999f, 1e-5f);
    // Positions that round to one float share a phase.
    for (const double beats : {1000.31249, 1000.3125, 1000.31251})
        EXPECT_EQ(cyclePhaseAt(beats, 0.25f), 0.25f) << beats;
    EXPECT_FLOAT_EQ(cyclePhaseAt(2.5, 1.0f), 0.5f);
}

TEST(Spectral, StartsOverWithNothingDissolved) {
    EffectRig rig("@T7Spectral");
    rig.load({{"Dissolve", 1.0f}});
    EXPECT_LT(toneGain(rig, 1000.0), 0.1);
    rig.load({{"Rate", 1.0f}});
    EXPECT_NEAR(toneGain(rig, 1000.0), 1.125, 0.01);
}

TEST(Spectral, DelinkSeparatesTheChannelsAboveItsLimit) {
    EffectRig rig("@T7Spectral");
    rig.load({{"Stereo", 1.0f}, {"StereoLP", 0.6f}});
    const auto difference = [&](double hz) {
        const StereoSignal output = rig.process(sine(20000, hz, kSecond, 0.01f));
        return largestDifference(lastFrames(output.left, 8192), lastFrames(output.right, 8192));
    };
    EXPECT_LT(difference(300.0), 1e-5f);
    EXPECT_GT(difference(5000.0), 1e-3f);
}

} // namespace
} // namespace Testing
