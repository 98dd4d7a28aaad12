#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/delays/dj/DJFilter.h"
#include "effects-library/delays/dj/DJLine.h"
#include "effects-library/delays/dj/DJModes.h"
#include "effects-library/delays/dj/EchoEngines.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace Testing {
namespace {

using namespace Nimb::T7M;
using DJ::Mode;

constexpr std::size_t kSecond = 48000;
constexpr std::size_t kBeat = 24000;

SignalView part(const Signal& signal, std::size_t start, std::size_t frames) {
    return SignalView(signal).subspan(start, frames);
}

/// The gain at `hz` once the filter has settled at each of the positions in turn.
double sweepGain(std::initializer_list<float> positions, double hz, float resonance = 0.0f) {
    DJFilter filter;
    filter.setSampleRate(kSecond);
    StereoSignal signal;
    for (const float position : positions) {
        filter.setPosition(position);
        filter.setResonance(resonance);
        signal.left = signal.right = sine(kSecond, hz, kSecond);
        float* const channels[] = {signal.left.data(), signal.right.data()};
        filter.process(channels, channels, kSecond);
    }
    return amplitudeAt(lastFrames(signal.right, kBeat), hz, kSecond);
}

TEST(DJFilter, SweepsALowPassAndAHighPass) {
    EXPECT_NEAR(sweepGain({0.25f}, 1094), 0.7, 0.01);
    EXPECT_NEAR(sweepGain({0.75f}, 1094, 1.0f), 3.0, 0.03);
    EXPECT_LT(sweepGain({0.25f}, 11000), 0.01);
    EXPECT_LT(sweepGain({0.25f, 0.75f}, 100), 0.01);
    EXPECT_NEAR(sweepGain({1.0f}, 17414), 0.7, 0.01);
}

TEST(DJFilter, MutesOnlyWhileItIsClosed) {
    EXPECT_EQ(sweepGain({0.0f}, 30), 0.0);
    EXPECT_NEAR(sweepGain({0.75f, 0.0f, 0.75f}, 10000), 1.0, 0.01);
    EXPECT_NEAR(sweepGain({0.0f, 0.5f}, 1000), 1.0, 1e-3);
}

TEST(DJFilter, DesignsItsSectionsInTheTangentFormOfTheBilinearTransform) {
    // Settled at a position, each side is a plain biquad whose coefficients come from w = tan(pi fc / sr). A cutoff
    // is held only from 0.4999 of the rate up, just inside where the float feedback terms leave the stable range; at
    // 35 kHz the top of the high-pass sweep, 17414 Hz, is 0.4975 of the rate and keeps its own cutoff.
    struct Case {
        float position;
        float resonance;
        bool lowPass;
        double rate = kSecond;
    };
    const Case cases[] = {{0.3f, 0.6f, true},
                          {0.8f, 0.2f, false},
                          {0.45f, 1.0f, true},
                          {0.992f, 1.0f, false, 35000.0},
                          {0.992f, 0.0f, false, 32000.0}};
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " at " << c.rate << " Hz");
        const float entry = c.lowPass ? 2.0f * c.position : 2.0f * (std::min(c.position, 0.992f) - 0.5f);
        const double hz = std::round(60.0 * std::pow(18222.0 / 60.0, static_cast<int>(127.0f * entry + 0.5f) / 126.0));
        const float q = 0.7f + static_cast<float>(static_cast<int>(15.0f * c.resonance + 0.5f)) * (2.3f / 15.0f);
        const double w = std::tan(std::numbers::pi * std::min(hz, 0.4999 * c.rate) / c.rate);
        const double k = w / q;
        const double n = 1.0 / (1.0 + k + w * w);
        const double g = c.lowPass ? w * w * n : n;
        const float b0 = static_cast<float>(g);
        const float b1 = static_cast<float>(c.lowPass ? 2.0 * w * w * n : -2.0 * n);
        const auto a1 = static_cast<float>(-2.0 * (w * w - 1.0) * n);
        const auto a2 = static_cast<float>(-(1.0 - k + w * w) * n);

        DJFilter filter;
        filter.setSampleRate(static_cast<float>(c.rate));
        filter.setPosition(c.position);
        filter.setResonance(c.resonance);
        Signal left(kSecond + kBeat);
        left[kSecond] = 1.0f;
        Signal right = left;
        float* const channels[] = {left.data(), right.data()};
        filter.process(channels, channels, kSecond + kBeat);

        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        for (std::size_t frame = kSecond; frame < kSecond + 64; ++frame) {
            const float x = frame == kSecond ? 1.0f : 0.0f;
            const float y = b0 * x + b1 * x1 + b0 * x2 + a1 * y1 + a2 * y2;
            x2 = std::exchange(x1, x);
            y2 = std::exchange(y1, y);
            ASSERT_EQ(left[frame], 1.0f * (x + (y - x) * 1.0f)) << frame;
        }
    }
}

