#include "effects-library/blocks/Ring.h"
#include "effects-library/delays/EchoLine.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/SharedTypes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 48000;
constexpr EffectSetup k48kHz{.sampleRate = 48000.0f};
/// What the 20 Hz low cut leaves of an impulse's first sample.
constexpr float kLowCutGain = 0.99739f;

/// The response to an impulse on the left, once the input has faded in.
StereoSignal leftResponse(EffectRig& rig, std::size_t frames, float level = 1.0f) {
    rig.processSilence(kSecond);
    return rig.process(impulse(frames, level), Signal(frames));
}

float largestJump(SignalView signal) {
    return largestDifference(signal.first(signal.size() - 1), signal.subspan(1));
}

/// An echo line read and written one frame at a time, with its taps and crossfade kept by hand.
struct PlainLine {
    using Stereo = Fendrel::Dsp::Stereo;

    float at(int distance) const {
        const int index = position - distance;
        return samples[static_cast<std::size_t>(index < 0 ? index + std::ssize(samples) : index)];
    }
    Stereo read(EchoTaps pair) const { return {at(pair.left), at(crossed ? std::max(pair.right - 1, 2) : pair.right)}; }
    static float longerSide(EchoTaps pair, Stereo echo) { return pair.left > pair.right ? echo.left() : echo.right(); }
    void write(Stereo frame) {
        samples[static_cast<std::size_t>(position)] = frame.left();
        samples[static_cast<std::size_t>(position) + 1] = frame.right();
        position = (position + 2) % static_cast<int>(samples.size());
    }

    std::vector<float> samples;
    int position = 0;
    bool crossed = false;
    EchoTaps taps;
    EchoTaps incoming;
    float fade = 0.0f;
};

TEST(EchoLine, RunsInStretchesAsFrameByFrame) {
    using Fendrel::Dsp::Stereo;
    constexpr int kFrames = 40;
    constexpr float kFadeStep = 0.02f;
    for (const bool crossed : {false, true}) {
        SCOPED_TRACE(crossed);
        EchoLine line;
        line.resize(kFrames);
        line.crossed = crossed;
        line.target = line.straightTaps(3.0f, 40.0f);
        line.snap();
        PlainLine plain{.samples = std::vector<float>(2 * kFrames),
                        .crossed = crossed,
                        .taps = line.target,
                        .incoming = line.target};

        // What is written depends on what was read, as in a feedback loop.
        const auto sent = [](Stereo echo, float side, int frame) {
            return echo * 0.5f + Stereo(side, static_cast<float>(frame));
        };
        int frame = 0;
        for (const int blockFrames : {7, 64, 1, 100, 33, 90, 5}) {
            const bool fading = blockFrames > 50;
            float fadeStep = 0.0f;
            if (fading) {
                line.target = line.straightTaps(blockFrames * 0.3f, 2.0f);
                line.requestFade();
                line.beginFadeBlock(kFadeStep, blockFrames);
                if (plain.fade == 0.0f)
                    plain.incoming = line.target;
                const float frames = static_cast<float>(blockFrames);
                fadeStep = frames * kFadeStep + plain.fade > 1.0f ? (1.0f - plain.fade) / frames : kFadeStep;
            }
            std::vector<float> expected;
            for (int inBlock = 0; inBlock < blockFrames; ++inBlock) {
                Stereo echo = plain.read(plain.taps);
                float side = PlainLine::longerSide(plain.taps, echo);
                if (fading) {
                    plain.fade += fadeStep;
                    echo = Fendrel::Dsp::blend(echo, plain.read(plain.incoming), plain.fade);
                    side = Fendrel::Dsp::blend(PlainLine::longerSide(plain.taps, echo),
                                               PlainLine::longerSide(plain.incoming, echo), plain.fade);
                }
                expected.insert(expected.end(), {echo.left(), echo.right(), side});
                plain.write(sent(echo, side, frame + inBlock));
            }
            if (plain.fade > 0.99f) {
                plain.taps = plain.incoming;
                plain.fade = 0.0f;
            }

            std::vector<float> actual;
            EchoLine::Run run(line);
            for (int inBlock = 0; inBlock < blockFrames;) {
                const int stretch = fading ? run.beginStretch<true>(blockFrames - inBlock)
                                           : run.beginStretch<false>(blockFrames - inBlock);
                for (int inStretch = 0; inStretch < stretch; ++inStretch, ++inBlock) {
                    const Stereo echo = fading ? run.read<true>(inStretch) : run.read<false>(inStretch);
                    const float side = fading ? run.longerSide<true>(echo) : run.longerSide<false>(echo);
                    actual.insert(actual.end(), {echo.left(), echo.right(), side});
                    run.write(inStretch, sent(echo, side, frame + inBlock));
                }
                run.endStretch(stretch);
            }
            run.finish();
            if (fading)
                line.endFadeBlock();
            ASSERT_EQ(actual, expected) << "from frame " << frame;
            frame += blockFrames;
        }
    }
}

