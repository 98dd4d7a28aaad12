#include "effects-library/reverbs/animated/AnimatedReverb.h"
#include "effects-library/reverbs/animated/WetEqualizer.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Nimb::T7M {
namespace {

using namespace Testing;
using namespace AnimatedReverbSections;
using Settings = std::initializer_list<EffectRig::Setting>;

constexpr float kRate = 48000.0f;
constexpr std::size_t kSecond = 48000;

/// Fully wet, with every section off but for `settings`, and past the fade that follows `init`.
struct PlainReverb : EffectRig {
    explicit PlainReverb(Settings settings = {}) : EffectRig("@T7AnimatedReverb", {.sampleRate = kRate}) {
        for (const char* section : {"PitchOn", "RevModOn", "DelayOn", "AniOn", "LFOOn", "CompOn"})
            set(section, 0.0f);
        set("Mix", 1.0f);
        load(settings);
        processSilence(kSecond);
    }
};

/// The eight chains as bare delays, heard at their taps.
StereoSignal tapResponse(int routingRow, float depthFactor) {
    AnimatedReverbEngine network;
    network.prepare(kRate);
    network.setAllpassScale(0.0f);
    network.setFeedbackControl(0.0f);
    network.setOutputBalance(0.0f);
    network.setModulationRouting(routingRow);
    network.setModulation(0.25f, depthFactor);
    network.settle();
    // The sway is at its top when the impulse is halfway through.
    constexpr std::size_t kStart = 2 * kSecond - 2000;
    StereoSignal signal{impulse(kStart + 8000, 1.0f, kStart), impulse(kStart + 8000, 1.0f, kStart)};
    for (std::size_t frame = 0; frame < signal.left.size(); frame += 100)
        network.process({&signal.left[frame], &signal.right[frame], 100});
    return {{signal.left.begin() + kStart, signal.left.end()}, {signal.right.begin() + kStart, signal.right.end()}};
}

TEST(AnimatedReverb, NetworkTapsFourChainsForEachSideAndSwaysThoseThatAreRouted) {
    StereoSignal still = tapResponse(7, 0.0f);
    for (const std::size_t frame : {2278, 2703, 3328, 3448})
        EXPECT_NEAR(std::exchange(still.left[frame], 0.0f), 0.71f, 1e-5f) << frame;
    for (const std::size_t frame : {2334, 2396, 3066, 3618})
        EXPECT_NEAR(std::exchange(still.right[frame], 0.0f), 0.71f, 1e-5f) << frame;
    EXPECT_LT(std::max(peak(still.left), peak(still.right)), 1e-6f);

    // A depth of 48 frames, in each of three stages.
    struct Case {
        int row;
        double leftOnset;
        double rightOnset;
    };
    for (const Case& expected : {Case{0, 2422, 2334}, {1, 2422, 2396}, {7, 2422, 2478}, {8, 2422, 2334}}) {
        const StereoSignal swayed = tapResponse(expected.row, 0.00101f);
        EXPECT_NEAR(onset(swayed.left, 0.05f), expected.leftOnset, 3.0) << expected.row;
        EXPECT_NEAR(onset(swayed.right, 0.05f), expected.rightOnset, 3.0) << expected.row;
    }
}

TEST(AnimatedReverb, NetworkScalesItsLengthsByTheSizeTimesTheRateOver48kHz) {
    // At 88.2 kHz and a size of 0.849 the third stage of the sixth chain holds 1 + 2503 frames: its length is scaled by
    // the size's share times the rate, then over 48 kHz, a hair more than the share times the rate's share (2502.9998).
    constexpr float kHighRate = 88200.0f;
    constexpr std::size_t kStart = 88200;
    AnimatedReverbEngine network;
    network.prepare(kHighRate);
    network.setAllpassScale(0.0f);
    network.setFeedbackControl(0.0f);
    network.setOutputBalance(0.0f);
    network.setModulation(0.25f, 0.0f);
    network.setSize(0.849f);
    network.settle();
    Signal left = impulse(kStart + 8000, 1.0f, kStart);
    Signal right(left.size());
    for (std::size_t frame = 0; frame < left.size(); frame += 100)
        network.process({&left[frame], &right[frame], 100});
    for (const std::size_t frame : {3557, 4223, 5201, 5389})
        EXPECT_NEAR(std::exchange(left[kStart + frame], 0.0f), 0.71f, 1e-5f) << frame;
    EXPECT_LT(peak(left), 1e-6f);
}

TEST(AnimatedReverb, NetworkSwaysWithinARoomOf1200FramesAt48kHzScaledToTheRate) {
    // At 34.32 kHz the room is trunc(34320 / 48000 x 1200) = trunc(857.99994) = 857 frames, so a deep sway stops at
    // 856. The first chain's first three stages are 349, 515 and 765 frames long, and each is stretched by the sway.
    constexpr float kOddRate = 34320.0f;
    constexpr std::size_t kStart = 40000;
    AnimatedReverbEngine network;
    network.prepare(kOddRate);
    network.setAllpassScale(0.0f);
    network.setFeedbackControl(0.0f);
    network.setOutputBalance(0.0f);
    network.setModulationRouting(7);
    network.setModulation(0.25f, 0.1f);
    network.settle();
    Signal left = impulse(kStart + 6000, 1.0f, kStart);
    Signal right(left.size());
    for (std::size_t frame = 0; frame < left.size(); frame += 100)
        network.process({&left[frame], &right[frame], 100});
    EXPECT_NEAR(left[kStart + 349 + 515 + 765 + 3 * 856], 0.71f, 1e-5f);
}

TEST(AnimatedReverb, DecaysWithItsTimeAndSpaceAndEndsItsTail) {
    const auto decay = [](Settings settings) {
        return decayTime(PlainReverb(settings).process(impulse(8 * kSecond)).left, kRate);
    };
    const double normal = decay({});
    EXPECT_GT(decay({{"SpaceTime", 0.8f}}), 1.5 * normal);
    EXPECT_LT(decay({{"SpaceTime", 0.2f}}), 0.7 * normal);
    EXPECT_LT(decay({{"SpaceMode", 6.0f / 7}}), 0.7 * normal);
    EXPECT_GT(decay({{"SpaceDamp", 0.2f}}), 1.3 * normal);

    PlainReverb rig({{"SpaceTime", 0.2f}});
    rig.process(noise(1000));
    int blocks = 0;
    while (!rig.tailEndsWithNextBlock() && blocks < 4000)
        ++blocks;
    EXPECT_GT(blocks, 400);
    EXPECT_LT(blocks, 4000);
}

TEST(AnimatedReverb, PreDelaysEqualisesAndNarrowsTheWetSignal) {
    const auto respond = [](Settings settings) { return PlainReverb(settings).process(impulse(kSecond, 0.1f)); };
    EXPECT_EQ(onset(respond({{"SpacePreDel", 1.0f}}).left, 1e-5f), onset(respond({}).left, 1e-5f) + 12000);
    const StereoSignal mono = respond({{"Width", 0.0f}});
    EXPECT_EQ(largestDifference(mono.left, mono.right), 0.0f);

    const auto changeDb = [](EffectRig::Setting setting, double hz) {
        const Signal tone = sine(kSecond, hz, kRate, 0.001f);
        const auto level = [&](Settings settings) {
            return amplitudeAt(PlainReverb(settings).process(tone).left, hz, kRate);
        };
        return decibels(level({setting}) / level({}));
    };
    EXPECT_NEAR(changeDb({"Low", 0.75f}, 150.0), 12.0, 0.3);
    EXPECT_NEAR(changeDb({"High", 0.25f}, 18000.0), -12.0, 0.3);
    EXPECT_NEAR(changeDb({"HP", 1.0f}, 1500.0), -24.9, 1.0);
    EXPECT_NEAR(changeDb({"LP", 0.0f}, 2000.0), -20.0, 0.5);
    EXPECT_NEAR(changeDb({"Output", 1.0f}, 1000.0), 12.04, 0.01);
}

TEST(AnimatedReverb, PreDelayFadesToANewLengthWeighingEachTapByItsShare) {
    // The tap of the old length is weighed by what is left of the 80 ms window, the new one by what has passed, and the
    // two are added: to the last bit, even while both lengths are the same.
    constexpr float kSlowRate = 1000.0f;
    constexpr int kNewLength = 7;
    PreDelay preDelay;
    preDelay.prepare(kSlowRate);
    preDelay.snap();
    preDelay.setLength(kNewLength);
    const Signal left = noise(400, 0.7f);
    const Signal right = sine(400, 31.0, kSlowRate, 0.3f);
    Signal outLeft = left;
    Signal outRight = right;
    preDelay.process({outLeft.data(), outRight.data(), static_cast<int>(outLeft.size())});

    const float fadeStep = 1.0f / (0.08f * kSlowRate);
    float fade = 0.0f;
    int older = 0;
    int newer = 0;
    const auto tap = [](const Signal& input, int frame, int age) { return frame < age ? 0.0f : input[frame - age]; };
    for (int frame = 0; frame < static_cast<int>(left.size()); ++frame) {
        fade += fadeStep;
        if (fade > 1.0f) {
            older = std::exchange(newer, kNewLength);
            fade = 0.0f;
        }
        ASSERT_EQ(outLeft[frame], (1.0f - fade) * tap(left, frame, older) + fade * tap(left, frame, newer)) << frame;
        ASSERT_EQ(outRight[frame], (1.0f - fade) * tap(right, frame, older) + fade * tap(right, frame, newer)) << frame;
    }
}

/// The strongest frequency of the answer to 440 Hz.
double wetPitch(EffectRig& rig) {
    const Signal wet = rig.process(sine(kSecond, 440.0, kRate, 0.1f)).left;
    std::pair<double, double> strongest;
    for (double hz = 200.0; hz < 1500.0; hz += 4.0)
        strongest = std::max(strongest, {amplitudeAt(lastFrames(wet, 8000), hz, kRate), hz});
    return strongest.second;
}

TEST(AnimatedReverb, ShiftsItsInputAndReturnsFromAChangeOfAlgorithmWithoutIdle) {
    constexpr float kFifth = 0.6f;
    PlainReverb rig({{"PitchOn", 1.0f}, {"PitchMode", kFifth}, {"PitchDepth", 0.5f}, {"SpaceTime", 0.0f}});
    EXPECT_NEAR(wetPitch(rig), 659.0, 6.0);
    rig.set("PitchDepth", 1.0f);
    EXPECT_NEAR(wetPitch(rig), 1319.0, 8.0);
    rig.set("PitchAlgo", 1.0f);
    EXPECT_NEAR(wetPitch(rig), 1319.0, 8.0);
    rig.load({{"PitchMode", 1.0f}, {"PitchDepth", 0.25f}});
    EXPECT_NEAR(wetPitch(rig), 220.0, 6.0);

    // The LFO cannot bring back a section that is off.
    rig.load({{"PitchOn", 0.0f}, {"LFOOn", 1.0f}, {"LFOTarget2", 0.0f}, {"LFODepth2", 1.0f}});
    EXPECT_NEAR(wetPitch(rig), 440.0, 3.0);
}

TEST(AnimatedReverb, EchoesInTimeAtEachPointOfTheChain) {
    constexpr float kQuarterNote = 9.0f / 19;
    const auto echoes = [](Settings settings) {
        PlainReverb rig({{"DelayOn", 1.0f}, {"DelayMix", 1.0f}, {"DelaySync", 1.0f}, {"DelayTime", kQuarterNote}});
        rig.load(settings);
        rig.processSilence(kSecond);
        return rig.process(impulse(2 * kSecond, 0.1f), impulse(2 * kSecond, 0.03f));
    };
    // In front of the network the repeats go round it, and nothing else is left.
    const StereoSignal straight = echoes({{"DelayRouting", 0.0f}});
    EXPECT_NEAR(straight.left[24000], 0.1f, 1e-5f);
    EXPECT_NEAR(straight.right[48000], 0.03f * 0.5005f, 1e-5f);
    EXPECT_NEAR(echoes({{"DelayRouting", 0.0f}, {"DelayCross", 1.0f}}).right[48000], 0.1f, 1e-5f);
    const StereoSignal crossed = echoes({{"DelayRouting", 0.25f}, {"DelayCross", 1.0f}});
    EXPECT_NEAR(crossed.right[24000], 0.0f, 1e-5f);
    EXPECT_NEAR(crossed.right[48000], 0.1f * 0.5005f, 1e-5f);

    const std::size_t reverbOnset = onset(echoes({{"DelayOn", 0.0f}}).left, 1e-5f);
    for (const float routing : {0.5f, 0.75f, 1.0f})
        EXPECT_EQ(onset(echoes({{"DelayRouting", routing}}).left, 1e-5f), reverbOnset + 24000) << routing;

    // Eight beats at 80 BPM do not fit, so they are halved.
    PlainReverb slow(
        {{"DelayOn", 1.0f}, {"DelayMix", 1.0f}, {"DelaySync", 1.0f}, {"DelayTime", 1.0f}, {"DelayRouting", 0.0f}});
    slow.setTempo(80.0);
    slow.processSilence(kSecond);
    EXPECT_EQ(peakIndex(slow.process(impulse(5 * kSecond, 0.1f)).left), 3 * kSecond);
}

TEST(AnimatedReverb, HalvesASyncedEchoInWholeFramesUntilItFitsItsLine) {
    // The line holds int(4.1 s x rate) frames. Two bars come to one more than twice that at the first tempo, and to one
    // more than the line itself at the second. At the third a beat lasts 66029.5 frames in single precision (66029.496
    // in double), so the two bars come to 528236 frames, halved twice.
    struct Case {
        float rate;
        double tempo;
        std::size_t echoFrames;
    };
    for (const Case& test :
         {Case{44100.0f, 58.53627, 180810}, Case{8005.0f, 117.06783, 16410}, Case{44100.0f, 40.073, 132059}}) {
        EffectRig rig("@T7AnimatedReverb", {.sampleRate = test.rate, .tempo = test.tempo});
        for (const char* section : {"PitchOn", "RevModOn", "AniOn", "LFOOn", "CompOn"})
            rig.set(section, 0.0f);
        rig.load({{"Mix", 0.0f},
                  {"DelaySync", 1.0f},
                  {"DelayTime", 1.0f},
                  {"DelayFdbk", 0.0f},
                  {"DelayMix", 0.5f},
                  {"DelayRouting", 1.0f}});
        const Signal echo = rig.process(impulse(200000, 0.5f)).left;
        EXPECT_EQ(onset(Signal(echo.begin() + 1, echo.end()), 0.1f) + 1, test.echoFrames) << test.rate;
    }
}

TEST(AnimatedReverb, GatesTheReverbOnTheBeatOfTheSong) {
    for (const bool inverted : {false, true}) {
        PlainReverb rig({{"AniOn", 1.0f},
                         {"AniMode", 0.0f},
                         {"AniDepth", 1.0f},
                         {"AniBalance", 0.0f},
                         {"AniSmooth", 0.0f},
                         {"LFOMode", 0.0f},
                         {"AniSync", 1.0f},
                         {"AniRate", 10.0f / 19},
                         {"AniInv", inverted ? 1.0f : 0.0f}});
        rig.process(noise(kSecond, 0.1f));
        rig.host.songPositionBeats = 16.25;
        const Signal wet = rig.process(noise(18000, 0.1f)).left;
        const double firstHalfOfBeat = rms(SignalView(wet).subspan(500, 5000));
        const double secondHalfOfBeat = rms(lastFrames(wet, 11500));
        EXPECT_GT(inverted ? secondHalfOfBeat : firstHalfOfBeat, 0.01);
        EXPECT_LT(inverted ? firstHalfOfBeat : secondHalfOfBeat, 1e-4);
    }
}

TEST(AnimatedReverb, ColoursTheSecondPath) {
    const auto tiltDb = [](float colour) {
        const auto level = [=](double hz) {
            PlainReverb rig({{"AniOn", 1.0f}, {"AniDepth", 1.0f}, {"AniBalance", 1.0f}, {"AniColour", colour}});
            return rms(rig.process(sine(kSecond, hz, kRate, 0.01f)).left);
        };
        return decibels(level(6000.0) / level(300.0));
    };
    // Higher: 17 dB of shelf and 23 dB of high-pass. Lower: 12 dB of shelf and 18 dB of low-pass.
    EXPECT_NEAR(tiltDb(0.0f) - tiltDb(1.0f), 57.0, 4.0);
}

TEST(AnimatedReverb, LfoFollowsItsMode) {
    Lfo lfo;
    lfo.rate = {.synced = false, .hertz = 1.0f};
    lfo.routes = {{{Lfo::Target::modDepth, 0.5f, false}, {Lfo::Target::modRate, 1.0f, true}}};
    const auto nextQuarter = [&](float beat = 0.0f) {
        lfo.step({.sampleRate = kRate,
                  .tempo = 120.0f,
                  .beatsPerSample = 1.0f / 24000.0f,
                  .samplesPerBeat = 24000.0f,
                  .beatPosition = beat},
                 12000);
        return lfo.modulate(Lfo::Target::modDepth, 0.5f);
    };
    // The phase runs in single precision, a frame at a time, and gathers the rounding of every step: at most 1.6e-4
    // here, by the third quarter of the ramp.
    constexpr float kRounding = 2e-4f;
    for (const float expected : {0.0f, 0.5f, 1.0f})
        EXPECT_NEAR(nextQuarter(), expected, kRounding);
    EXPECT_EQ(lfo.modulate(Lfo::Target::modRate, 0.5f), 0.0f);
    EXPECT_EQ(lfo.modulate(Lfo::Target::pitchDepth, 0.3f), 0.3f);

    lfo.mode = Lfo::Mode::triggeredRamp;
    lfo.restart();
    for (const float expected : {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f})
        EXPECT_NEAR(nextQuarter(), expected, kRounding);

    lfo.mode = Lfo::Mode::hostLocked;
    EXPECT_NEAR(nextQuarter(7.0f), 1.0f, 1e-6f);
    lfo.rate = {.synced = true, .beats = 8.0f};
    EXPECT_NEAR(nextQuarter(7.0f), 0.125f, 1e-6f);
}

TEST(AnimatedReverb, LfoWorksOutItsParabolicSineFromTheTriangle) {
    // The detune modes send a new shift only past 0.05 semitones, so the last bit of the LFO decides a send.
    Lfo lfo;
    lfo.mode = Lfo::Mode::hostLocked;
    lfo.rate = {.synced = true, .beats = 1.0f};
    lfo.routes = {{{Lfo::Target::modDepth, 1.0f, false}, {Lfo::Target::modDepth, 0.0f, false}}};
    for (int step = 0; step < 2000; ++step) {
        const float phase = 0.25f + 0.5f * static_cast<float>(step) / 2000.0f;
        lfo.step({.sampleRate = kRate, .beatPosition = phase}, 1);
        const float triangle = phase < 0.5f ? 2.0f * phase : 1.0f - 2.0f * (phase - 0.5f);
        const float swing = (triangle - 0.5f) * 2.0f;
        const float expected =
            swing > 0.0f ? 1.0f - (1.0f - swing) * (1.0f - swing) : (swing + 1.0f) * (swing + 1.0f) - 1.0f;
        ASSERT_EQ(lfo.modulate(Lfo::Target::modDepth, 0.0f), std::max(expected, 0.0f)) << phase;
    }
}

TEST(AnimatedReverb, PhasesRunInSinglePrecisionAFrameAtATime) {
    const Timing timing{
        .sampleRate = kRate, .tempo = 120.0f, .beatsPerSample = 1.0f / 24000.0f, .samplesPerBeat = 24000.0f};
    Lfo lfo;
    lfo.mode = Lfo::Mode::triggeredRamp;
    lfo.rate = {.synced = false, .hertz = 0.1f};
    lfo.routes = {{{Lfo::Target::modDepth, 1.0f, false}, {Lfo::Target::modDepth, 0.0f, false}}};
    const float increment = 0.1f / kRate;
    float phase = 0.0f;
    for (int block = 0; block < 100; ++block) {
        lfo.step(timing, 480);
        EXPECT_EQ(lfo.modulate(Lfo::Target::modDepth, 0.0f), phase);
        for (int frame = 0; frame < 480; ++frame)
            phase += increment;
    }
}

TEST(AnimatedReverb, AnimationPhaseRunsInSinglePrecisionAFrameAtATime) {
    // The gate of "Rect 1" closes where its phase passes 0.4999. At 0.1 Hz that takes some 240000 frames, over which
    // the rounding of the single-precision phase brings the edge 276 frames early.
    Animator animator;
    animator.setShapes(0, false);
    animator.setDepth(1.0f);
    animator.setBalance(0.0f);
    animator.setSmoothing(0.0f, kRate);
    animator.rate = {.synced = false, .hertz = 0.1f};
    animator.reset(kRate);

    const float increment = 0.1f / kRate;
    float phase = 0.0f;
    std::size_t expectedEdge = 0;
    while ((phase += increment) <= 0.4999f)
        ++expectedEdge;

    constexpr int kBlock = 512;
    Signal left(kBlock);
    Signal right(kBlock);
    for (std::size_t start = 0; start < 5 * 48000; start += kBlock) {
        std::fill(left.begin(), left.end(), 1.0f);
        std::fill(right.begin(), right.end(), 1.0f);
        animator.process({left.data(), right.data(), kBlock}, {.sampleRate = kRate}, 1.0f / kBlock);
        const auto closing = std::find_if(left.begin(), left.end(), [](float gain) { return gain < 1.0f; });
        if (closing != left.end()) {
            EXPECT_EQ(start + static_cast<std::size_t>(closing - left.begin()), expectedEdge);
            return;
        }
    }
    ADD_FAILURE() << "the gate never closed";
}

TEST(AnimatedReverb, InitWorksOutTheBalanceWithTheDepthOfTheLastBlock) {
    // At full balance and a depth of 0.6 the direct path is silent. A load works out the balance before the depth, so
    // after a shallow depth the direct path starts open and closes over the first blocks.
    const auto afterLoad = [](float earlierDepth) {
        EffectRig rig("@T7AnimatedReverb", {.sampleRate = kRate});
        for (const char* section : {"PitchOn", "RevModOn", "DelayOn", "LFOOn", "CompOn"})
            rig.set(section, 0.0f);
        rig.set("Mix", 1.0f);
        rig.set("AniDepth", earlierDepth);
        rig.processSilence(64);
        rig.load({{"AniDepth", 0.6f}, {"AniBalance", 1.0f}});
        return rig.process(noise(4096, 0.5f)).left;
    };
    const Signal closed = afterLoad(0.6f);
    const Signal opening = afterLoad(0.1f);
    Signal difference(closed.size());
    for (std::size_t frame = 0; frame < closed.size(); ++frame)
        difference[frame] = opening[frame] - closed[frame];
    EXPECT_GT(rms(difference), 0.05 * rms(closed));
}

TEST(AnimatedReverb, ReportsTriggersAndLevels) {
    PlainReverb rig({{"Mix", 0.0f}});
    const auto litQueries = [&] {
        float count = 0.0f;
        for (int query = 0; query < 10; ++query)
            count += rig.query(fourCharCode("trig"));
        return count;
    };
    litQueries();
    rig.process(noise(2000, 0.001f));
    litQueries();
    rig.processSilence(1000);
    EXPECT_EQ(litQueries(), 0.0f);
    rig.process(impulse(500, 0.1f), Signal(500));
    EXPECT_EQ(litQueries(), 5.0f);
    const float strength = rig.query(fourCharCode("plck"));
    EXPECT_GE(strength, 0.5f);
    EXPECT_LT(rig.query(fourCharCode("plck")), 0.7f * strength);
    EXPECT_NEAR(rig.query(kOutputLeftQuery), 0.8f, 1e-3f);
    EXPECT_NEAR(rig.query(kOutputRightQuery), 0.4f, 1e-3f);
}

TEST(AnimatedReverb, CompressesOrDucksAtItsRouting) {
    const auto gainDb = [](float level, float mix, float routing) {
        const Signal input = noise(2 * kSecond, level);
        const auto heard = [&](float on) {
            PlainReverb rig({{"CompOn", on}, {"CompDepth", 0.5f}, {"Mix", mix}, {"CompRouting", routing}});
            return rms(lastFrames(rig.process(input).left, 4800));
        };
        return decibels(heard(1.0f) / heard(0.0f));
    };
    // 30 dB of drive: quiet signals get only the make-up, loud ones are held at -30 dB before it.
    EXPECT_NEAR(gainDb(1e-4f, 0.0f, 0.0f), 16.33, 0.1);
    EXPECT_NEAR(gainDb(0.3f, 0.0f, 0.0f), 16.33 - 19.5, 1.5);
    EXPECT_NEAR(gainDb(0.3f, 0.0f, 1.0f), 0.0, 1e-3);
    EXPECT_NEAR(gainDb(1e-4f, 1.0f, 1.0f), 16.33, 0.1);
    EXPECT_NEAR(gainDb(1e-4f, 1.0f, 0.5f), 12.54, 0.1);
    EXPECT_LT(gainDb(0.1f, 1.0f, 0.5f), 4.0);
}

TEST(AnimatedReverb, StagesItsCompressorByTenToTheDriveOverTwenty) {
    // A signal too quiet to be limited passes at unity gain, so each routing hands out exactly its staging gains:
    // drive a = -60 x depth, 10^(a/20) after the limiter, its inverse before, and a make-up of 1/q with
    // q = 1 - (1 - 10^((a + u)/20))^2, u = 12 dB when ducking (at most 12), else 8 dB. At these depths each of the
    // gains lies an ulp or more from 10^(a x 0.05).
    const auto level = [](float decibels) { return std::pow(10.0f, decibels / 20.0f); };
    const auto makeUp = [&](float drive, float unpaidDb) {
        if (drive + unpaidDb >= 0.0f)
            return 1.0f;
        const float rest = 1.0f - level(drive + unpaidDb);
        return 1.0f / (1.0f - rest * rest);
    };
    T7HostInfo host;
    host.setSampleRate(kRate);
    constexpr float kQuiet = 1.0f / 65536.0f;
    const std::vector<float> silentKey(64, 0.0f);
    for (const float depth : {0.3f, 0.35f, 0.405f, 0.408f, 0.427f, 0.6f}) {
        const float drive = depth * -60.0f;
        const float outputGain = level(drive);
        for (const Dynamics::Routing routing : {Dynamics::Routing::mix, Dynamics::Routing::reverb}) {
            Dynamics dynamics(nullptr, &host);
            dynamics.prepare(&host);
            dynamics.configure(routing, depth);
            dynamics.snap();
            std::vector<float> left(64, kQuiet);
            std::vector<float> right(64, -kQuiet);
            dynamics.compress({left.data(), right.data(), 64}, 0.01f);
            const float expected = (kQuiet * (1.0f / outputGain)) * (outputGain * makeUp(drive, 8.0f));
            EXPECT_EQ(left.back(), expected) << depth;
            EXPECT_EQ(right.back(), -expected) << depth;
        }
        Dynamics dynamics(nullptr, &host);
        dynamics.prepare(&host);
        dynamics.configure(Dynamics::Routing::sidechain, depth);
        dynamics.snap();
        std::vector<float> left(64, kQuiet);
        std::vector<float> right(64, kQuiet);
        dynamics.duck({left.data(), right.data(), 64}, silentKey.data(), silentKey.data(), 0.01f);
        EXPECT_EQ(left.back(), kQuiet * std::min(12.0f, makeUp(drive, 12.0f))) << depth;
    }
}

TEST(AnimatedReverb, ShowsSyncedRatesAndReadsItsCompressorTimes) {
    EffectRig rig("@T7AnimatedReverb");
    EXPECT_EQ(rig.text("AniRate"), "20.0 Hz");
    for (const char* sync : {"AniSync", "DelaySync", "LFOSync"})
        rig.set(sync, 1.0f);
    EXPECT_EQ(rig.text("AniRate") + rig.text("DelayTime") + rig.text("LFORate"), "1/32 8D 2 Bars ");

    EXPECT_EQ(rig.type("CompAttack").getDisplayText(1.0f), "20.00 ms");
    EXPECT_EQ(rig.text("CompRelease"), "500 ms");
    EXPECT_NEAR(rig.type("CompRelease").fromText("500", 0.0f), 0.5f, 1e-3f);
    EXPECT_EQ(rig.type("CompAttack").fromText("-1", 0.5f), 0.0f);
    EXPECT_EQ(rig.type("CompAttack").fromText("99", 0.5f), 1.0f);
}

TEST(AnimatedReverb, TellsItsListenerOfEachValueThatASwitchAppliesAgain) {
    struct Listener : kvDSPListener {
        void parameterEvent(kvDSP&, Event event, int index, float) override {
            if (event == Event::valueChanged)
                indexes.push_back(index);
        }
        std::vector<int> indexes;
    };
    using enum AnimatedReverb::Parameter;
    const std::pair<AnimatedReverb::Parameter, std::vector<int>> cases[] = {
        {kPitchOn, {kPitchOn, kPitchDepth, kPitchDepth, kPitchOn}},
        {kModOn, {kModOn, kModDepth, kModDepth, kModOn}},
        {kDelayOn, {kDelayOn, kDelayMix, kDelayMix, kDelayOn}},
        {kDelaySync, {kDelaySync, kDelayTime, kDelayTime, kDelaySync}},
        {kAnimationOn, {kAnimationOn, kAnimationDepth, kAnimationDepth, kAnimationOn}},
        {kAnimationInv, {kAnimationInv, kAnimationMode, kAnimationMode, kAnimationInv}},
        {kAnimationSync, {kAnimationSync, kAnimationRate, kAnimationRate, kAnimationSync}},
        {kLfoOn, {kLfoOn, kLfoDepth1, kLfoDepth1, kLfoDepth2, kLfoDepth2, kLfoOn}},
        {kLfoNotes, {kLfoNotes, kLfoRate, kLfoRate, kLfoNotes}},
        {kCompOn, {kCompOn, kCompDepth, kCompDepth, kCompOn}},
        {kMix, {kMix, kMix}},
        {kPitchAlgorithm, {kPitchAlgorithm}},
    };
    for (const auto& [index, expected] : cases) {
        SCOPED_TRACE(index);
        EffectRig rig("@T7AnimatedReverb");
        Listener listener;
        rig.effect().setListener(&listener);
        rig.effect().setParameter(index, index == kPitchAlgorithm ? 0.0f : 1.0f);
        EXPECT_EQ(listener.indexes, expected);
        rig.effect().setListener(nullptr);
    }
}

TEST(AnimatedReverb, EqualiserTunesItsFiltersToTheirSettingsAtLowRates) {
    struct Case {
        float sampleRate;
        float highpassHz;
        float lowpassHz;
        double probeHz;
    };
    for (const Case& setting : {Case{32000.0f, 20.0f, 16000.0f, 15000.0}, Case{12000.0f, 5950.0f, 5900.0f, 5500.0}}) {
        WetEqualizer equalizer;
        equalizer.lowLevel.target = equalizer.highLevel.target = 1.0f;
        equalizer.highpassHz = setting.highpassHz;
        equalizer.lowpassHz.target = setting.lowpassHz;
        equalizer.reset(setting.sampleRate);
        const auto frames = static_cast<std::size_t>(setting.sampleRate);
        StereoSignal signal{sine(frames, setting.probeHz, setting.sampleRate, 0.1f),
                            sine(frames, setting.probeHz, setting.sampleRate, 0.1f)};
        equalizer.process({signal.left.data(), signal.right.data(), static_cast<int>(frames)}, 1.0f);

        // The library's own filters at the frequencies set, which they keep stable by themselves. The equaliser's
        // high-pass starts afresh every 10 ms, which near the Nyquist frequency costs a little level.
        kvBiquad highpass;
        kvBiquad lowpass;
        highpass.setHighpass(setting.highpassHz, 0.7f, 1.0f, setting.sampleRate, true);
        lowpass.setOnePoleLowpass(setting.lowpassHz, setting.sampleRate, true);
        Signal expected = sine(frames, setting.probeHz, setting.sampleRate, 0.1f);
        for (float& sample : expected)
            sample = lowpass.processOnePole(highpass.process(sample));
        const auto level = [&](SignalView heard) {
            return amplitudeAt(lastFrames(heard, frames / 2), setting.probeHz, setting.sampleRate);
        };
        EXPECT_NEAR(level(signal.left) / level(expected), 1.0, 0.01) << setting.sampleRate;
    }
}

TEST(AnimatedReverb, StaysStableBelowTheRatesThatItsFiltersWereTunedFor) {
    EffectRig rig("@T7AnimatedReverb", {.sampleRate = 22050.0f});
    rig.load({{"PitchDepth", 0.75f}, {"AniColour", 0.33f}});
    const Signal output = rig.process(noise(kSecond, 0.1f)).left;
    EXPECT_TRUE(allFinite(output));
    EXPECT_LT(peak(output), 2.0f);
}

} // namespace
} // namespace Nimb::T7M