TEST(DJFilter, LandsOnANewPositionOneCallAfterTheLastStepOfItsGlide) {
    // A glide of n steps holds its start for the first call and lands on its target on call n + 1. Each frame makes
    // two calls, and the gain of the frame follows both.
    constexpr float kRate = 44100.0f;
    constexpr int kSteps = 8820;
    int closingCall = 1;
    const auto cutoffEntry = [](float position) { return static_cast<int>(127.0f * position + 0.5f); };
    while (cutoffEntry(static_cast<float>(kSteps - closingCall + 1) / kSteps) != 0)
        ++closingCall;
    const int closingFrame = (closingCall - 1) / 2;

    // Held, the filter never closes; otherwise it starts to fade out in the frame whose call reaches 60 Hz.
    std::array<Signal, 2> outputs;
    for (const bool held : {false, true}) {
        DJFilter filter;
        filter.setSampleRate(kRate);
        filter.setHoldLevel(held);
        filter.setPosition(0.0f);
        Signal signal = sine(kSteps, 300.0, kRate);
        Signal copy = signal;
        float* const channels[] = {signal.data(), copy.data()};
        filter.process(channels, channels, kSteps);
        outputs[held ? 1 : 0] = signal;
    }
    const auto firstDifference = std::mismatch(outputs[0].begin(), outputs[0].end(), outputs[1].begin());
    EXPECT_EQ(firstDifference.first - outputs[0].begin(), closingFrame);
}

TEST(DJEchoTap, FadesFromTheDelayItHadToTheLatestByTheShareOfEach) {
    // The tap restarts its 20 ms fade whenever the last one is over; in between it holds both delays.
    DJLine line;
    line.resize(4000);
    const Signal left = noise(4000, 0.7f, 1);
    const Signal right = noise(4000, 0.7f, 2);
    DJ::CrossfadingTap tap;
    tap.prepare(kSecond, 100);
    const float step = 1.0f / (0.02f * kSecond);
    float share = 0.0f;
    int older = 100;
    int newer = 100;
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        line.write({left[frame], right[frame]});
        const int asked = frame < 1500 ? 100 : 700;
        share += step;
        if (share > 1.0f) {
            share = 0.0f;
            older = newer;
            newer = asked;
        }
        const Fendrel::Dsp::Stereo read = tap.read(line, asked);
        ASSERT_EQ(read.left(), share * line.behind(newer).left() + (1.0f - share) * line.behind(older).left()) << frame;
        ASSERT_EQ(read.right(), share * line.behind(newer).right() + (1.0f - share) * line.behind(older).right())
            << frame;
    }
    EXPECT_EQ(newer, 700);
}

class DJDelayTest : public testing::Test {
protected:
    static float valueOf(Mode mode) { return static_cast<float>(mode) / 16.0f; }

    void choose(const char* id, const char* text) { rig.set(id, rig.type(id).fromText(text, 0.0f)); }
    void load(Mode mode, float depth, const char* first, const char* second = nullptr) {
        rig.load({{"Mode", valueOf(mode)}, {"Depth", depth}});
        choose("Param1", first);
        if (second != nullptr)
            choose("Param2", second);
        rig.init();
    }

    /// Plays `input`, which is a whole number of beats, and switches on so that the effect starts as it ends. Answers
    /// what follows, with `after` as the input.
    Signal startAfter(const Signal& input, std::size_t lead, const Signal& after) {
        rig.host.songPositionBeats = 4.0 + 1e-6;
        rig.process(part(input, 0, input.size() - lead));
        rig.set("On", 1.0f);
        rig.process(lastFrames(input, lead));
        return rig.process(after).left;
    }

    EffectRig rig{"@T7DJDelay", {.sampleRate = 48000.0f}};
};

TEST_F(DJDelayTest, ShowsTheControlsOfTheRequestedMode) {
    EXPECT_EQ(rig.type("Param2").getValueText(0.0f), "--");
    rig.set("Mode", valueOf(Mode::trHelix));
    EXPECT_EQ(rig.type("Depth").getValueText(0.0f), "--");
    EXPECT_EQ(rig.type("Param1").getValueText(1.0f), "Patt 13(T)");
    EXPECT_EQ(rig.type("Param2").getValueText(1.0f), "3/4 Bars");
}