TEST(EchoLine, StepsEachLevelByItsDistanceTimesTheFadeStepOverWhatIsLeftOfTheFade) {
    // A third of the way into a fade, each level is given its distance times the step of a frame over the 0.7 that is
    // left. Taking the step over what is left first rounds differently for these distances.
    EchoLine line;
    line.resize(16);
    line.requestFade();
    line.beginFadeBlock(0.3f, 1);
    EchoLine::Run run(line);
    run.beginStretch<true>(1);
    run.read<true>(0);
    run.finish();
    line.endFadeBlock();
    for (const float distance : {0.1f, 0.3f, 0.9f, -0.45f}) {
        RampedValue level{.target = distance};
        line.beginFadeBlock(0.3f, 1, level);
        EXPECT_EQ(level.step, distance * 0.3f / (1.0f - 0.3f)) << distance;
    }
}

TEST(EchoLine, ShortensTheLastStepOfAFadeOnlyWhenTheBlocksStepsWouldCarryItPastTheEnd) {
    // 17 blocks of 195 frames at a step of 1/3315 make the whole fade. In the last one the 195 steps take the fade from
    // 16/17 to 1 in float, not beyond, so the step stays as it is, although it is a bit above what is left of the way
    // over the frames.
    constexpr float kStep = 1.0f / 3315.0f;
    constexpr int kFrames = 195;
    EchoLine line;
    line.resize(500);
    line.requestFade();
    float fade = 0.0f;
    RampedValue level{.target = 0.001f};
    for (int block = 0; block < 17; ++block) {
        const float before = fade;
        for (int frame = 0; frame < kFrames; ++frame)
            fade += kStep;
        const float distance = level.target - level.current;
        line.beginFadeBlock(kStep, kFrames, level);
        EXPECT_EQ(level.step, distance * kStep / (1.0f - before)) << block;
        EchoLine::Run run(line);
        for (int frame = 0; frame < kFrames;) {
            const int stretch = run.beginStretch<true>(kFrames - frame);
            for (int inStretch = 0; inStretch < stretch; ++inStretch)
                run.read<true>(inStretch);
            run.endStretch(stretch);
            frame += stretch;
        }
        run.finish();
        line.endFadeBlock(level);
        level.target += 0.001f;
    }
    EXPECT_FALSE(line.isFading());
}

TEST(Delay, RoutesItsRepeatsByMode) {
    struct Case {
        float mode;
        float first[2];
        float second[2];
    };
    const Case cases[] = {
        {0.0f, {0.374f, 0.374f}, {0.177f, 0.177f}}, {0.5f, {0.748f, 0}, {0.354f, 0}}, {1.0f, {0, 0.748f}, {0.354f, 0}}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        EffectRig rig("@T7Delay", k48kHz);
        rig.set("Mode", test.mode);
        const StereoSignal response = leftResponse(rig, 48001);
        EXPECT_FLOAT_EQ(response.left[0], 0.75f);
        EXPECT_NEAR(response.left[24000], test.first[0], 1e-3f);
        EXPECT_NEAR(response.right[24000], test.first[1], 1e-3f);
        EXPECT_NEAR(response.left[48000], test.second[0], 1e-3f);
        EXPECT_NEAR(response.right[48000], test.second[1], 1e-3f);
    }
}

