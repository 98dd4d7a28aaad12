#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

/// The level at `measuredHz` that a tone leaves once all has settled, against the tone's own.
double toneGain(EffectRig& rig, double hz, double measuredHz, float amplitude = 0.001f) {
    const Signal output = rig.process(sine(44100, hz, kRate, amplitude)).left;
    return amplitudeAt(lastFrames(output, 8820), measuredHz, kRate) / amplitude;
}

double toneGainDb(EffectRig& rig, double hz, float amplitude = 0.001f) {
    return decibels(toneGain(rig, hz, hz, amplitude));
}

TEST(HarmonicEQ, PassesTheSignalInItsFirstFourModes) {
    const Signal input = noise(2000);
    for (const float mode : {0.0f, 0.2f, 0.4f, 0.6f}) {
        EffectRig rig("@T7HarmonicEQ");
        rig.load({{"Mode", mode}, {"Gain", 1.0f}});
        EXPECT_EQ(largestDifference(rig.process(input).right, input), 0.0f);
    }
}

TEST(HarmonicEQ, TunesItsCombAndItsCarrierToThePitch) {
    EffectRig rig("@T7HarmonicEQ");
    for (const double hz : {220.0, 440.0, 880.0}) {
        rig.load({{"Mode", 0.8f}, {"Smoothing", 0.25f}, {"Harmonic", 1.0f / 3.0f}, {"Gain", 1.0f}});
        EXPECT_NEAR(toneGain(rig, hz, hz), 2.0, 0.02) << hz;
        rig.set("Gain", 0.0f);
        EXPECT_LT(toneGain(rig, hz, hz), 0.1) << hz;
    }
    // Against a steady right side, the carrier itself comes out.
    rig.load({{"Mode", 1.0f}, {"Harmonic", 1.0f}, {"Gain", 1.0f}});
    const Signal carrier = rig.process(sine(22050, 440.0, kRate), constant(22050, 1.0f)).right;
    EXPECT_NEAR(toneFrequency(lastFrames(carrier, 8820), kRate), 4.0 * 440.0, 10.0);
}

/// Its window then holds an energy below the smallest normal float, which still gives a usable normalisation.
TEST(HarmonicEQ, TracksTheFaintestToneThatItsCorrelationResolves) {
    constexpr float kFaint = 1.5e-20f;
    EffectRig rig("@T7HarmonicEQ");
    rig.load({{"Mode", 0.8f}, {"Smoothing", 0.0f}, {"Harmonic", 1.0f / 3.0f}, {"Gain", 1.0f}});
    EXPECT_NEAR(toneGain(rig, 300.0, 300.0, kFaint), 2.0, 0.02);
}

TEST(VintageFilter, WalksToEachModeAndHasItsSlope) {
    struct Case {
        float mode;
        double hz, dbPerOctave;
    };
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 0.0f}, {"Fat", 0.0f}, {"Cutoff", 0.4f}});
    for (const Case& test : {Case{0.0f, 2000.0, -24.0}, {0.25f, 2000.0, -18.0}, {0.5f, 2000.0, -12.0}}) {
        rig.set("Mode", test.mode);
        EXPECT_NEAR(toneGainDb(rig, 2.0 * test.hz, 0.1f) - toneGainDb(rig, test.hz, 0.1f), test.dbPerOctave, 1.0);
    }
    rig.set("Cutoff", 0.8f);
    for (const Case& test : {Case{1.0f, 200.0, 12.0}, {0.75f, 200.0, 6.0}}) {
        rig.set("Mode", test.mode);
        EXPECT_NEAR(toneGainDb(rig, 2.0 * test.hz) - toneGainDb(rig, test.hz), test.dbPerOctave, 1.0);
    }
}

TEST(VintageFilter, RingsNearItsCutoffAtFullResonanceAndKeepsItsTailAlive) {
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 1.0f}});
    const Signal output = rig.processSilence(88200).left;
    EXPECT_GT(peak(lastFrames(output, 4410)), 0.01f);
    EXPECT_NEAR(toneFrequency(lastFrames(output, 4410), kRate), 632.0, 30.0);
    for (int block = 0; block < 200; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());
}

TEST(VintageFilter, OpensWithTheInputLevel) {
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 0.0f}, {"Fat", 0.0f}, {"EnvDepth", 0.8f}});
    EXPECT_LT(toneGainDb(rig, 3000.0), -45.0);
    EXPECT_GT(toneGainDb(rig, 3000.0, 0.3f), -6.0);
}

TEST(VintageFilter, LocksItsLfoToTheSong) {
    EffectRig rig("@T7VintageFilter");
    rig.load({{"LfoSync", 1.0f}, {"LfoRate", 0.2f}, {"LfoDepth", 0.5f}, {"Resonance", 0.0f}});
    EXPECT_EQ(rig.text("LfoRate"), "4/4 ");
    EXPECT_EQ(EffectRig("@T7VintageFilter").text("LfoRate"), "1.00 Hz");

    // From the second beat of a bar at 240 BPM, the third bar starts 1.75 s on. The cutoff peaks a beat later.
    rig.setTempo(240.0);
    rig.host.songPositionBeats = 1.0;
    rig.process(sine(77175, 4000.0, kRate, 0.1f));
    EXPECT_NEAR(peakIndex(rig.process(sine(44100, 4000.0, kRate, 0.1f)).left), 11025.0, 500.0);
}

} // namespace

} // namespace Nimb::T7M