TEST_F(DJDelayTest, EchoRecordsOnlyWhileOnAndFitsItsLine) {
    load(Mode::echo, 0.5f, "Time 1/2");
    EXPECT_EQ(peak(lastFrames(rig.process(impulse(kSecond, 0.01f)).left, kSecond - 1)), 0.0f);
    rig.set("On", 1.0f);
    rig.processSilence(kSecond);
    const Signal echoes = rig.process(impulse(kSecond, 0.01f)).left;
    EXPECT_NEAR(echoes[12000], 0.007f, 1e-5f);
    EXPECT_NEAR(echoes[24000], 0.0049f, 1e-5f);

    rig.setTempo(40.0);
    rig.load({{"Param1", 1.0f}});
    EXPECT_NEAR(rig.process(impulse(4 * kSecond, 0.01f)).left[3 * kSecond], 0.007f, 1e-5f);
}

TEST_F(DJDelayTest, DuckingEchoSoundsOnlyWithTheFaderDown) {
    load(Mode::duckingEcho, 1.0f, "Time 2");
    rig.load({{"On", 1.0f}});
    rig.process(impulse(kSecond + 1));
    EXPECT_EQ(rig.process(impulse(kBeat)).left[0], 1.0f);
    rig.set("Fader", 0.0f);
    EXPECT_NEAR(rig.processSilence(kSecond).left[kBeat], 1.0f, 1e-3f);
}

TEST_F(DJDelayTest, AModeChangeSwitchesOffUnlessOnFollowsIt) {
    rig.set("On", 1.0f);
    rig.set("Mode", valueOf(Mode::spiral));
    EXPECT_EQ(rig.get("On"), 0.0f);
    rig.set("On", 1.0f);
    rig.set("Depth", 0.9f);
    rig.process(sine(kSecond, 1000, kSecond));
    const Signal held = rig.processSilence(4 * kSecond).left;
    EXPECT_GT(peak(lastFrames(held, kBeat)), 0.1f);
    EXPECT_LE(peak(held), 0.7f * 0.9f + 1e-4f);
}

TEST_F(DJDelayTest, SpiralCutsTheLowsOfWhatItRecordsRightAfterInit) {
    // Each new sample rate or preset runs init; the high-pass at 250 Hz must hold from the first frame after it.
    load(Mode::spiral, 0.5f, "Time 1/4", "Reso Low");
    rig.set("On", 1.0f);
    rig.process(sine(6000, 60, kSecond));
    // Through 250 Hz, both loop filters and the wet level of 0.4375, 60 Hz comes back at about 0.014.
    EXPECT_LT(amplitudeAt(rig.processSilence(6000).left, 60, kSecond), 0.03);
}

TEST_F(DJDelayTest, FillOutPlaysItsPatternOnTheGridAndDiesAway) {
    load(Mode::fillOut, 0.5f, "Patt 1", "1 Bar");
    const Signal output = startAfter(impulse(kSecond, 1.0f, kSecond - 12000 + 5000), 13000, Signal(5 * kSecond));
    for (const std::size_t hit : {0, 12000, 18000})
        EXPECT_NEAR(output[hit + 5000], 1.0f, 0.04f) << hit;
    for (int cycle = 1; cycle <= 14; ++cycle)
        EXPECT_NEAR(output[12000 + cycle * 12000 + 5000] / std::pow(0.6, cycle), 1.0, 0.01) << cycle;
    EXPECT_EQ(peak(part(output, 16 * 12000, kSecond)), 0.0f);
}

TEST_F(DJDelayTest, FillOutCutsHitsRestsAndEndsWhenItsPatternShrinks) {
    load(Mode::fillOut, 1.0f, "Patt 7", "3/4 Bars");
    const Signal output = startAfter(constant(kSecond, 1.0f), 13000, Signal(33000));
    EXPECT_NEAR(output[12000 + 2000], 1.0f, 0.01f);
    EXPECT_EQ(output[12000 + 4000], 0.0f);
    EXPECT_NEAR(output[18000 + 2000], 0.0f, 1e-6f);
    choose("Param2", "1 Bar");
    EXPECT_NEAR(rig.processSilence(kBeat).left[3000 + 2000], 0.6f, 0.01f);
}