TEST(Delay, CrossesItsRepeatsAsEachSideLessTheDifferenceOfBothToTheLastBit) {
    // In Cross mode each side of the line takes its own sum less the difference of the two sums, which rounds unlike a
    // plain exchange; the wet gain is 2x - x^2, which at Mix 0.3 rounds unlike (2 - x) x. The echoes ring on after the
    // input stops.
    struct Case {
        const char* typeId;
        std::initializer_list<EffectRig::Setting> envelope;
        StereoSample samples[4];
    };
    const Case cases[] = {
        {"@T7Delay",
         {},
         {{3000, 0.700320423f, -0.251772761f},
          {9000, -0.0181764793f, 0.394332886f},
          {15000, 0.00231819972f, 0.00368801272f},
          {20000, 7.48559751e-06f, 1.17100672e-06f}}},
        {"@T7DynamicDelay",
         {{"EnvFbk", 0.8f}, {"EnvMix", 0.3f}, {"EnvRate", 0.4f}},
         {{3000, 0.65683943f, -0.157645732f},
          {9000, 0.0130793806f, 0.468012214f},
          {15000, 0.000867614697f, 0.00138028397f},
          {20000, 7.41242673e-07f, 1.21237719e-07f}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typeId);
        EffectRig rig(test.typeId, k48kHz);
        for (const EffectRig::Setting& setting : test.envelope)
            rig.set(setting.id, setting.value);
        rig.load({{"Mode", 1.0f},
                  {"Sync", 0.0f},
                  {"Time", 0.05f},
                  {"Feedback", 0.6f},
                  {"Width", 0.8f},
                  {"LowCut", 0.3f},
                  {"HighCut", 0.5f},
                  {"Mix", 0.3f}});
        const StereoSignal output = rig.processNoiseThenSilence(12000, 24064, 0.9f, 5, 6);
        for (const StereoSample& expected : test.samples) {
            EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
            EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
        }
    }
}

TEST(Delay, EchoesAFrameLateWhenTheTempoLeavesLessThanTwo) {
    // A sixteenth at 480000 BPM is 1.5 frames at 48 kHz. One frame still reads behind the write position.
    EffectRig rig("@T7Delay", k48kHz);
    rig.load({{"Mode", 0.5f}, {"Time", 0.0f}, {"Feedback", 0.0f}, {"Mix", 1.0f}});
    rig.setTempo(480000.0);
    const StereoSignal response = leftResponse(rig, 100);
    EXPECT_EQ(onset(response.left, 1e-3f), 1u);
}

TEST(Echoes, SendTheSameWetSignalToBothSidesWhenMono) {
    struct Case {
        const char* typeId;
        std::initializer_list<EffectRig::Setting> settings;
    };
    const Case cases[] = {
        {"@T7Delay", {{"Mode", 0.0f}, {"Mix", 1.0f}, {"Time", 0.05f}}},
        {"@T7DynamicDelay", {{"Mode", 0.0f}, {"Mix", 1.0f}, {"Time", 0.05f}, {"EnvMix", 0.5f}}},
        {"@T7DiffusorDelayMKII", {{"Width", 0.0f}, {"Mix", 1.0f}, {"Sync", 0.0f}, {"Delay", 0.2f}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typeId);
        EffectRig rig(test.typeId, k48kHz);
        rig.load(test.settings);
        const StereoSignal response = rig.process(noise(kSecond, 0.5f, 1), noise(kSecond, 0.3f, 2));
        EXPECT_GT(peak(response.left), 0.01f);
        EXPECT_EQ(response.left, response.right);
    }
}

TEST(Delay, GivesItsShorterSideMoreFeedback) {
    EffectRig rig("@T7Delay", k48kHz);
    rig.load({{"Mode", 0.5f}, {"Ratio", 0.0f}, {"Mix", 1.0f}});
    rig.processSilence(kSecond);
    const StereoSignal response = rig.process(impulse(48001));
    EXPECT_NEAR(response.left[24000] / response.left[12000], std::sqrt(0.475f) * kLowCutGain, 1e-3f);
    EXPECT_NEAR(response.right[48000] / response.right[24000], 0.475f * kLowCutGain, 1e-3f);
}

TEST(Delay, RaisesItsShorterSidesFeedbackToAPowerThroughTheLogarithm) {
    // A beat at Ratio 0 and half a beat at Ratio 1 both repeat the left side every 12000 frames; the first is the
    // shorter side, with 0.95 x 0.07 raised to 0.5, and the second feeds back 0.95 x 0.271448344 as it stands. As
    // exp(0.5 ln 0.0665) the two are one float, one step away from powf(0.0665, 0.5).
    EffectRig shorter("@T7Delay", k48kHz);
    shorter.load({{"Mode", 0.5f}, {"Time", 0.375f}, {"Ratio", 0.0f}, {"Feedback", 0.07f}, {"Mix", 1.0f}});
    EffectRig longer("@T7Delay", k48kHz);
    longer.load({{"Mode", 0.5f}, {"Time", 0.1875f}, {"Ratio", 1.0f}, {"Feedback", 0.271448344f}, {"Mix", 1.0f}});
    const Signal repeats = leftResponse(shorter, 48001).left;
    EXPECT_GT(std::abs(repeats[36000]), 1e-3f);
    EXPECT_EQ(repeats, leftResponse(longer, 48001).left);
}

TEST(Echoes, WriteOneMonoSumToBothSidesOfTheirLine) {
    // Each side hears the same line at its own time, so the later side repeats the earlier one to the bit.
    const auto play = [](EffectRig&& rig) {
        rig.set("Mix", 1.0f);
        rig.processSilence(kSecond);
        return rig.process(noise(kSecond, 0.5f, 1), noise(kSecond, 0.5f, 2));
    };
    const auto firstSound = [](const Signal& side) {
        return std::ranges::find_if(side, [](float sample) { return std::abs(sample) > 1e-3f; }) - side.begin();
    };
    EffectRig delay("@T7Delay", k48kHz);
    delay.load({{"Mode", 0.0f}, {"Sync", 0.0f}, {"Time", 0.1f}, {"Ratio", 0.0f}});
    EffectRig vacuum("@T7VacuumDelay", k48kHz);
    vacuum.load({{"Sync", 0.0f}, {"Time", 0.05f}});
    for (auto* rig : {&delay, &vacuum}) {
        const StereoSignal output = play(std::move(*rig));
        const auto [early, late] = firstSound(output.left) < firstSound(output.right)
                                       ? std::pair(&output.left, &output.right)
                                       : std::pair(&output.right, &output.left);
        const std::ptrdiff_t lag = firstSound(*late) - firstSound(*early);
        ASSERT_GT(lag, 0);
        std::size_t differing = 0;
        for (std::size_t frame = 0; frame + lag < kSecond; ++frame)
            differing += (*early)[frame] != (*late)[frame + lag];
        EXPECT_EQ(differing, 0u);
    }
}

TEST(Echoes, FadeInTheAntiDenormalOffsetOfEachSideOfAStereoLine) {
    struct Case {
        const char* typeId;
        float mode;
        bool fadesIn;
    };
    // The mono sum takes its offset after the fade-in gain.
    const Case cases[] = {
        {"@T7Delay", 0.0f, false}, {"@T7Delay", 0.5f, true}, {"@T7Delay", 1.0f, true}, {"@T7DynamicDelay", 0.5f, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.typeId << " in mode " << test.mode);
        EffectRig rig(test.typeId);
        rig.load({{"Mode", test.mode}, {"Sync", 0.0f}, {"Time", 0.0f}});
        // Right after `init` the line holds nothing but what the first frames wrote.
        const StereoSignal output = rig.processSilence(1000);
        for (const Signal* side : {&output.left, &output.right}) {
            const auto first = std::ranges::find_if(*side, [](float sample) { return sample != 0.0f; });
            ASSERT_NE(first, side->end());
            if (test.fadesIn)
                EXPECT_LT(std::abs(*first), 1e-10f);
            else
                EXPECT_GT(std::abs(*first), 5e-9f);
        }
    }
}

TEST(Echoes, FollowTheTempoAndHalveWhatTheirLinesCannotHold) {
    struct Case {
        const char* typeId;
        const char* timeId;
        double tempo;
        std::size_t echoFrame;
    };
    const Case cases[] = {{"@T7Delay", "Time", 60.0, 176400},          {"@T7DynamicDelay", "Time", 240.0, 88200},
                          {"@T7FinalDelay", "Time", 60.0, 176399},     {"@T7VacuumDelay", "Time", 30.0, 176400},
                          {"@T7DiffuserDelay", "Delay", 40.0, 132300}, {"@T7DiffusorDelayMKII", "Delay", 120.0, 44100}};
    for (const Case& test : cases) {
        EffectRig rig(test.typeId);
        rig.load({{test.timeId, 1.0f}, {"Mix", 1.0f}});
        if (rig.effect().findParameter("Diffusion") >= 0)
            rig.set("Diffusion", 0.0f);
        rig.setTempo(test.tempo);
        rig.setTempo(0.0);
        // The four shortest allpasses let an impulse through at once, a sixteenth as strong and four frames early.
        const std::size_t lead = rig.effect().findParameter("Diffusion") >= 0 ? 4 : 0;
        EXPECT_EQ(onset(leftResponse(rig, 180000).right, 1e-3f), test.echoFrame - lead) << test.typeId;
    }
}

TEST(Echoes, ShowTheirTimeByTheirOwnSync) {
    struct Case {
        const char* typeId;
        const char* timeId;
        const char* synced;
        const char* longest;
    };
    for (const Case& test : {Case{"@T7Delay", "Time", "4 ", "4.00 s"},
                             {"@T7DynamicDelay", "Time", "4 ", "4.00 s"},
                             {"@T7FinalDelay", "Time", "1/8D ", "2.00 s"},
                             {"@T7VacuumDelay", "Time", "8D ", "6.00 s"},
                             {"@T7DiffusorDelayMKII", "Delay", "1/16D ", "1000 ms"}}) {
        EffectRig synced(test.typeId);
        EffectRig free(test.typeId);
        free.load({{"Sync", 0.0f}, {test.timeId, 1.0f}});
        EXPECT_EQ(synced.text(test.timeId), test.synced);
        EXPECT_EQ(free.text(test.timeId), test.longest);
        free.set(test.timeId, 0.0f);
        EXPECT_EQ(free.text(test.timeId), "1 ms");
    }
}

TEST(Echoes, CrossfadeThroughChangesOfTimeThatOverlap) {
    const Signal tone = sine(2 * kSecond, 101.0, kSecond, 0.25f);
    for (const char* typeId : {"@T7Delay", "@T7FinalDelay", "@T7VacuumDelay"}) {
        SCOPED_TRACE(typeId);
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Sync", 0.0f}, {"Time", 0.1f}, {"Feedback", 0.0f}, {"Mix", 1.0f}});
        Signal output = rig.process(SignalView(tone).first(kSecond)).right;
        for (const auto& [time, frames] : {std::pair{0.13f, 512u}, {0.0f, 8000u}}) {
            rig.set("Time", time);
            const Signal more = rig.process(SignalView(tone).subspan(output.size(), frames)).right;
            output.insert(output.end(), more.begin(), more.end());
        }
        // The tone's own steepest step is 0.0033.
        EXPECT_LT(largestJump(output), 0.004f);
        EXPECT_LE(peakIndex(leftResponse(rig, 8000).right), 48u);
    }
}

TEST(Echoes, KeepTheirTailOpenUntilTheEchoHasSounded) {
    for (const char* typeId : {"@T7Delay", "@T7FinalDelay", "@T7VacuumDelay", "@T7DiffuserDelay"}) {
        EffectRig rig(typeId, {.sampleRate = 48000.0f, .blockFrames = 480});
        rig.set("Mix", 0.5f);
        rig.process(impulse(480));
        int blocks = 0;
        while (blocks < 3000 && !rig.tailEndsWithNextBlock())
            ++blocks;
        EXPECT_GE(blocks, 400) << typeId;
        EXPECT_LT(blocks, 3000) << typeId;
    }
}

TEST(Delay, CountsItsTailOnlyInBlocksWithoutACrossfade) {
    // At 44.1 kHz a crossfade covers 32 / 44100 of the way a frame: 1378 frames, ended within the 11th block of 128.
    constexpr int kCrossfadeBlocks = 11;
    for (const char* typeId : {"@T7Delay", "@T7DynamicDelay"}) {
        int silentBlocks[2] = {};
        for (const bool changed : {false, true}) {
            EffectRig rig(typeId);
            rig.load({{"Mix", 0.0f}});
            rig.process(Signal(128, 0.5f));
            if (changed)
                rig.set("Width", 0.5f);
            int& blocks = silentBlocks[changed ? 1 : 0];
            while (blocks < 5000 && !rig.tailEndsWithNextBlock())
                ++blocks;
        }
        // Two line lengths of 4 s are 352800 frames, which the 2757th block of 128 uses up.
        EXPECT_EQ(silentBlocks[0], 2757) << typeId;
        EXPECT_EQ(silentBlocks[1], 2757 + kCrossfadeBlocks) << typeId;
    }
}

TEST(Delay, KeepsTheTailOfWhatItHeardInACrossfade) {
    // An impulse that comes while the line fades into new taps, long after the tail of all else has ended.
    EffectRig rig("@T7Delay");
    rig.load({{"Sync", 0.0f}, {"Feedback", 0.0f}});
    while (!rig.tailEndsWithNextBlock()) {
    }
    rig.set("Width", 0.5f);
    rig.process(impulse(128));
    int blocks = 0;
    while (blocks < 5000 && !rig.tailEndsWithNextBlock())
        ++blocks;
    // Its echo comes 500 ms later, in the 173rd block of 128, and the tail runs on from there.
    EXPECT_GT(blocks, 173);
}

TEST(Echoes, StayBoundedWithAFilterBeyondTheNyquistFrequency) {
    for (const auto& [typeId, id] :
         {std::pair{"@T7Delay", "HighCut"}, {"@T7FinalDelay", "FdbkResoFreq"}, {"@T7MultiTapDelay", "HighCut"}}) {
        EffectRig rig(typeId, {.sampleRate = 16000.0f});
        rig.load({{id, 0.98f}});
        const Signal output = rig.process(noise(kSecond, 0.1f)).left;
        EXPECT_TRUE(allFinite(output) && peak(output) < 1.0f) << typeId;
    }
}

TEST(Echoes, FallSilentOnAllSoundOffAndOnTheirClearCommand) {
    constexpr std::uint8_t kAllSoundOff[] = {0xB0, 120, 0};
    for (const auto& [typeId, command] : {std::pair{"@T7FinalDelay", 11}, {"@T7VacuumDelay", 8}}) {
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Mix", 1.0f}});
        leftResponse(rig, 1000);
        EXPECT_TRUE(rig.effect().handleMidiEvent(kAllSoundOff));
        EXPECT_LT(peak(rig.processSilence(kSecond).right), 1e-6f) << typeId;
        leftResponse(rig, 1000);
        EXPECT_TRUE(rig.effect().handleCommand(command, nullptr, 0));
        EXPECT_LT(peak(rig.processSilence(kSecond).right), 1e-6f) << typeId;
    }
}

TEST(DynamicDelay, DucksItsEchoesUnderTheInput) {
    EffectRig rig("@T7DynamicDelay", k48kHz);
    rig.load({{"Mix", 1.0f}, {"EnvRate", 0.0f}});
    EXPECT_EQ(peak(lastFrames(rig.process(sine(kSecond, 1000.0, kSecond, 0.5f)).left, 20000)), 0.0f);
    // The ducked feedback has added nothing to what is in the line.
    EXPECT_NEAR(peak(lastFrames(rig.processSilence(20000).left, 4000)), 0.5f, 0.01f);
}

TEST(DynamicDelay, GatesItsFeedbackInTheGaps) {
    EffectRig rig("@T7DynamicDelay", k48kHz);
    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("PTCC"), nullptr, 0));
    EXPECT_EQ(rig.text("Time"), "500 ms");
    rig.load({{"Mix", 1.0f}, {"EnvRate", 0.0f}, {"EnvMix", 0.5f}, {"EnvFbk", 1.0f}});
    const Signal response = leftResponse(rig, 60000).left;
    EXPECT_NEAR(peak(response), 0.5f * kLowCutGain, 1e-3f);
    EXPECT_LT(peak(lastFrames(response, 20000)), 1e-6f);
}

