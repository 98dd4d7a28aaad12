/*
 * Tests the stereo reverb from its parts up to the finished effect. The reflections, the tail, the
 * first-order filters and the width matrix are driven directly through their classes, with
 * settle() called on the first two before they process. The other tests build an EffectRig around
 * an effect id, give it settings, and look at the sound it renders, at how its tail ends or at the
 * text it shows. Many comparisons are bit for bit, so the order of the float operations in an
 * expected value is part of what is tested.
 */
#include "effects-library/reverbs/network/FirstOrderFilter.h"
#include "effects-library/reverbs/network/NetworkLaws.h"
#include "effects-library/reverbs/stereo/StereoReverb.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace Nimb::T7M {
namespace {

using namespace Testing;
using StereoReverbEngine::EarlyReflections;

constexpr float kRate = 44100.0f;
// One second in frames at kRate; the two must change together.
constexpr std::size_t kSecond = 44100;

// The span only points into `signal`, which must outlive it. The length comes from the left side,
// so the right one must be at least as long.
StereoSpan spanOf(StereoSignal& signal) {
    return {signal.left.data(), signal.right.data(), static_cast<int>(signal.left.size())};
}

// Compares with exactly zero, so even a tiny residue between two reflections would appear as an
// extra frame.
std::vector<std::size_t> soundingFrames(SignalView signal) {
    std::vector<std::size_t> frames;
    for (std::size_t frame = 0; frame < signal.size(); ++frame)
        if (signal[frame] != 0.0f)
            frames.push_back(frame);
    return frames;
}

// `delayed` starts as the input impulse and is overwritten in place with the signal meant for the
// tail; `taps` starts silent and receives the reflections.
struct Reflected {
    StereoSignal delayed{impulse(kSecond), impulse(kSecond)};
    StereoSignal taps{Signal(kSecond), Signal(kSecond)};
};

Reflected reflect(int room, float size, float preDelay = 0.0f, float reverbDelay = 0.0f) {
    EarlyReflections reflections;
    reflections.prepare(kRate);
    reflections.setRoom(room);
    reflections.setSize(size);
    reflections.setPreDelay(preDelay);
    reflections.setReverbDelay(reverbDelay);
    reflections.settle();
    Reflected result;
    reflections.process(spanOf(result.delayed), spanOf(result.taps));
    return result;
}

TEST(StereoReverb, ReflectsAtTheTimesOfTheRoom) {
    const Reflected booth = reflect(1, 1.0f);
    EXPECT_EQ(soundingFrames(booth.taps.left), (std::vector<std::size_t>{514, 533, 625, 732, 871, 1012, 1082, 1499}));
    EXPECT_FLOAT_EQ(booth.taps.left[514], 0.832536f);
    EXPECT_EQ(onset(booth.taps.right), 455u);
    EXPECT_EQ(onset(booth.delayed.left), 0u);

    // Both delays at full are 10980 frames each. The pre-delay moves the reflections and the
    // signal for the tail alike, while the reverb delay adds to the latter alone: 10980 + 514 for
    // the first left tap, but 2 * 10980 for the delayed impulse.
    const Reflected late = reflect(1, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(onset(late.taps.left), 10980u + 514u);
    EXPECT_EQ(onset(late.delayed.right), 2 * 10980u);

    EXPECT_EQ(soundingFrames(reflect(13, 0.0f).taps.left).back(), 48u);
    for (int room = 1; room <= 15; ++room)
        EXPECT_EQ(soundingFrames(reflect(room, 1.0f).taps.right).size(), room <= 13 ? 8u : 5u) << room;
}

TEST(StereoReverb, TailIsOnePassOfEachBranchWithoutTimeAndDensity) {
    struct Case {
        float sampleRate;
        float size;
        float ambience;
        std::vector<std::size_t> expected;
    };
    // Three stages to the taps, and six and a frame to the ends; each is a frame longer than its nominal length. At
    // 50 kHz and a size of 0.5006 the third stage of the first branch holds 1 + 563 frames: its length is scaled by the
    // size's share times the rate times 2.0833333e-5, a hair more than the share times rate / 48000 (562.99994).
    const Case cases[] = {{48000.0f, 1.0f, 0.0f, {2278, 3066}},
                          {48000.0f, 1.0f, 1.0f, {9565, 12905}},
                          {50000.0f, 0.5006f, 0.0f, {1200, 1615}}};
    for (const auto& [sampleRate, size, ambience, expected] : cases) {
        StereoReverbEngine::Tail tail;
        tail.prepare(sampleRate);
        tail.setTime(0.0f);
        tail.setDensity(0.0f);
        tail.setSize(size);
        tail.setAmbience(ambience);
        tail.settle();
        StereoSignal signal{impulse(kSecond), Signal(kSecond)};
        tail.process(spanOf(signal));
        // The exchange puts zero where the expected impulse stood. What is left in the signal must
        // then be silence, so the peak check below catches any arrival at another frame, and any
        // sound on the right.
        for (const std::size_t frame : expected)
            EXPECT_NEAR(std::exchange(signal.left[frame], 0.0f), 1.0f, 1e-6f) << sampleRate << " Hz, frame " << frame;
        EXPECT_LT(std::max(peak(signal.left), peak(signal.right)), 1e-6f);
    }
}

TEST(StereoReverb, TailWeighsTheSumOfEachSidesTapsAndOfItsEnds) {
    // Without time and density each branch is a chain of delays: at 48 kHz the left output hears the taps of its two
    // branches 2278 and 3066 frames after the input, and their ends 9565 and 12905 frames after it. Impulses spaced
    // so that all four reach the same frame show in which order the side sums its taps and its ends.
    constexpr std::size_t kFrames[] = {2278, 3066, 9565, 12905};
    constexpr float kAmbience = 0.3f;
    StereoReverbEngine::Tail tail;
    tail.prepare(48000.0f);
    tail.setTime(0.0f);
    tail.setDensity(0.0f);
    tail.setSize(1.0f);
    tail.setAmbience(kAmbience);
    tail.settle();
    StereoSignal signal{Signal(kSecond), Signal(kSecond)};
    std::vector<std::array<float, 4>> heard;
    for (int meeting = 0; meeting < 12; ++meeting) {
        std::array<float, 4> values{};
        for (std::size_t path = 0; path < 4; ++path) {
            values[path] = 0.1f + 0.0371f * static_cast<float>(meeting) + 0.213f * static_cast<float>(path * path);
            // The path's delay is subtracted, so that its impulse arrives at 13000 + 7 * meeting.
            // The earliest one is written at 13000 - 12905 = 95, still inside the signal. Any two
            // paths differ by at least 788 frames while the meetings span 77, so no impulse
            // reaches a checked frame by a path other than its own.
            signal.left[13000 + 7 * meeting - kFrames[path]] = values[path];
        }
        heard.push_back(values);
    }
    tail.process(spanOf(signal));
    const float tapWeight = crossfadeGain(kAmbience);
    const float endWeight = crossfadeGain(1.0f - kAmbience);
    for (int meeting = 0; meeting < 12; ++meeting) {
        const auto& [firstTap, secondTap, firstEnd, secondEnd] = heard[meeting];
        // Float addition is not associative, so exact equality holds the tail to this grouping:
        // taps together, ends together, each sum weighted once.
        EXPECT_EQ(signal.left[13000 + 7 * meeting],
                  tapWeight * (firstTap + secondTap) + endWeight * (firstEnd + secondEnd))
            << meeting;
    }
}

TEST(StereoReverb, TunesItsFirstOrderFiltersByAQuarterTurnInSinglePrecision) {
    using Fendrel::Dsp::Stereo;
    for (const float corner : {0.25f, 0.5f, 0.7f}) {
        SCOPED_TRACE(corner);
        // The product is rounded to float before it is widened; only the sines and cosines are
        // taken in double. Multiplying in double would give a slightly different pole and break
        // the exact comparisons below.
        const double angle = corner * 1.5707964f;
        const auto pole = static_cast<float>((std::cos(angle) - std::sin(angle)) / (std::cos(angle) + std::sin(angle)));
        FirstOrderFilter<Stereo, FirstOrderResponse::lowpass> lowpass;
        FirstOrderFilter<Stereo, FirstOrderResponse::highpass> highpass;
        lowpass.setCorner(corner);
        highpass.setCorner(corner);
        const float lowGain = (1.0f - pole) * 0.5f;
        const float highGain = (1.0f + pole) * 0.5f;
        // Each filter gets a one and then a zero, so the second call depends on the state left by
        // the first. At a corner of 0.5 the pole is almost 0 and both gains about 0.5: the lowpass
        // answers 0.5, 0.5 and the highpass 0.5, -0.5.
        EXPECT_EQ(lowpass.process(Stereo(1.0f)).left(), lowGain);
        EXPECT_EQ(lowpass.process(Stereo(0.0f)).left(), lowGain + pole * lowGain);
        EXPECT_EQ(highpass.process(Stereo(1.0f)).left(), highGain);
        EXPECT_EQ(highpass.process(Stereo(0.0f)).left(), -highGain + pole * highGain);
    }
}

TEST(StereoReverb, DecaysWithTheTimeOfEachBand) {
    const auto decayAt = [](double hz, std::initializer_list<EffectRig::Setting> settings) {
        EffectRig rig("@T7StereoReverb");
        rig.set("Mix", 1.0f);
        rig.load(settings);
        Signal burst = sine(4410, hz, kRate);
        // The squared sine lets the burst rise from zero and fall back to it within 0.1 s. A hard
        // edge would spread energy into the other bands, whose decay times differ.
        for (std::size_t frame = 0; frame < burst.size(); ++frame)
            burst[frame] *= static_cast<float>(std::pow(std::sin(std::numbers::pi * frame / 4410.0), 2.0));
        burst.resize(12 * kSecond);
        return decayTime(rig.process(burst).left, kRate);
    };
    // A round trip takes 0.24 s on average, and costs 6.1 dB at half the time and 2.0 dB at 0.8.
    const double middle = decayAt(1000.0, {});
    // 60 dB at 6.1 dB per 0.24 s take about 2.4 s, and at 2.0 dB about 7.2 s; the tolerances cover
    // the spread around these averages.
    EXPECT_NEAR(middle, 2.6, 0.6);
    EXPECT_NEAR(decayAt(1000.0, {{"RTimeMain", 0.8f}}), 7.3, 1.5);
    EXPECT_GT(decayAt(100.0, {{"RTimeLow", 0.8f}, {"RTFreqLow", 0.7f}}), 1.5 * middle);
    EXPECT_LT(decayAt(12000.0, {{"RTimeHigh", 0.0f}, {"RTFreqHigh", 0.0f}}), 0.7 * middle);
}

TEST(StereoReverb, ShapesTheWetSignalWithItsCutsAndWidth) {
    const auto respond = [](std::initializer_list<EffectRig::Setting> settings) {
        EffectRig rig("@T7StereoReverb");
        rig.load({{"Mix", 1.0f}, {"ERGain", 0.0f}, {"ERType", 0.07f}, {"HighCut", 1.0f}});
        // Loaded second, so that a test can override the base settings, as the one for HighCut
        // does.
        rig.load(settings);
        return rig.process(impulse(8192), Signal(8192));
    };
    const auto changeDb = [&](EffectRig::Setting setting, double hz) {
        // Dividing by the response of the base settings at the same frequency leaves only what the
        // one setting changes.
        return decibels(responseAt(respond({setting}).left, hz, kRate) / responseAt(respond({}).left, hz, kRate));
    };
    EXPECT_NEAR(changeDb({"HighCut", 0.0f}, 1000.0), -3.0, 0.1);
    EXPECT_LT(changeDb({"LowCut", 1.0f}, 100.0), -25.0);
    EXPECT_NEAR(changeDb({"LowCut", 1.0f}, 5000.0), 0.0, 1.0);

    // With sound on the left input alone, the right output at the first left reflection comes from
    // the width matrix. At width 1 the two crossfade gains are 0 and 1, so the left gets 1 - 0 + 1
    // = 2 and the right 0 - 1 = -1 times the level: a ratio of -0.5.
    for (const auto& [width, ratio] : {std::pair{0.0f, 0.49185 / 0.50815}, {1.0f, -0.5}}) {
        const StereoSignal output = respond({{"OutWidth", width}});
        EXPECT_NEAR(output.right[514] / output.left[514], ratio, 0.01);
    }
    EXPECT_LT(largestDifference(respond({{"Mix", 0.0f}}).left, impulse(8192)), 1e-6f);
}

TEST(StereoReverb, TakesItsWidthFromTheTwoSidesOfTheCrossfadeInTheirOrder) {
    using Fendrel::Dsp::Stereo;
    for (const float width : {0.0f, 0.1f, 0.25f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 0.97f, 1.0f}) {
        // The cubic keeps 0 and 1 in place and lowers what lies between: 0.6 becomes 0.6 - 0.384 *
        // 0.49558, about 0.41.
        const float bent = width - (width - width * width * width) * 0.49558f;
        const float position = (bent * 1.460112f + 0.539888f) * 0.5f;
        const float rising = crossfadeGain(position);
        const float falling = crossfadeGain(1.0f - position);
        const float level = 1.0f - bent * 0.40440202f;
        StereoReverb::WidthMatrix matrix;
        matrix.setWidth(width);
        const Stereo fromLeft = matrix.process(Stereo(1.0f, 0.0f));
        EXPECT_EQ(fromLeft.left(), (1.0f - rising + falling) * level) << width;
        EXPECT_EQ(fromLeft.right(), (rising - falling) * level) << width;
    }
}

TEST(StereoReverb, SoundsTheSameHoweverTheHostCutsTheBlocks) {
    // Without a decay the tail soon falls far below audibility; the output high cut must carry even that across the
    // blocks as it is.
    const auto respond = [](int blockFrames) {
        EffectRig rig("@T7StereoReverb", {.blockFrames = blockFrames});
        rig.load({{"RTimeMain", 0.0f}, {"LowCut", 1.0f}, {"Mix", 1.0f}});
        return rig.process(impulse(2 * kSecond)).left;
    };
    const Signal output = respond(512);
    EXPECT_EQ(respond(1), output);
    EXPECT_LT(peak(lastFrames(output, kSecond)), 1e-9f);
}

TEST(StereoReverb, LeavesNoOffsetWhenItsLowCutIsTurnedOff) {
    EffectRig rig("@T7StereoReverb");
    rig.load({{"LowCut", 0.6f}, {"RTimeMain", 0.0f}});
    // The cut is turned off just before the noise, so the change falls into sounding input.
    // Without reverb time the tail has long died away after three seconds; a constant left behind
    // by the filter would still show in the last 0.1 s.
    rig.set("LowCut", 0.0f);
    rig.process(noise(2 * kSecond));
    EXPECT_LT(peak(lastFrames(rig.processSilence(3 * kSecond).left, 4410)), 1e-6f);
}

TEST(StereoReverb, ChangesTheRoomWithoutAClick) {
    EffectRig rig("@T7StereoReverb", {.blockFrames = 512});
    rig.load({{"Mix", 1.0f}, {"ERGain", 0.0f}, {"ERType", 0.07f}});
    // One second holds 50 whole periods, so consecutive renders join without a step in the input.
    // At a peak of 1 such a tone moves by at most 2 * pi * 50 / 44100 = 0.0071 per frame, well
    // under the 0.025 allowed below.
    const Signal tone = sine(kSecond, 50.0, kRate);
    float previous = rig.process(tone).left.back();
    for (const float room : {0.0f, 0.7f, 0.07f}) {
        rig.set("ERType", room);
        const Signal output = rig.process(tone).left;
        // Type 0 has to end up silent, the other two audible, which proves that the room really
        // changed.
        EXPECT_EQ(peak(lastFrames(output, 4410)) > 0.01f, room > 0.0f);
        // `previous` lives outside both loops, so the step from one render to the next is checked
        // too.
        for (const float sample : output)
            ASSERT_NEAR(sample, std::exchange(previous, sample), 0.025f) << room;
    }
}

TEST(StereoReverb, ClearsCompletelyAndEndsItsTailOnceNoChangeIsPending) {
    EffectRig rig("@T7StereoReverb");
    rig.load({{"RTimeMain", 0.7f}, {"RTimeLow", 1.0f}});
    rig.process(noise(kSecond));
    rig.processSilence(4410);
    for (int block = 0; block < 100; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());

    // The tail was still ringing after the hundred blocks above, so the silence that follows is
    // due to this command.
    EXPECT_TRUE(rig.effect().handleCommand(19, nullptr, 0));
    EXPECT_LT(peak(rig.processSilence(kSecond).left), 1e-6f);

    // Starts from a settled effect, so the blocks counted below belong to the change of RoomSize
    // alone.
    rig.init();
    EXPECT_TRUE(rig.tailEndsWithNextBlock());
    rig.set("RoomSize", 0.3f);
    int blocks = 0;
    while (!rig.tailEndsWithNextBlock() && blocks < 100)
        ++blocks;
    EXPECT_EQ(blocks, 1 + 2 * 7); // Each half of the fade takes 20 ms.
}

TEST(StereoReverb, ObeysItsCommands) {
    EffectRig endless("@T7StereoReverb");
    EffectRig limited("@T7StereoReverb");
    endless.load({{"RTimeMain", 1.0f}, {"RTimeLow", 1.0f}, {"RTimeHigh", 0.2f}});
    limited.load({{"RTimeMain", 0.7f}, {"RTimeHigh", 0.2f}});
    EXPECT_TRUE(endless.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
    // The command limits what is heard, not what is stored: a main time of 1 sounds exactly like
    // 0.7 and a low time of 1 like its default, yet the parameter still reads 1.
    EXPECT_EQ(largestDifference(endless.process(impulse(kSecond)).left, limited.process(impulse(kSecond)).left), 0.0f);
    EXPECT_EQ(endless.get("RTimeMain"), 1.0f);

    EXPECT_TRUE(endless.effect().handleCommand(fourCharCode("PTCC"), nullptr, 0));
    limited.effect().resetParameters();
    EXPECT_EQ(endless.get("Mix"), 1.0f);
    EXPECT_EQ(limited.get("Mix"), 1.0f);
    EXPECT_EQ(EffectRig("@T7StereoReverb").get("Mix"), 1.0f);
    // The changed default belongs to the class and reaches every instance, as the fresh rig above
    // shows. Without this line later tests in the same process would start with it. The checks
    // before it must stay EXPECTs, since a failing ASSERT would return early.
    StereoReverb::mixDefault.restore();
}

TEST(StereoReverb, ShowsAndReadsItsTimeInSeconds) {
    EffectRig rig("@T7StereoReverb");
    const kvParameterType& time = rig.type("RTimeMain");
    EXPECT_EQ(time.getDisplayText(0.5f), "1.9 s");
    EXPECT_EQ(time.getValueText(0.995f), "+inf");
    // 0.2 lands at the bottom of the range and 500 at the top; text without a number gives back
    // the fallback passed as second argument, 0.3.
    for (const auto& [text, value] : {std::pair{"2", 0.51667f}, {"0.2", 0.0f}, {"500", 1.0f}, {"long", 0.3f}})
        EXPECT_NEAR(time.fromText(text, 0.3f), value, 1e-5f) << text;
}

TEST(StereoReverbSimplified, IsTheStereoReverbWithThePresetOfItsModeAndSetup) {
    EffectRig simple("@T7StereoReverbSimplified");
    EXPECT_EQ(simple.get("HighCut"), 0.75f);
    EXPECT_EQ(simple.text("RTimeMain"), "1.9 s");

    const auto soundsLike = [&](std::initializer_list<EffectRig::Setting> settings) {
        EffectRig full("@T7StereoReverb");
        full.load(settings);
        // `simple` is reused from one comparison to the next, so it has to drop the last impulse
        // and any running change before it meets a fresh full reverb.
        simple.init();
        return largestDifference(simple.process(impulse(kSecond)).left, full.process(impulse(kSecond)).left) == 0.0f;
    };
    simple.set("Setup", 1.0f / 9);
    EXPECT_TRUE(soundsLike({}));

    simple.set("Mode", 0.0f);
    EXPECT_TRUE(soundsLike({{"PreDelay", 0.1f},
                            {"ERType", 0.543333f},
                            {"Ambience", 0.2f},
                            {"RTimeHigh", 0.0f},
                            {"RTFreqHigh", 0.3f},
                            {"RTimeLow", 0.6f},
                            {"ERGain", 0.6f}}));

    simple.set("Setup", 1.0f);
    // Set after the setup, so the time chosen by hand must win over the preset.
    simple.set("RTimeMain", 0.8f);
    EXPECT_TRUE(soundsLike({{"PreDelay", 0.05f},
                            {"RoomSize", 0.84f},
                            {"ERType", 0.743333f},
                            {"Ambience", 0.5f},
                            {"RTimeHigh", 0.4f},
                            {"RTFreqHigh", 0.6f},
                            {"RTimeLow", 0.6f},
                            {"RTFreqLow", 0.3f},
                            {"ERGain", 0.85f},
                            {"RTimeMain", 0.8f}}));

    simple.init();
    simple.set("Mode", 0.1f);
    EXPECT_TRUE(simple.tailEndsWithNextBlock()) << "The same mode again starts no fade";
}

} // namespace
} // namespace Nimb::T7M