TEST_F(DJDelayTest, FillOutLetsARecordingGainRaisedWhileOnTakeEffectWhenSwitchedOff) {
    // The recording that runs on beyond a capture closes the record gain once; a Depth change while the pattern plays
    // opens it again unheard, so that what follows Off is recorded at full level from its first frame.
    load(Mode::fillOut, 0.5f, "Patt 1", "1 Bar");
    startAfter(Signal(kSecond), 13000, Signal(kSecond));
    rig.set("Depth", 0.49f);
    rig.processSilence(kSecond);
    rig.set("On", 0.0f);
    rig.host.songPositionBeats = 5.5 + 1e-6;
    rig.set("On", 1.0f);
    // The next loop is the half beat that follows Off: it starts on the beat after half a beat of waiting. Its second
    // hit replays it from the start once the wet level has risen.
    rig.process(constant(12000, 1.0f));
    const Signal output = rig.processSilence(14000).left;
    EXPECT_NEAR(output[12000 + 1000], 0.98f, 0.02f);
}

TEST_F(DJDelayTest, FillOutEnvelopesMoveOnWhileNothingIsHeard) {
    // Switched off 750 frames into its first hit, the pattern falls silent while a hit fades out ahead of a quieter
    // one. The fade still ends, so a later start fades its first hit in as a start after loading does.
    const auto startOnTheBeat = [this] {
        rig.host.songPositionBeats = 5.5 + 1e-6;
        rig.set("On", 1.0f);
        rig.process(constant(12000, 1.0f));
        return rig.processSilence(600).left;
    };
    load(Mode::fillOut, 0.5f, "Patt 6", "2 Bars");
    startAfter(constant(kSecond, 1.0f), 13000, Signal(750));
    rig.set("On", 0.0f);
    rig.processSilence(kSecond / 2);
    const Signal again = startOnTheBeat();
    rig.set("On", 0.0f);
    load(Mode::fillOut, 0.5f, "Patt 6", "2 Bars");
    EXPECT_LT(largestDifference(again, startOnTheBeat()), 1e-6f);
}

TEST_F(DJDelayTest, HelixOutTimesEachRepeatByTheLoopOverItsSpeed) {
    // Length 3 moves the period 49 % of the way to a quarter: the first repeat plays at 1 / 0.6325 of the speed, and
    // the quarter beat of 6000 frames over that speed is 3795 frames in single precision. The second repeat starts in
    // the frame after the 3794th. The loop is silent but for its sixth frame, which the first repeat, at 1.58 frames a
    // frame, steps over, and which the second, at 2.25, reads in its third frame.
    load(Mode::helixOut, 0.5f, "Time 1/4", "Length 3");
    const Signal output = startAfter(impulse(kSecond, 1.0f, kSecond - 6000 + 5), 1000, Signal(5000));
    const auto firstSound = std::find_if(output.begin(), output.end(), [](float sample) { return sample != 0.0f; });
    EXPECT_EQ(firstSound - output.begin(), 3794 + 2);
}

TEST_F(DJDelayTest, DuckDownTakesANewTimeAtItsNextStep) {
    // Quarter-beat steps through a loop whose last quarter is silent. Changed during the second step, the third
    // begins a new repeat: a quarter beat has passed its one step, and the third step of a beat would read from the
    // end of a half-beat loop onwards, where nothing was recorded.
    struct Case {
        const char* time;
        std::size_t loopFrames;
        const char* newTime;
        bool heard;
    };
    for (const Case& test : {Case{"Time 1", kBeat, "Time 1/4", false}, Case{"Time 1/2", kBeat / 2, "Time 1", true}}) {
        load(Mode::duckDown, 0.5f, test.time, "Length 9");
        Signal input = noise(4 * kBeat);
        std::fill(input.end() - kBeat / 4, input.end(), 0.0f);
        startAfter(input, test.loopFrames + 1000, Signal(8000));
        choose("Param1", test.newTime);
        // The third step begins 11520 frames after the start: two steps less the 10 ms by which a step leads its
        // beat.
        const Signal output = rig.processSilence(10000).left;
        EXPECT_EQ(peak(part(output, 11520 - 8000 + 1000, 4000)) > 0.1f, test.heard) << test.newTime;
        rig.set("On", 0.0f);
    }
}