TEST(Echoes, CrossOverWithHopsThatDifferByAFrame) {
    for (const char* typeId : {"@T7FinalDelay", "@T7VacuumDelay"}) {
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Mix", 1.0f}});
        if (rig.effect().findParameter("Mode") >= 0)
            rig.set("Mode", 0.0f);
        const StereoSignal response = leftResponse(rig, 40000);
        EXPECT_EQ(onset(response.right, 1e-3f), 17999u) << typeId;
        EXPECT_EQ(onset(response.left, 1e-3f), 35999u) << typeId;
    }
}

TEST(Echoes, CrossAFrameLateWhenTheTempoLeavesLessThanTwo) {
    // At 240000 BPM the shortest note is a frame and a half at 48 kHz. Crossed, the right output reads the other side a
    // frame more recent than its tap, which from a tap of one frame would be the frame about to be written, a line's
    // length old. It reads the frame before, also while it crosses over from taps that were set for straight reading.
    struct Case {
        const char* typeId;
        std::initializer_list<EffectRig::Setting> straight;
        EffectRig::Setting crossing;
        std::size_t lineFrames;
    };
    const Case cases[] = {
        {"@T7FinalDelay",
         {{"Time", 0.0f}, {"Ratio", 0.3f}, {"Feedback", 0.0f}, {"Mix", 1.0f}},
         {"Ratio", 0.5f},
         4 * kSecond},
        {"@T7VacuumDelay",
         {{"Mode", 1.0f}, {"Time", 0.0f}, {"Feedback", 0.0f}, {"HighCut", 1.0f}, {"Mix", 1.0f}},
         {"Mode", 0.0f},
         12 * kSecond},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typeId);
        EffectRig rig(test.typeId, k48kHz);
        rig.load(test.straight);
        rig.setTempo(240000.0);
        rig.processSilence(kSecond);
        rig.process(impulse(test.lineFrames - 300));
        rig.set(test.crossing.id, test.crossing.value);
        EXPECT_LT(peak(rig.processSilence(kSecond).right), 1e-6f);

        const StereoSignal fromLeft = rig.process(impulse(100), Signal(100));
        const StereoSignal fromRight = rig.process(Signal(100), impulse(100));
        EXPECT_EQ(onset(fromLeft.right, 1e-3f), 1u);
        EXPECT_EQ(onset(fromRight.left, 1e-3f), 1u);
    }
}

