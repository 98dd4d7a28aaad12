#include "effects-library/blocks/generators/Random.h"
#include "effects-library/delays/taps/DelayModulator.h"
#include "effects-library/delays/taps/FilterTap.h"
#include "effects-library/delays/taps/FilterTapDelay.h"
#include "effects-library/delays/taps/MultiTapDelay.h"
#include "effects-library/delays/taps/TapeDelay.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 48000;
constexpr EffectSetup k48kHz{.sampleRate = 48000.0f};

/// What an effect makes of a signal on both channels, once its input has faded in.
StereoSignal settled(EffectRig& rig, const Signal& input) {
    rig.processSilence(kSecond);
    return rig.process(input);
}

TEST(TapeDelay, EchoesLaterOnASlowerTape) {
    struct Case {
        float sampleRate;
        double tempo;
        float time;
        float speed;
        double seconds;
    };
    const Case cases[] = {{48000, 120, 0.375f, 1.0f, 0.5},
                          {48000, 120, 0.375f, 0.5f, 1.0},
                          {96000, 0, 0.375f, 1.0f, 0.5},
                          {48000, 120, 1.0f, 1.0f, 2.0}};
    for (const Case& test : cases) {
        EffectRig rig("@T7TapeDelay", {.sampleRate = test.sampleRate, .tempo = test.tempo});
        rig.load({{"Sync", 1.0f}, {"Time", test.time}, {"Speed", test.speed}, {"Flutter", 0.0f}, {"Mix", 1.0f}});
        EXPECT_NEAR(peakIndex(rig.process(impulse(100000, 0.1f)).left) / test.sampleRate, test.seconds, 2e-4);
    }
}

TEST(TapeDelay, DoublesItsWetLevelAtHalfMix) {
    const auto echoLevel = [](float mix) {
        EffectRig rig("@T7TapeDelay", k48kHz);
        rig.load({{"Mix", mix}});
        return peak(lastFrames(rig.process(impulse(kSecond, 0.1f)).left, kSecond - 1));
    };
    EXPECT_NEAR(echoLevel(0.5f) / echoLevel(0.4999f), 2.0, 0.01);
}

TEST(TapeDelay, RecordsAQuietToneAtJustUnderUnityGain) {
    // The tone is on both inputs, which the record head sums. The record curve's slope at its bias point is 0.891 and
    // its output is halved; the head at full level is heard through the wet gain of half Mix, 0.5, and is panned to the
    // middle, 0.5 a side.
    EffectRig rig("@T7TapeDelay", k48kHz);
    rig.load({{"Feedback", 0.0f}, {"Mix", 1.0f}, {"Highpass", 0.0f}, {"Lowpass", 1.0f}, {"Flutter", 0.0f}});
    const Signal output = rig.process(sine(kSecond, 1000, kSecond, 0.01f)).left;
    EXPECT_NEAR(peak(lastFrames(output, 4800)) / 0.01f, 2.0 * 0.5 * 0.5 * 0.891, 0.02);
}

TEST(TapeDelay, WowBendsThePitch) {
    EffectRig rig("@T7TapeDelay", k48kHz);
    rig.load({{"Time", 0.3533f}, {"Wow", 1.0f}, {"Flutter", 0.0f}, {"Feedback", 0.0f}, {"Mix", 1.0f}});
    const Signal output = rig.process(sine(2 * kSecond, 1000, kSecond, 0.1f)).left;
    EXPECT_GT(toneFrequency(SignalView(output).subspan(58000, 4000), kSecond), 1080);
    EXPECT_LT(toneFrequency(SignalView(output).subspan(82000, 4000), kSecond), 920);
}