TEST_F(DJDelayTest, PitchStepsFollowTheirScale) {
    struct Case {
        Mode mode;
        const char* choice;
        double semitones[3];
        double levelPerStep;
    };
    const Case cases[] = {{Mode::duckDown, "Length 9", {-1, -2, -3}, 0.975},
                          {Mode::scaleDown, "Scl Penta", {-2, -5, -7}, 0.94},
                          {Mode::scaleRide, "Scl Oct1", {-12, 0, -12}, 1.0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.choice);
        load(test.mode, 0.5f, "Time 1/4", test.choice);
        const Signal output = startAfter(sine(kSecond, 1000, kSecond), 7000, Signal(kSecond));
        for (int repeat = 0; repeat < 3; ++repeat)
            EXPECT_NEAR(toneFrequency(part(output, repeat * 6000 + 500, 4500), kSecond),
                        1000 * std::exp2(test.semitones[repeat] / 12), 2.0);
        EXPECT_NEAR(peak(part(output, 12500, 4500)), std::pow(test.levelPerStep, 2), 0.01);
    }
}

TEST_F(DJDelayTest, APitchStepHeadGathersItsSpeedInASinglePrecisionOffset) {
    // The left input counts its frames and the right one is 1, so their ratio tells which frame a head reads whatever
    // its gain. A quarter-beat loop captured at frame 48000 starts at frame 42000; the first repeat reads frame
    // int(A + o) at its k-th frame, A = 42000 + k and o the sum of k single-precision steps of 2^(-1/12) - 1.
    load(Mode::trDuckDown, 0.0f, "Time 1/4", "Length 9");
    rig.set("On", 1.0f);
    Signal count(kSecond);
    for (std::size_t frame = 0; frame < kSecond; ++frame)
        count[frame] = std::ldexp(static_cast<float>(frame), -20);
    rig.process(count, constant(kSecond, 1.0f));
    rig.set("Fader", 0.0f);
    const StereoSignal repeated = rig.processSilence(5000);

    const float speedOffset = std::exp2(-1.0f / 12.0f) - 1.0f;
    float offset = 0.0f;
    int misread = 0;
    for (int frame = 0; frame < 5000; ++frame, offset += speedOffset) {
        const auto expected = static_cast<int>(static_cast<float>(42000 + frame) + offset);
        const double read = std::ldexp(repeated.left[frame] / repeated.right[frame], 20);
        misread += std::lround(read) != expected ? 1 : 0;
    }
    EXPECT_EQ(misread, 0);
}

TEST_F(DJDelayTest, HelixOutSpeedsUpAndFades) {
    load(Mode::helixOut, 0.5f, "Time 1", "Length 1");
    const Signal output = startAfter(sine(kSecond, 200, kSecond), 1000, Signal(5 * kSecond));
    EXPECT_NEAR(toneFrequency(part(output, 500, 10000), kSecond), 200 / 0.475, 1.0);
    EXPECT_NEAR(peak(part(output, 2 * kSecond, 2000)) / peak(part(output, kSecond, 2000)), 0.1, 0.005);
    EXPECT_EQ(peak(lastFrames(output, kBeat)), 0.0f);
}

TEST_F(DJDelayTest, RollLoopsUntilItIsSwitchedOff) {
    load(Mode::roll, 0.5f, "Time 1/4");
    const Signal input = noise(kSecond);
    const Signal output = startAfter(input, 7000, noise(kSecond, 1.0f, 2));
    EXPECT_LT(largestDifference(part(output, 36300, 5700), lastFrames(input, 5700)), 1e-6f);
    rig.set("On", 0.0f);
    EXPECT_EQ(largestDifference(lastFrames(rig.process(input).left, kBeat), lastFrames(input, kBeat)), 0.0f);
}

TEST_F(DJDelayTest, RollBeginsOnceTheSongHasPassedItsLengthInSinglePrecision) {
    // Started on the beat, a one-beat roll waits for a block that begins past the first beat. One that begins a
    // billionth of a beat past it begins on the beat in single precision, and so waits one block more.
    load(Mode::roll, 0.5f, "Time 1");
    rig.host.songPositionBeats = 0.0;
    rig.set("On", 1.0f);
    rig.process(noise(kBeat + 64));
    rig.host.songPositionBeats = 1.0 + 1e-9;
    EXPECT_EQ(peak(rig.processSilence(128).left), 0.0f);
    EXPECT_GT(peak(rig.processSilence(128).left), 0.1f);
}