TEST(FinalDelay, TurnsDownTheLongerSideOfARatio) {
    EffectRig rig("@T7FinalDelay", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Ratio", 0.25f}, {"Feedback", 0.0f}});
    rig.processSilence(kSecond);
    const StereoSignal response = rig.process(impulse(20000, 0.5f));
    EXPECT_EQ(peakIndex(response.left), 13545u);
    EXPECT_EQ(peakIndex(response.right), 18000u);
    EXPECT_NEAR(peak(response.right) / peak(response.left), 0.671f, 1e-3f);
}

TEST(FinalDelay, WeighsTheBalanceByWidthAndWhatTheFeedbackLeaves) {
    // Left 13545 frames, right 18000: the delays in the line's interleaved samples are 27090 and 35999. Full feedback
    // leaves the balance at 1, and the feedback first reaches an output after 31545 frames.
    const auto response = [](float width, float feedback) {
        EffectRig rig("@T7FinalDelay", k48kHz);
        rig.load({{"Mix", 1.0f}, {"Ratio", 0.25f}, {"Width", width}, {"Feedback", feedback}});
        return rig.process(impulse(31000, 0.5f)).right;
    };
    const float ratio = 27090.0f / 35999.0f;
    for (const auto& [width, feedback] : {std::pair{0.3f, 0.7f}, {0.65f, 0.1f}, {0.8f, 0.33f}, {0.9f, 0.45f}}) {
        const float balance = 1.0f - (1.0f / ratio - 1.0f) * width * (1.0f - feedback);
        const Signal unbalanced = response(width, 1.0f);
        const Signal balanced = response(width, feedback);
        int wrong = 0;
        for (std::size_t frame = 0; frame < balanced.size(); ++frame)
            wrong += balanced[frame] != unbalanced[frame] * balance ? 1 : 0;
        EXPECT_EQ(wrong, 0) << width << ", " << feedback;
    }
}

TEST(FinalDelay, ResonatesAndLimitsToTheLastBit) {
    // The resonance's peak, the feedback that it leaves and a limiter that the loud echoes drive, at a resonance where
    // the peak and the feedback would round differently in another order of their terms.
    EffectRig rig("@T7FinalDelay", k48kHz);
    rig.load({{"Sync", 0.0f},
              {"Time", 0.2f},
              {"Feedback", 0.7f},
              {"FdbkFilterReso", 0.507f},
              {"FdbkResoFreq", 0.4f},
              {"Mix", 0.8f}});
    const StereoSignal output = rig.process(noise(30000, 0.9f, 3), noise(30000, 0.9f, 4));
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    for (const Sample& expected :
         {Sample{8000, -0.270348608f, -0.0128750848f}, Sample{16000, -0.765029192f, 0.571716368f},
          Sample{24000, 0.307818502f, -0.134997129f}, Sample{29999, 0.362588495f, 0.396176398f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

TEST(FinalDelay, ResonatesUpToItsLimiter) {
    EffectRig rig("@T7FinalDelay", k48kHz);
    const auto settledLevel = [&rig](float feedback) {
        rig.load({{"Mix", 1.0f}, {"Sync", 0.0f}, {"Time", 0.1f}, {"FdbkFilterReso", 1.0f}, {"Feedback", feedback}});
        return peak(lastFrames(rig.process(sine(kSecond, 1000.0, kSecond, 0.05f)).left, 4000));
    };
    EXPECT_NEAR(settledLevel(0.0f), 0.2f, 0.002f);
    EXPECT_NEAR(settledLevel(1.0f), 0.72f, 0.06f);
}

TEST(VacuumDelay, BouncesTheMonoSumFromRightToLeft) {
    EffectRig rig("@T7VacuumDelay", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Feedback", 1.0f}, {"LowCut", 0.0f}, {"HighCut", 1.0f}});
    const StereoSignal response = leftResponse(rig, 54001);
    EXPECT_NEAR(response.right[18000], 0.5f * kLowCutGain, 1e-3f);
    EXPECT_NEAR(response.left[36000], 0.5f * kLowCutGain, 1e-3f);
    EXPECT_NEAR(response.right[54000], 0.49f * kLowCutGain * kLowCutGain, 1e-3f);
    EXPECT_EQ(onset(response.left, 1e-3f), 36000u);
}

TEST(VacuumDelay, FeedsBackAndFiltersItsRepeatsToTheLastBit) {
    // Crossed repeats at a feedback whose gain 1 - (1 - x)^2 and cut-off corners 20 * 50^x and 1000 * 20^x Hz would
    // each round differently in another form. The echoes ring on after the input stops.
    EffectRig rig("@T7VacuumDelay", k48kHz);
    rig.load({{"Mode", 0.0f},
              {"Sync", 0.0f},
              {"Time", 0.05f},
              {"Feedback", 0.41f},
              {"LowCut", 0.33f},
              {"HighCut", 0.44f},
              {"Mix", 0.7f}});
    const StereoSignal output = rig.processNoiseThenSilence(12000, 24064, 0.9f, 5, 6);
    for (const StereoSample& expected :
         {StereoSample{3000, 0.370759517f, 0.12089704f}, StereoSample{15000, -0.00184617774f, -0.0157564376f},
          StereoSample{20000, -0.000381398509f, 0.000728488085f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

TEST(DiffusedEchoes, SmearAnImpulseWithoutLossAndSpreadItsSides) {
    for (const auto& [typeId, leftLag] : {std::pair{"@T7DiffuserDelay", 960}, {"@T7DiffusorDelayMKII", -960}}) {
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Mix", 1.0f}, {"Fdbk", 0.0f}, {"HiDamp", 1.0f}, {"Diffusion", 0.5f}});
        const StereoSignal response = rig.process(impulse(kSecond));
        EXPECT_EQ(static_cast<int>(onset(response.left, 1e-3f)) - static_cast<int>(onset(response.right, 1e-3f)),
                  leftLag);
        EXPECT_LT(peak(response.left), 0.5f);
        EXPECT_NEAR(rms(response.left) * std::sqrt(kSecond), 1.0, 0.01) << typeId;
    }
}

TEST(DiffusedEchoes, StartFromAnEmptyLineAfterAChangeAndLeaveTheDrySignalAlone) {
    for (const char* typeId : {"@T7DiffuserDelay", "@T7DiffusorDelayMKII"}) {
        EffectRig rig(typeId, k48kHz);
        rig.load({{"Mix", 0.0f}});
        const Signal input = noise(8000);
        rig.set("Delay", 0.5f);
        const StereoSignal output = rig.process(input);
        // While the line fades, the output is the sum of the mixed signal and the input, each at its share of the
        // fade: at no mix that is the input to within a rounding, except that the first diffuser leans its mix to one
        // side. Once the fade is over, at 3000 frames, both leave the input alone.
        constexpr std::size_t kFadeFrames = 3000;
        EXPECT_EQ(largestDifference(lastFrames(output.left, 8000 - kFadeFrames), lastFrames(input, 8000 - kFadeFrames)),
                  0.0f)
            << typeId;
        EXPECT_EQ(
            largestDifference(lastFrames(output.right, 8000 - kFadeFrames), lastFrames(input, 8000 - kFadeFrames)),
            0.0f)
            << typeId;
        if (std::string_view(typeId) == "@T7DiffusorDelayMKII") {
            // The weighed sum rounds by at most one unit in the last place, which is half the epsilon below 1.
            constexpr float kOneRounding = std::numeric_limits<float>::epsilon() / 2.0f;
            EXPECT_LE(largestDifference(output.left, input), kOneRounding);
            EXPECT_LE(largestDifference(output.right, input), kOneRounding);
        }

        rig.set("Mix", 1.0f);
        rig.set("Delay", 0.6f);
        EXPECT_LT(peak(lastFrames(rig.processSilence(kSecond).left, 46000)), 1e-3f) << typeId;

        // An init in the middle of a fade-out must not let the fade run on and empty the line.
        rig.set("Delay", 0.4f);
        rig.processSilence(256);
        rig.init();
        EXPECT_GT(peak(rig.process(impulse(12000)).left), 0.01f) << typeId;
    }
}

TEST(DiffuserDelay, DampsAndMixesTheFirstEchoByItsLaws) {
    // Without diffusion the four allpasses each pass on minus half of what reaches an empty line, so the first echo of
    // an impulse is the damped input over 16, exactly; the first frame of the damping holds its coefficient. The
    // second diffuser shares the line and the mix, but cuts the lows of its reads.
    const auto firstEcho = [](float mix, float damping) {
        EffectRig rig("@T7DiffuserDelay", k48kHz);
        rig.load({{"Mix", mix}, {"Fdbk", 0.0f}, {"Diffusion", 0.0f}, {"HiDamp", damping}});
        const Signal left = rig.process(impulse(kSecond)).left;
        return 16.0f * left[onset(lastFrames(left, kSecond - 1), 1e-4f) + 1];
    };
    for (const float mix : {0.3f, 0.37f, 0.61f, 0.77f, 0.9f})
        EXPECT_EQ(firstEcho(mix, 1.0f), 2.0f * mix - mix * mix) << "mix " << mix;
    for (const float damping : {0.05f, 0.1f, 0.35f, 0.6f, 0.9f}) {
        const float radiansPerSecond = 95000.0f * (damping * damping * damping) + 5000.0f;
        EXPECT_EQ(firstEcho(1.0f, damping), 1.0f - std::exp(-radiansPerSecond * (1.0f / 48000.0f)))
            << "damping " << damping;
    }
}

TEST(DiffuserDelay, LeansItsMixToTheLeftWhileATimeChangeFades) {
    EffectRig rig("@T7DiffuserDelay", k48kHz);
    rig.load({{"Mix", 0.0f}});
    rig.process(Signal(4000, 0.5f));
    rig.set("Delay", 0.5f);
    // The fade out and the fade in take 1500 frames each at 48 kHz.
    const StereoSignal output = rig.process(Signal(4000, 0.5f));
    EXPECT_FLOAT_EQ(output.left[0], 0.65f);
    EXPECT_FLOAT_EQ(output.right[0], 0.35f);
    EXPECT_NEAR(output.left[749], 0.575f, 1e-4f);
    EXPECT_NEAR(output.right[749], 0.425f, 1e-4f);
    EXPECT_NEAR(output.left[2249], 0.575f, 1e-4f);
    EXPECT_EQ(output.left[3500], 0.5f);
    EXPECT_EQ(output.right[3500], 0.5f);
}

TEST(DiffusorDelayMKII, DoesNotSpreadAnEchoToADelayOfNothing) {
    // Both the time and the spread are 48 frames.
    EffectRig rig("@T7DiffusorDelayMKII", k48kHz);
    rig.load({{"Sync", 0.0f}, {"Delay", 0.003f}, {"Diffusion", 0.159f}, {"Mix", 1.0f}});
    const StereoSignal response = rig.process(impulse(200));
    EXPECT_EQ(onset(response.right, 1e-3f) - onset(response.left, 1e-3f), 48u);
}

TEST(DiffusorDelayMKII, CutsTheLowsOfItsEchoesWithASinglePole) {
    // Without diffusion, feedback or damping both reads are the input through four one-frame allpasses, 48 frames
    // late; at no width the wet signal is that read less its one-pole low-pass, exactly.
    EffectRig rig("@T7DiffusorDelayMKII", k48kHz);
    rig.load({{"Sync", 0.0f},
              {"Delay", 0.0f},
              {"Diffusion", 0.0f},
              {"Fdbk", 0.0f},
              {"HiDamp", 1.0f},
              {"LoCut", 0.6f},
              {"Width", 0.0f},
              {"Mix", 1.0f}});
    const float coefficient = onePoleCoefficient(kvTypeFreqLow.toPlain(0.6f) * (1.0f / 48000.0f));
    const Signal input = noise(400);

    Ring line;
    line.resize(72480);
    float damped = 0.0f;
    float lowpassed = 0.0f;
    Signal expected;
    for (const float sample : input) {
        const float read = line[48];
        lowpassed += (read - lowpassed) * coefficient;
        expected.push_back(read - lowpassed);
        damped += ((sample + sample) * 0.5f + 1e-8f - damped) * 1.0f;
        float signal = damped;
        for (int section = 0; section < 4; ++section)
            signal = line.allpass(section, section + 1, 0.5f, signal);
        line[4] = signal;
        line.advance();
    }
    const StereoSignal output = rig.process(input);
    EXPECT_EQ(output.left, expected);
    EXPECT_EQ(output.right, expected);
}

TEST(DiffusorDelayMKII, PansAndNarrowsItsWetSignal) {
    EffectRig rig("@T7DiffusorDelayMKII", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Width", 0.0f}, {"Pan", 0.25f}});
    StereoSignal response = rig.process(impulse(20000));
    for (float& sample : response.left)
        sample *= 0.5f;
    EXPECT_GT(peak(response.right), 0.005f);
    EXPECT_LT(largestDifference(response.left, response.right), 1e-6f);
}

} // namespace
} // namespace Testing