TEST(TapeDelay, RingsOnUntilItIsTamed) {
    // Full feedback, 0.7, takes a little over a third off each repeat; a tamed head keeps 0.25 and loses most of it.
    const auto tailAfterHalfASecond = [](bool tamed) {
        EffectRig rig("@T7TapeDelay", k48kHz);
        rig.load({{"Time", 0.1f}, {"Feedback", 1.0f}});
        rig.process(sine(4800, 1000, kSecond));
        if (tamed) {
            EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
        }
        return peak(lastFrames(rig.processSilence(kSecond / 2).left, 4800));
    };
    const float untamed = tailAfterHalfASecond(false);
    EXPECT_GT(untamed, 1e-3f);
    EXPECT_LT(tailAfterHalfASecond(true), untamed * 1e-3f);
}

TEST(TapeDelay, OffersPresetsAndKeepsTheTailOfAStoppedTape) {
    EffectRig rig("@T7TapeDelay", {.blockFrames = 4096});
    rig.load({{"Preset", 1.0f}, {"Speed", 0.0f}});
    EXPECT_EQ((rig.query<std::array<float, 20>>(TapeDelay::kPreset)[6]), 0.69f);
    rig.process(impulse(1));
    for (int block = 0; block < 60; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());
}

TEST(TapeDelay, PlaysBackToTheLastBit) {
    // Four heads off the centre, feedback shared out over more than 1, a driven record head, wow and flutter on a free
    // time, at settings where the feedback, wow and flutter gains would round differently in another order of their
    // terms. The echoes ring on after the input stops.
    kvRandom::threadState() = 12345u;
    EffectRig rig("@T7TapeDelay", k48kHz);
    rig.load({{"Time", 0.07f}, {"Input", 0.9f}, {"Feedback", 0.79f}, {"FlutRate", 0.33f}, {"Flutter", 0.7f},
              {"Wow", 0.61f},  {"On1", 1.0f},   {"On2", 1.0f},       {"On3", 1.0f},       {"On4", 1.0f},
              {"Del1", 0.3f},  {"Del2", 0.55f}, {"Del3", 0.8f},      {"Del4", 1.0f},      {"Pan1", 0.2f},
              {"Pan2", 0.85f}, {"Pan3", 0.6f},  {"Pan4", 0.35f},     {"Fbk1", 0.9f},      {"Fbk2", 0.1f},
              {"Fbk3", 0.8f},  {"Fbk4", 0.95f}, {"Mix", 0.8f}});
    Signal input = noise(12000, 0.9f, 5);
    input.resize(24000, 0.0f);
    const StereoSignal output = rig.process(input);
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    for (const Sample& expected :
         {Sample{6000, -0.179623693f, -0.0036406219f}, Sample{12500, 0.18639341f, 0.0291657131f},
          Sample{15000, 0.00480639562f, 0.00432389835f}, Sample{18000, -6.12030854e-05f, 1.528604e-06f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

TEST(MultiTapDelay, PlacesAndPansItsTapsAndFeedsBackFromTheLast) {
    EffectRig rig("@T7MultiTapDelay", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Feedback", 1.0f}});
    const StereoSignal response = settled(rig, impulse(kSecond, 0.5f));
    const float level = 0.6675f * 0.9974f;
    EXPECT_NEAR(response.left[9000], 0.7071f * level, 1e-3f);
    EXPECT_NEAR(response.left[22500], level, 1e-3f);
    EXPECT_NEAR(response.right[22500], 0.0f, 1e-3f);
    EXPECT_NEAR(response.right[27000], level, 1e-3f);
    EXPECT_NEAR(response.left[36000 + 9000] / response.left[9000], 0.99f * 0.9974f, 1e-3f);
}

TEST(MultiTapDelay, WeighsATapByItsWetGainAndThenTheSquareOfItsLevel) {
    // Panned fully left a tap's gain is the wet gain times the square of its level. Each pair of settings below gives,
    // in that order, the very gain that the second mix gives at full level, so both echoes of an impulse must match
    // bit for bit; taking the level in one factor at a time comes out one step away.
    const auto firstEcho = [](float mix, float level) {
        EffectRig rig("@T7MultiTapDelay", k48kHz);
        rig.load({{"Mix", mix},
                  {"Feedback", 0.0f},
                  {"Tap2", 0.0f},
                  {"Tap3", 0.0f},
                  {"Tap4", 0.0f},
                  {"Tap5", 0.0f},
                  {"Tap1Level", level},
                  {"Tap1Pan", 0.0f}});
        return settled(rig, impulse(kSecond)).left[9000];
    };
    const auto wetGain = [](float mix) { return (2.0f * mix - mix * mix) * 0.6675f; };
    for (const auto& [mix, level, sameGainMix] :
         {std::tuple{0.5075f, 0.76f, 0.249999657f}, {0.501f, 0.708f, 0.210347384f}, {0.50475f, 0.738f, 0.232574239f}}) {
        ASSERT_EQ(wetGain(mix) * (level * level), wetGain(sameGainMix));
        EXPECT_EQ(firstEcho(mix, level), firstEcho(sameGainMix, 1.0f)) << mix << " " << level;
    }
}

TEST(MultiTapDelay, FadesATapFromOneStepInUntilItsPositionReachesTheEndOfABlock) {
    // Faded in from silence, the tap gives its full echo times its share of the new level, frame by frame. The share
    // starts one step in and moves on after each frame; in the block that would pass the end the steps shrink so that
    // the position reaches 1 as the block ends, and from there on the tap plays at its new level.
    const Signal input = noise(2 * kSecond, 0.5f);
    const auto echoes = [&](float levelBefore) {
        EffectRig rig("@T7MultiTapDelay", k48kHz);
        rig.load({{"Mix", 1.0f},
                  {"Feedback", 0.0f},
                  {"Tap2", 0.0f},
                  {"Tap3", 0.0f},
                  {"Tap4", 0.0f},
                  {"Tap5", 0.0f},
                  {"Tap1Level", levelBefore}});
        rig.process(SignalView(input).first(kSecond));
        if (levelBefore != 1.0f)
            rig.set("Tap1Level", 1.0f);
        return rig.process(SignalView(input).subspan(kSecond, 4096)).left;
    };
    const Signal faded = echoes(0.0f);
    const Signal full = echoes(1.0f);

    constexpr int kBlock = 128;
    const float step = 32.0f * (1.0f / 48000.0f);
    std::size_t frame = 0;
    for (float position = step; position != 0.0f;) {
        const float blockStep = std::min(step, (1.0f - position) / kBlock);
        for (int i = 0; i < kBlock; ++i, ++frame) {
            EXPECT_NEAR(faded[frame], full[frame] * position, 1e-6f * std::abs(full[frame])) << frame;
            position += blockStep;
        }
        if (position > 0.99f)
            position = 0.0f;
    }
    EXPECT_EQ(frame, 12 * kBlock);
    for (; frame < faded.size(); ++frame)
        ASSERT_EQ(faded[frame], full[frame]) << frame;
}

TEST(MultiTapDelay, ASettingThatLeavesATapAsItWasStillTakesACrossfadeForWhichTheNextChangeWaits) {
    // Switching a tap on that is on already, giving the mix its own value again or, synced, the tempo again: each
    // starts the tap's crossfade all the same. A new level given a block later waits for it (twelve blocks of 128
    // frames at 48 kHz), then fades in over as long again.
    using Touch = void (*)(EffectRig&);
    const Signal input = noise(2 * kSecond, 0.5f);
    const auto play = [&](Touch touch, float level, bool levelFromTheStart) {
        EffectRig rig("@T7MultiTapDelay", k48kHz);
        if (levelFromTheStart)
            rig.load({{"Tap1Level", level}});
        rig.process(SignalView(input).first(kSecond));
        if (touch != nullptr)
            touch(rig);
        Signal played = rig.process(SignalView(input).subspan(kSecond, 128)).left;
        if (!levelFromTheStart)
            rig.set("Tap1Level", level);
        const Signal rest = rig.process(SignalView(input).subspan(kSecond + 128, 4096)).left;
        played.insert(played.end(), rest.begin(), rest.end());
        return played;
    };
    const Signal before = play(nullptr, 1.0f, true);
    const Signal after = play(nullptr, 0.5f, true);

    const std::pair<const char*, Touch> touches[] = {
        {"the tap switched on again", [](EffectRig& rig) { rig.set("Tap1", 0.9f); }},
        {"the mix given again", [](EffectRig& rig) { rig.set("Mix", rig.get("Mix")); }},
        {"the tempo given again", [](EffectRig& rig) { rig.setTempo(120.0); }},
    };
    constexpr std::size_t kCrossfade = 12 * 128;
    for (const auto& [name, touch] : touches) {
        SCOPED_TRACE(name);
        const Signal waited = play(touch, 0.5f, false);
        for (std::size_t frame = 0; frame < kCrossfade; ++frame)
            ASSERT_EQ(waited[frame], before[frame]) << frame;
        EXPECT_NE(waited[kCrossfade + 127], before[kCrossfade + 127]);
        for (std::size_t frame = 2 * kCrossfade; frame < waited.size(); ++frame)
            ASSERT_EQ(waited[frame], after[frame]) << frame;
    }
}

TEST(MultiTapDelay, RepeatsOnlyTheTapsBehindTheFeedbackPoint) {
    EffectRig rig("@T7MultiTapDelay", k48kHz);
    rig.load({{"Mix", 1.0f}});
    rig.set("To", 0.8f);
    const Signal response = settled(rig, impulse(kSecond, 0.5f)).right;
    EXPECT_NEAR(response[45000] / response[36000], 0.495f, 0.005f);
    EXPECT_NEAR(response[18000], 0.0f, 1e-3f);
    EXPECT_NE(rig.effect().getData(MultiTapDelay::kHasLoopQuery).data, nullptr);
    rig.set("From", 0.0f);
    EXPECT_EQ(rig.effect().getData(MultiTapDelay::kHasLoopQuery).data, nullptr);
}

TEST(MultiTapDelay, ShowsItsDelayAndReportsHalving) {
    EffectRig rig("@T7MultiTapDelay");
    rig.set("Delay", 1.0f);
    EXPECT_EQ(rig.effect().getData(MultiTapDelay::kDelayFitsQuery).size, 4);
    rig.setTempo(60.0);
    EXPECT_EQ(rig.effect().getData(MultiTapDelay::kDelayFitsQuery).size, 0);
    rig.set("Sync", 0.0f);
    const kvParameterType& type = rig.type("Delay");
    EXPECT_EQ(type.getValueText(0.25f) + type.getUnitText(0.25f), "250 ms");
    EXPECT_EQ(type.getValueText(0.5f) + type.getUnitText(0.5f), "1.00 s");
    EXPECT_FLOAT_EQ(type.fromText("250", 0.0f), 0.25f);

    MultiTapDelay withTapTimes(nullptr, nullptr, false);
    withTapTimes.setParameter(MultiTapDelay::kSync, 0.0f);
    const auto row = withTapTimes.getParameterInfo(withTapTimes.findParameter("Tap2Delay"));
    EXPECT_EQ(row->type->getValueText(0.375f), "375");
}

/// Only the last tap, in the centre and without feedback.
void soloLastTap(EffectRig& rig, float filter) {
    for (const char* id : {"Tap1", "Tap2", "Tap3", "Tap4", "Tap5", "Tap6", "Tap7"})
        rig.set(id, 0.0f);
    rig.load({{"Mix", 1.0f}, {"Feedback", 0.0f}, {"MasterDelay", 0.0f}, {"Tap8Pan", 0.5f}, {"Tap8Filter", filter}});
}

TEST(FilterTapDelay, FeedsBackAtTheLinkedOrItsOwnTime) {
    EffectRig rig("@T7FilterTapDelay", k48kHz);
    soloLastTap(rig, 0.0f);
    rig.load({{"Feedback", 0.5f}, {"Tap8Phase", 1.0f}});
    const Signal linked = settled(rig, impulse(kSecond)).left;
    EXPECT_NEAR(linked[6000], -0.9974f, 1e-3f);
    EXPECT_NEAR(linked[12000], -0.4974f, 1e-3f);
    rig.load({{"FeedbackDelay", 6.0f / 17}});
    EXPECT_NEAR(settled(rig, impulse(kSecond)).left[30000], -0.4974f, 1e-3f);
    rig.load({{"Sync", 0.0f}, {"FeedbackDelay", 1.0f}});
    EXPECT_EQ(rig.type("FeedbackDelay").getValueText(1.0f), "Linked");
}

TEST(FilterTapDelay, FiltersEachTapAroundItsCutoff) {
    // The cutoff is 800 Hz; a damping of 1 leaves unity gain where a filter passes.
    const double gains[][3] = {{1, 1, 1}, {1, 1, 0.01}, {0.125, 1, 0.1}, {0.016, 1, 1}};
    for (int type = 0; type < 4; ++type) {
        EffectRig rig("@T7FilterTapDelay", k48kHz);
        soloLastTap(rig, 0.5f);
        rig.load({{"Tap8Cutoff", 0.5f}, {"Tap8Reso", 0.0f}});
        rig.processSilence(kSecond);
        rig.set("Tap8Filter", static_cast<float>(type) / 3);
        const Signal response = settled(rig, impulse(kSecond)).left;
        int band = 0;
        for (const double hz : {100, 800, 8000})
            EXPECT_NEAR(responseAt(response, hz, kSecond) / gains[type][band++], 1.0, 0.12) << type << ", " << hz;
    }
}

TEST(FilterTapDelay, ModulatesThePitch) {
    EffectRig rig("@T7FilterTapDelay", k48kHz);
    soloLastTap(rig, 0.0f);
    rig.load({{"ModMode", 1.0f}, {"ModRate", 0.0f}, {"ModDepth", 1.0f}});
    EXPECT_EQ(rig.type("ModDepth").getValueText(1.0f), "+12.00");
    const Signal tone = sine(kSecond, 1000, kSecond);
    EXPECT_NEAR(toneFrequency(lastFrames(settled(rig, tone).left, 24000), kSecond), 2000, 5);

    // A triangle of 1/16 s at 0.5 Hz holds the pitch a sixteenth up for each second half of its cycle.
    rig.load({{"ModMode", 0.4f}, {"ModRate", std::sqrt(0.1f)}, {"ModDepth", 0.75f}});
    EXPECT_NEAR(toneFrequency(lastFrames(settled(rig, tone).left, 24000), kSecond), 1062.5, 1);
}

TEST(FilterTapDelay, PassesItsInputThroughAHighpassTapTunedBelowTheCoefficientsResolution) {
    // At the lowest Master Cutoff and tap cutoff the corner is 0.1 Hz, whose coefficient rounds to nothing.
    StereoSignal outputs[2];
    for (int highpass = 0; highpass < 2; ++highpass) {
        EffectRig rig("@T7FilterTapDelay", k48kHz);
        soloLastTap(rig, highpass != 0 ? 1.0f : 0.0f);
        rig.load({{"MasterCutoff", 0.0f}, {"Tap8Cutoff", 0.0f}, {"Tap8Reso", 0.0f}});
        outputs[highpass] = settled(rig, noise(kSecond));
    }
    EXPECT_EQ(outputs[1].left, outputs[0].left);
}

TEST(FilterTapDelay, SetsATapsLevelFromItsGainPanAndPolarity) {
    // An unfiltered tap at full Mix, centred and at a Level of 0.5, passes the line at half its level to each side.
    // The tap echoes a sixteenth note, 6000 frames, late.
    const auto firstEcho = [](float level, float pan, float phase) {
        EffectRig rig("@T7FilterTapDelay", k48kHz);
        soloLastTap(rig, 0.0f);
        rig.load({{"Tap8Level", level}, {"Tap8Pan", pan}, {"Tap8Phase", phase}});
        return settled(rig, impulse(kSecond)).left[6000];
    };
    const float line = 2.0f * firstEcho(0.5f, 0.5f, 0.0f);
    for (const float level : {0.3f, 0.55f, 0.77f, 0.93f}) {
        for (const float pan : {0.13f, 0.3f, 0.9f}) {
            for (const float phase : {0.0f, 1.0f}) {
                const float centred = level * level * 4.0f;
                const float offCentre = pan - 0.5f;
                const float panned = centred - centred * 1.1716f * (offCentre * offCentre);
                const float echo = line * (phase < 0.5f ? panned : -panned);
                EXPECT_EQ(firstEcho(level, pan, phase), echo - echo * pan) << level << ", " << pan << ", " << phase;
            }
        }
    }
}

TEST(FilterTap, EvensOutTheLevelOfAHighpass) {
    // A tap that hears 1 after silence gives its level in the first frame of a highpass.
    Ring line;
    line.resize(4);
    float inputs[1] = {}, left[1] = {}, right[1] = {};
    int flags = 0;
    const StereoBlock block{inputs, inputs, left, right, 1, flags};
    for (const float frequency : {0.01f, 0.07f, 0.19f, 0.33f}) {
        for (const float damping : {0.05f, 0.31f, 0.525f, 0.86f}) {
            FilterTap tap;
            tap.mode = FilterTap::Mode::highpass;
            tap.level = 0.37f;
            tap.tune(frequency, damping);
            tap.restart();
            line.clear();
            tap.process(line, block, 1.0f, 1.0f);
            for (int age = 0; age < line.length(); ++age)
                line[age] = 1.0f;
            left[0] = 0.0f;
            tap.process(line, block, 1.0f, 1.0f);

            const float c = 1.0f - std::cos(2.0f * std::numbers::pi_v<float> * std::min(0.4f, frequency));
            const float h = damping * 0.5f * c;
            const float m = std::min(std::sqrt(h * h + 2.0f * c) - h, 1.9f - 0.8f * damping);
            EXPECT_EQ(left[0], 0.37f * (0.8f * damping + 0.2f) * (1.0f - 0.2f * (m * m)))
                << frequency << ", " << damping;
        }
    }
}

TEST(FilterTapDelay, SweepsItsCutoffsBySquaringTheTriangle) {
    for (const float phase : {0.1f, 0.37f, 0.8f, 1.23f, 1.71f}) {
        for (const float depth : {0.4f, 1.7f, 3.45f}) {
            FilterTapDelay::CutoffLfo lfo{.phase = phase, .increment = 1e-4f, .depth = depth};
            const float scale = lfo.advance(64);
            const float b = std::abs(std::fmod(64.0f * 1e-4f + phase, 2.0f) - 1.0f);
            EXPECT_EQ(scale, std::exp(((6.0f - 4.0f * b) * (b * b) - 1.0f) * depth)) << phase << ", " << depth;
        }
    }
}

TEST(FilterTapDelay, SweepsItsCutoffsByTheSquareOfItsDepth) {
    // A Cutoff Depth whose square times the swing rounds differently from the swing times it twice.
    EffectRig rig("@T7FilterTapDelay", k48kHz);
    rig.load({{"CutoffDepth", 0.77f}, {"CutoffRate", 0.8f}, {"Mix", 1.0f}});
    const StereoSignal output = rig.process(noise(24000, 0.7f, 6));
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    for (const Sample& expected :
         {Sample{16000, -0.334879577f, -0.0835132226f}, Sample{20000, -0.103984162f, -0.0158575326f},
          Sample{23999, -0.0657653734f, -0.0117077418f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

/// A modulator at 48 kHz, ready to play.
void start(DelayModulator& modulator, DelayModulator::Mode mode, float rateHz, float depth) {
    modulator.prepare(static_cast<float>(kSecond));
    modulator.mode = mode;
    modulator.setRate(rateHz);
    modulator.setDepth(depth);
    modulator.snap();
    modulator.beginBlock(1.0f);
}

TEST(DelayModulator, HoldsItsRandomDelaysOnFifteenBitSteps) {
    kvRandom::threadState() = 12345u;
    DelayModulator modulator;
    // A cycle of exactly 1024 frames and a depth of 3000 frames. A ramp shows how far back the line is read.
    start(modulator, DelayModulator::Mode::sampleAndHold, static_cast<float>(kSecond) / 1024, 0.25f);
    int checked = 0;
    for (int frame = 0; frame < 12 * 1024; ++frame) {
        const float delayed = modulator.process(static_cast<float>(frame));
        // Each cycle starts from the value that ended the last.
        if (frame >= 4 * 1024 && frame % 1024 == 1023) {
            const float steps = (static_cast<float>(frame) - delayed) / 3000.0f * 32767.0f;
            EXPECT_NEAR(steps, std::round(steps), 0.05f) << frame;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8);
}

TEST(DelayModulator, ReadsItsOldestSampleAtFullDepth) {
    // At full depth and held at the top of its square wave, the sweep asks for a whole second, one frame more than the
    // line holds: it reads the oldest frame, and not the newest one that has taken the place of the second-old one.
    DelayModulator modulator;
    start(modulator, DelayModulator::Mode::square, 0.0f, 0.0f);
    const int held = modulator.lineLength() - 1;
    for (int frame = 0; frame < held + 100; ++frame) {
        const float delayed = modulator.process(static_cast<float>(frame));
        if (frame >= held) {
            ASSERT_EQ(delayed, static_cast<float>(frame - held)) << frame;
        }
    }
}

TEST(DelayModulator, ShiftsThePitchAtItsWrittenSpeed) {
    constexpr float kDepth = 0.9f;
    DelayModulator modulator;
    start(modulator, DelayModulator::Mode::pitch, 0.0f, kDepth);

    // At rest both heads age by step + sweep a frame, with c = e^((0.5 - depth) 1.38629), and cross over a window
    // of twice 0.033 s. A ramp reads as its frame less the age.
    const float c = std::exp((0.5f - kDepth) * 1.38629f);
    const float step = 1.0f - c;
    const float sweep = 1.0f - 1.0f / c - (1.0f - c);
    const float half = std::floor(0.033f * static_cast<float>(kSecond));
    const auto read = [](float now, float whole, float fraction) { return (now - whole) - fraction; };
    float age = 0.0f;
    for (int frame = 0; frame < static_cast<int>(kSecond); ++frame) {
        const auto now = static_cast<float>(frame);
        const float shifted = modulator.process(now);
        age = age + step + sweep;
        if (age < 0.0f)
            age += 2.0f * half;
        else if (age >= 2.0f * half)
            age -= 2.0f * half;
        const float whole = std::floor(age);
        const float fraction = age - whole;
        const float near = read(now, whole, fraction);
        const float far = read(now, whole + (whole < half ? half : -half), fraction);
        const float edge = std::abs(age * (2.0f / (2.0f * half)) - 1.0f);
        if (frame >= 4000) {
            ASSERT_NEAR(shifted, near + (far - near) * (3.0f - 2.0f * edge) * (edge * edge), 1e-3f) << frame;
        }
    }
}

TEST(TapDelays, ChangeTheirTimeWithoutAClick) {
    for (const auto& [typeId, id] : {std::pair{"@T7MultiTapDelay", "Delay"}, {"@T7FilterTapDelay", "MasterDelay"}}) {
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Sync", 0.0f}, {id, 0.2f}, {"Mix", 1.0f}});
        const Signal tone = sine(kSecond, 100, kSecond, 0.1f);
        rig.process(tone);
        Signal output = rig.process(tone).left;
        rig.set(id, 0.237f);
        const Signal changed = rig.process(tone).left;
        output.insert(output.end(), changed.begin(), changed.end());
        const SignalView all = output;
        EXPECT_LT(largestDifference(all.first(all.size() - 1), all.subspan(1)), 0.03f * peak(all)) << typeId;
    }
}

} // namespace
} // namespace Testing