TEST_F(DJDelayTest, TimeSweepEndsAtItsTimeAndStartsAlikeEachTime) {
    load(Mode::timeSweep, 0.5f, "Time 1/2", "Length 1");
    const Signal input = noise(kSecond, 0.1f);
    const Signal first = startAfter(input, 1000, noise(3 * kSecond, 0.1f, 2));
    EXPECT_NEAR(first[2 * kSecond + 12000] / first[2 * kSecond], std::sqrt(0.5), 1e-3);
    rig.set("On", 0.0f);
    const Signal second = startAfter(input, 1000, noise(3000, 0.1f, 2));
    // Once the tap has left the time the last sweep reached, the second sweep follows the first.
    EXPECT_LT(largestDifference(part(first, 2000, 1000), part(second, 2000, 1000)), 0.01f);
}

TEST_F(DJDelayTest, TimeSweepFadesOutAtTheTimeItReached) {
    // At full depth the ended sweep repeats its last half beat unchanged. Switched off, the echo keeps that time while
    // its level falls, so each frame is the one a period earlier scaled by the falling wet gain.
    load(Mode::timeSweep, 1.0f, "Time 1/2", "Length 1");
    const Signal held = startAfter(noise(kSecond, 0.1f), 1000, noise(2 * kSecond, 0.1f, 2));
    rig.set("On", 0.0f);
    const Signal fading = rig.processSilence(4000).left;
    float previousShare = 1.0f;
    for (std::size_t frame = 0; frame < fading.size(); ++frame) {
        const float before = held[held.size() - kBeat / 2 + frame];
        if (std::abs(before) < 0.01f)
            continue;
        const float share = fading[frame] / before;
        ASSERT_GE(share, 0.0f) << frame;
        ASSERT_LE(share, previousShare + 1e-4f) << frame;
        previousShare = share;
    }
    EXPECT_LT(previousShare, 0.9f);
}

TEST_F(DJDelayTest, HelixTakesItsTimeFromParam1AndReturnsToDry) {
    load(Mode::helix, 1.0f, "Time 1/2");
    EXPECT_EQ(rig.type("Param2").getValueText(rig.get("Param2")), "250 ms");
    rig.load({{"On", 1.0f}, {"Fader", 0.5f}});
    rig.set("Param2", 0.1f);
    rig.set("On", 0.0f);
    EXPECT_FLOAT_EQ(rig.process(constant(2 * kSecond, 1.0f)).left.back(), 0.25f);
    EXPECT_EQ(rig.type("Param2").getValueText(rig.get("Param2")), "250 ms");
}

TEST_F(DJDelayTest, HelixEchoesOnTheFrameOfItsDivision) {
    // Three beats at 120 beats a minute.
    load(Mode::helix, 0.5f, "Time 3");
    rig.set("On", 1.0f);
    const Signal output = rig.process(impulse(73000)).left;
    EXPECT_LT(std::abs(output[71999]), 1e-3f);
    EXPECT_GT(output[72000], 0.5f);
}

TEST_F(DJDelayTest, TriggerModesFireWithTheFader) {
    for (const Mode mode : {Mode::trEcho, Mode::trHighpassEcho, Mode::trDuckDown, Mode::trTimeSweep, Mode::trHelix}) {
        SCOPED_TRACE(static_cast<int>(mode));
        rig.load({{"Mode", valueOf(mode)}, {"Param1", 0.3f}, {"Param2", 1.0f}});
        rig.load({{"On", 1.0f}});
        const Signal input = noise(kSecond, 0.5f);
        EXPECT_EQ(largestDifference(rig.process(input).left, input), 0.0f);
        rig.set("Fader", 0.0f);
        const Signal fired = rig.process(input).left;
        EXPECT_GT(rms(lastFrames(fired, kBeat)), 0.05);
        EXPECT_GT(largestDifference(fired, input), 0.3f);
        rig.set("Fader", 1.0f);
        EXPECT_EQ(largestDifference(lastFrames(rig.process(input).left, kBeat), lastFrames(input, kBeat)), 0.0f);
    }
}

