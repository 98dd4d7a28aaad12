#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;

/// At 120 BPM, with "IntervalLength" at 1 and "NumSteps" at `kFourSteps`.
constexpr std::size_t kInterval = 22050;
constexpr double kStep = kInterval / 4.0;
constexpr float kFourSteps = 2.0f / 18.0f;

/// The middle of a step, clear of its fades.
SignalView stepOf(const Signal& signal, int step) {
    return SignalView(signal).subspan(static_cast<std::size_t>(step * kStep) + 500, 4000);
}

TEST(Stutter, RepeatsTheFirstStepOfEachIntervalFromTheVeryFirst) {
    EffectRig rig("@T7Stutter");
    rig.load({{"Sync", 0.0f}, {"IntervalLength", 1.0f}, {"NumSteps", 0.0f}});
    EXPECT_EQ(rig.text("IntervalLength"), "1000 ms");
    for (const unsigned seed : {1u, 2u}) {
        const Signal output = rig.process(noise(44100, 0.5f, seed)).left;
        const SignalView first = SignalView(output).subspan(2000, 20000);
        EXPECT_GT(rms(first), 0.2);
        EXPECT_LT(largestDifference(first, SignalView(output).subspan(24050, 20000)), 1e-4f);
    }
    EXPECT_EQ(EffectRig("@T7Stutter").text("IntervalLength"), "1/16 ");
}

TEST(Stutter, SweepsThePitchAndChangesSidesAtEachStep) {
    EffectRig rig("@T7Stutter");
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", kFourSteps}, {"Sweep", 1.0f}, {"Width", 1.0f}});
    const StereoSignal output = rig.process(sine(kInterval, 1000.0, kRate, 0.5f));
    for (int step = 0; step < 4; ++step) {
        const SignalView near = stepOf(step % 2 == 0 ? output.left : output.right, step);
        const SignalView far = stepOf(step % 2 == 0 ? output.right : output.left, step);
        EXPECT_NEAR(toneFrequency(near, kRate), 1000.0 + 334.84 * step, 1.0);
        EXPECT_NEAR(peak(near), 0.75f, 0.03f);
        EXPECT_LT(peak(far), 0.005f);
    }
}

TEST(Stutter, GatesEachStep) {
    EffectRig rig("@T7Stutter");
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", kFourSteps}, {"Length", 0.5f}});
    const Signal output = rig.process(sine(kInterval, 1000.0, kRate)).left;
    EXPECT_GT(peak(stepOf(output, 2).subspan(2000, 200)), 0.95f);
    EXPECT_LT(peak(lastFrames(stepOf(output, 2), 1000)), 0.005f);
}

TEST(Stutter, FreezesTheLastIntervalAndLetsItDecay) {
    EffectRig rig("@T7Stutter");
    const float oneSecond = rig.type("Decay").fromText("1", 0.0f);
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", kFourSteps}, {"Decay", oneSecond}, {"FreezeVol", 1.0f}});
    rig.process(sine(kInterval, 2000.0, kRate, 0.25f));
    rig.set("Freeze", 1.0f);
    const Signal output = rig.processSilence(kInterval).left;
    for (int step = 0; step < 4; ++step)
        EXPECT_NEAR(decibels(peak(stepOf(output, step)) / 0.25), 6.0 - 5.0 * step, 0.3);
}

TEST(Stutter, TakesTheFreezeLevelFromTheSinglePrecisionPowerOfTen) {
    // Two neighbouring settings, -10.704 dB and a hair above, whose powers of ten round to the same gain.
    const auto frozen = [](float volume) {
        EffectRig rig("@T7Stutter");
        rig.load({{"IntervalLength", 1.0f}, {"NumSteps", kFourSteps}, {"FreezeVol", volume}});
        rig.process(noise(kInterval, 0.5f));
        rig.set("Freeze", 1.0f);
        return rig.processSilence(kInterval).left;
    };
    const float volume = 0.072f;
    const Signal output = frozen(volume);
    EXPECT_GT(rms(stepOf(output, 1)), 0.05);
    EXPECT_EQ(largestDifference(output, frozen(std::nextafter(volume, 1.0f))), 0.0f);
}

TEST(Stutter, KeepsAnEndlessFrozenSweepInBounds) {
    EffectRig rig("@T7Stutter");
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", 1.0f}, {"Decay", 1.0f}, {"Sweep", 1.0f}});
    rig.process(noise(kInterval, 0.1f));
    rig.set("Freeze", 1.0f);
    // The widest reads come in the first frozen interval (a peak of 1.63); later ones overtake the recording sooner.
    EXPECT_LT(peak(rig.processSilence(kInterval).left), 1.7f);
    EXPECT_LT(peak(rig.processSilence(9 * kInterval).left), 1.3f);
}