TEST(SpiralLoop, ClipsWhatItWritesByTheMagnitudeLessAQuarterOfItsSquare) {
    // With no feedback the loop writes its input through its two cuts and the clipper; the cuts are run beside it.
    // Each cut gives half: at the level of the smallest floats, where the loop ends up as it dies away, halving each
    // rounds apart from halving their sum (three steps of the smallest float, halved and added, make four).
    constexpr float kRate = 48000.0f;
    constexpr float kSmallest = std::numeric_limits<float>::denorm_min();
    struct Case {
        Signal left;
        Signal right;
    };
    const Case cases[] = {{noise(4000, 2.5f, 5), noise(4000, 0.8f, 6)},
                          {Signal(400, 4.0f * kSmallest), Signal(400, -5.0f * kSmallest)}};
    const auto clip = [](float x) {
        const float y = x / 0.9f;
        if (std::abs(y) > 2.0f)
            return y > 0.0f ? 0.9f : -0.9f;
        return (std::abs(y) - 0.25f * (y * y)) * (y > 0.0f ? 1.0f : y < 0.0f ? -1.0f : 0.0f) * 0.9f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left[0]);
        DJ::SpiralLoop loop;
        loop.reset(kRate);
        loop.setResonance(0, kRate);
        kvBiquad lowCut;
        kvBiquad highCut;
        lowCut.reset(kRate);
        highCut.reset(kRate);
        lowCut.setOnePoleHighpass(200.0f, kRate, false);
        highCut.setOnePoleLowpass(10000.0f, kRate, false);
        for (std::size_t frame = 0; frame < c.left.size(); ++frame) {
            float dulledLeft = 0.0f;
            float dulledRight = 0.0f;
            highCut.processOnePoleStereo(c.left[frame], c.right[frame], dulledLeft, dulledRight);
            float cutLeft = 0.0f;
            float cutRight = 0.0f;
            lowCut.processOnePoleStereo(dulledLeft, dulledRight, cutLeft, cutRight);
            using Fendrel::Dsp::Stereo;
            const Stereo written = loop.process(Stereo(0.0f, 0.0f), 0.0f, Stereo(c.left[frame], c.right[frame]));
            ASSERT_EQ(written.left(), clip(0.5f * cutLeft + 0.5f * dulledLeft)) << frame;
            ASSERT_EQ(written.right(), clip(0.5f * cutRight + 0.5f * dulledRight)) << frame;
        }
    }
}

TEST(DJDelay, TriggeredEchoesDieAwayByAPowerTakenInSinglePrecision) {
    // Nothing is recorded while the echoes run and the dry signal is gone, so each pass of the loop is the last one
    // times the feedback: its decay level to the power of the loop's seconds over the decay's.
    for (const float decay : {0.1f, 0.2f, 0.37f, 0.55f, 0.8f, 1.0f}) {
        SCOPED_TRACE(decay);
        EffectRig rig{"@T7DJDelay", {.sampleRate = 48000.0f}};
        rig.load(
            {{"Mode", static_cast<float>(Mode::trEcho) / 16.0f}, {"Param1", 0.3f}, {"Param2", decay}, {"On", 1.0f}});
        rig.process(noise(kSecond, 0.5f));
        rig.set("Fader", 0.0f);
        const Signal fired = rig.processSilence(kSecond).left;
        std::size_t loop = 0;
        for (std::size_t lag = 1000; lag < kSecond / 2 && loop == 0; ++lag)
            if (std::abs(fired[kBeat + lag] / fired[kBeat] - fired[kBeat + lag + 7] / fired[kBeat + 7]) < 1e-6f &&
                std::abs(fired[kBeat + lag + 3] / fired[kBeat + 3] - fired[kBeat + lag] / fired[kBeat]) < 1e-6f)
                loop = lag;
        ASSERT_GT(loop, 0U);
        const float seconds = static_cast<float>(loop) / static_cast<float>(kBeat) * 60.0f / 120.0f;
        const float feedback = std::pow(0.025f, seconds / (rig.type("Param2").toPlain(decay) * 1.3f + 1.0f));
        // The wet gain rounds each pass on its own, so the passes are compared over many frames.
        double across = 0.0;
        double along = 0.0;
        for (std::size_t frame = kBeat; frame < kBeat + 10000; ++frame) {
            across += static_cast<double>(fired[frame + loop]) * fired[frame];
            along += static_cast<double>(fired[frame]) * fired[frame];
        }
        EXPECT_NEAR(across / along, feedback, 1e-8) << loop;
    }
}

TEST_F(DJDelayTest, ATripletLoopIsTwoThirdsOfABeatToFivePlaces) {
    // At 87 BPM a beat is 33103.45 frames: a loop of 0.66667 beats is 22069 frames, where two thirds would give 22068.
    // The first repeat reads from the start of the loop, so a click that lies 22069 - 1000 frames before the trigger
    // comes back 1000 frames after it.
    rig.setTempo(87.0);
    load(Mode::trHelix, 0.0f, "Patt 10(T)", "1 Bar");
    rig.set("On", 1.0f);
    rig.process(impulse(kSecond, 1.0f, kSecond - 22069 + 1000));
    rig.set("Fader", 0.0f);
    const Signal repeated = rig.processSilence(2000).left;
    EXPECT_GT(repeated[1000], 0.1f);
    EXPECT_EQ(repeated[999], 0.0f);
}

TEST_F(DJDelayTest, LeavingATriggerModeDisarmsItAndGivesTheFaderBack) {
    rig.load({{"Mode", valueOf(Mode::trEcho)}, {"Fader", 0.5f}});
    rig.set("On", 1.0f);
    rig.set("Mode", valueOf(Mode::echo));
    rig.set("Depth", 0.5f);
    EXPECT_FLOAT_EQ(rig.process(constant(kSecond, 1.0f)).left.back(), 0.25f);
    rig.set("Fader", 0.0f);
    rig.set("Fader", 1.0f);
    EXPECT_FLOAT_EQ(rig.process(constant(2 * kSecond, 0.1f)).left.back(), 0.1f);
}

TEST_F(DJDelayTest, ALoopLongerThanTheLineIsHalved) {
    // Two beats would take 6 s.
    rig.setTempo(20.0);
    load(Mode::roll, 0.5f, "Time 2");
    const Signal input = noise(12 * kSecond);
    const Signal output = startAfter(input, 7 * kSecond, Signal(kSecond));
    EXPECT_LT(largestDifference(part(output, kBeat, kBeat), part(input, 9 * kSecond + kBeat, kBeat)), 1e-4f);
}

TEST_F(DJDelayTest, ALoopThatLeavesRoomForItsRunOnIsNotHalved) {
    // Two beats of 94800 frames take 3.95 s of the 4 s line, which leaves more than the 5 ms that the recording runs
    // on beyond the capture.
    constexpr std::size_t kLongBeat = 94800;
    rig.setTempo(60.0 * kSecond / kLongBeat);
    load(Mode::roll, 0.5f, "Time 2");
    const Signal input = noise(4 * kLongBeat);
    const Signal output = startAfter(input, 2 * kLongBeat + kBeat, Signal(kSecond));
    EXPECT_LT(largestDifference(part(output, kBeat, kBeat), part(input, 2 * kLongBeat + kBeat, kBeat)), 1e-4f);
}

TEST(DJDelay, APitchStepLoopThatLeavesRoomForItsLeadInIsNotHalved) {
    // A step at normal speed begins int(0.01 sr) frames before its place in the loop, so a loop may take the rest of
    // the 4 s line. Two beats here are half a frame short of that, which a loop of whole frames makes one frame short.
    // The left input counts its frames and the right one is 1, so their ratio tells which frame the first repeat
    // begins with.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        const int line = static_cast<int>(4.0f * rate);
        const int loop = line - static_cast<int>(0.01 * rate) - 1;
        const double beatFrames = (loop + 0.5) / 2.0;
        EffectRig rig("@T7DJDelay", {.sampleRate = rate, .tempo = rate * 60.0 / beatFrames});
        ASSERT_EQ(static_cast<int>(2.0 * (rate * 60.0 / rig.host.tempo)), loop);
        rig.load({{"Mode", static_cast<float>(Mode::trDuckDown) / 16.0f}});
        rig.set("Param1", rig.type("Param1").fromText("Time 2", 0.0f));
        rig.init();
        rig.set("On", 1.0f);
        const auto played = static_cast<std::size_t>(line) + 1000;
        Signal count(played);
        for (std::size_t frame = 0; frame < played; ++frame)
            count[frame] = std::ldexp(static_cast<float>(frame), -20);
        rig.process(count, constant(played, 1.0f));
        rig.set("Fader", 0.0f);
        const StereoSignal repeated = rig.processSilence(1);
        EXPECT_EQ(std::lround(std::ldexp(repeated.left[0] / repeated.right[0], 20)), static_cast<long>(played) - loop);
    }
}

TEST_F(DJDelayTest, EveryModeSurvivesBeingPlayedAtAnyTempo) {
    for (const double tempo : {20.0, 999.0}) {
        rig.setTempo(tempo);
        for (int mode = 0; mode <= 16; ++mode) {
            rig.set("Mode", valueOf(static_cast<Mode>(mode)));
            rig.set("Fader", 1.0f);
            rig.set("On", 1.0f);
            for (const float value : {0.0f, 1.0f, 0.4f}) {
                for (const char* id : {"Depth", "Param1", "Param2", "LPHP", "Fader"})
                    rig.set(id, value);
                ASSERT_TRUE(allFinite(rig.process(noise(10000)).left)) << mode << " at " << tempo;
            }
        }
    }
    EXPECT_EQ(rig.allocations(), 0u);
}

} // namespace
} // namespace Testing