TEST(Stutter, PlaysBackToTheLastBit) {
    // A free interval reckoned in single precision, a sweep down by five twelfths of the square of its setting, a
    // halved synced beat that starts off the grid, a short synced interval whose beats and samples per beat multiply
    // in single precision, and a mix whose wet share takes half the square of the setting. In each, the step coming
    // in scales its gains up to its crossfade share before its freeze gain, and the one going out scales what it
    // reads by each of its gains in turn; the last row freezes halfway, so that its freeze gain is not 1. Other orders
    // of these terms land up to 4e-3 away.
    struct Setting {
        const char* id;
        float value;
    };
    struct Case {
        double tempo;
        double songPosition;
        std::vector<Setting> settings;
        std::size_t frame;
        float left;
        float right;
        std::vector<Setting> later = {};
    };
    const Case cases[] = {
        {120.0,
         0.0,
         {{"Sync", 0.0f}, {"IntervalLength", 0.41f}, {"Sweep", 0.77f}, {"Length", 0.0f}, {"Mix", 0.37f}},
         54492,
         -0x1.5bda1cp-2f,
         -0x1.a466fcp-2f},
        {40.0,
         0.37,
         {{"IntervalLength", 1.0f}, {"NumSteps", 0.1f}, {"Sweep", 0.6f}, {"Width", 0.5f}, {"Mix", 0.8f}},
         83021,
         -0x1.8604f8p-1f,
         0x1.0ef44p-2f},
        {97.0,
         1.61,
         {{"IntervalLength", 0.8f}, {"Sweep", 0.13f}, {"Width", 0.4f}, {"Length", 0.3f}, {"Mix", 0.7f}},
         80783,
         0x1.5d487ep-1f,
         0x1.241042p-3f},
        {97.0,
         0.0,
         {{"IntervalLength", 0.41f}, {"Sweep", 0.86f}, {"Width", 0.4f}, {"Length", 0.3f}, {"Mix", 0.7f}},
         47283,
         0x1.7463bap-3f,
         -0x1.3dd9ecp-4f},
        {120.0,
         0.0,
         {{"Sync", 0.0f}, {"IntervalLength", 0.41f}, {"Sweep", 0.6f}, {"FreezeVol", 0.4f}, {"Mix", 0.7f}},
         73286,
         -0x1.20ea4p-6f,
         0x1.83dep-7f,
         {{"Freeze", 1.0f}}},
    };
    for (const Case& row : cases) {
        EffectRig rig("@T7Stutter", {.tempo = row.tempo});
        rig.host.songPositionBeats = row.songPosition;
        for (const Setting& setting : row.settings)
            rig.set(setting.id, setting.value);
        rig.init();
        const Signal left = noise(96000, 0.7f, 3);
        const Signal right = sine(96000, 330, kRate, 0.3f);
        StereoSignal output;
        if (row.later.empty()) {
            output = rig.process(left, right);
        } else {
            constexpr std::size_t kHalf = 48000;
            output = rig.process(SignalView(left).first(kHalf), SignalView(right).first(kHalf));
            for (const Setting& setting : row.later)
                rig.set(setting.id, setting.value);
            const StereoSignal rest = rig.process(SignalView(left).subspan(kHalf), SignalView(right).subspan(kHalf));
            output.left.insert(output.left.end(), rest.left.begin(), rest.left.end());
            output.right.insert(output.right.end(), rest.right.begin(), rest.right.end());
        }
        EXPECT_EQ(output.left[row.frame], row.left) << row.tempo;
        EXPECT_EQ(output.right[row.frame], row.right) << row.tempo;
    }
}

TEST(Stutter, FindsTheGridAlsoWhenItsIntervalIsHalved) {
    // A beat of 1.5 s is halved. Starting 0.4 of that late, the second interval begins 19845 frames on.
    EffectRig rig("@T7Stutter", {.tempo = 40.0});
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", 0.0f}});
    rig.host.songPositionBeats = 0.2;
    rig.processSilence(19845);
    const Signal output = rig.process(impulse(33075, 1.0f, 1000)).left;
    EXPECT_EQ(peakIndex(SignalView(output).first(2000)), 1000u);
    EXPECT_NEAR(peakIndex(SignalView(output).subspan(2000)) + 2000, 1000 + 16537.5, 1.0);
}

TEST(Stutter, EndsAnIntervalAtTheNextBoundaryUnlessItStartsMoreThanHalfwayToIt) {
    // A one-beat interval, half a beat late, lasts half a beat; before the song's start, 0.3 beat early, it lasts 1.7.
    struct Case {
        double songPosition;
        double secondStep;
    };
    for (const Case& row : {Case{0.5, 0.25 * kInterval}, Case{-0.7, 0.85 * kInterval}}) {
        EffectRig rig("@T7Stutter");
        rig.load({{"IntervalLength", 1.0f}, {"NumSteps", 0.0f}});
        rig.host.songPositionBeats = row.songPosition;
        const Signal output = rig.process(impulse(22000, 1.0f, 1000)).left;
        EXPECT_EQ(peakIndex(SignalView(output).first(2000)), 1000u);
        EXPECT_NEAR(peakIndex(SignalView(output).subspan(2000)) + 2000, 1000 + row.secondStep, 1.0);
    }
}

// A frozen sweep goes on rising from interval to interval. Its read averages over an ever wider window, which lifts
// a signal at the Nyquist frequency in proportion to the window less one, until the voice would overtake the recording.
TEST(Stutter, WidensTheReadOfAFrozenSweepWithoutLimit) {
    EffectRig rig("@T7Stutter");
    rig.load({{"IntervalLength", 1.0f}, {"NumSteps", 1.0f}, {"Sweep", 1.0f}, {"Decay", 1.0f}, {"Length", 1.0f}});
    Signal alternating(kInterval);
    for (std::size_t frame = 0; frame < alternating.size(); ++frame)
        alternating[frame] = frame % 2 == 0 ? 0.25f : -0.25f;
    rig.process(alternating);
    rig.set("Freeze", 1.0f);
    const Signal output = rig.process(Signal(kInterval)).left;
    // 64 steps of an interval; the middle of each, clear of its crossfade.
    const auto stepPeak = [&](int step) {
        return peak(SignalView(output).subspan(static_cast<std::size_t>(step * (kInterval / 64.0)) + 200, 130));
    };
    // The windows are 12.7 and 17.7 samples wide: (17.7 - 1) / (12.7 - 1) = 1.43.
    EXPECT_NEAR(stepPeak(40) / stepPeak(10), 1.43f, 0.05f);
}

} // namespace
} // namespace Testing
