#include "effects-library/blocks/generators/WaveTable.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/modulation/ModulatedReads.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 48000;
constexpr EffectSetup k48kHz{.sampleRate = 48000.0f};

/// The area of a stretch of an impulse response, and where its weight lies.
struct Pulse {
    double gain = 0.0;
    double frame = 0.0;
};

Pulse pulseIn(SignalView response, std::size_t from, std::size_t to) {
    Pulse pulse;
    for (std::size_t frame = from; frame < to; ++frame) {
        pulse.gain += response[frame];
        pulse.frame += response[frame] * static_cast<double>(frame);
    }
    pulse.frame /= pulse.gain;
    return pulse;
}

StereoSignal responseAfter(EffectRig& rig, std::size_t silentFrames) {
    rig.processSilence(silentFrames);
    return rig.process(impulse(3000));
}

/// Each sample is its frame number in seconds, so a delay shows as the amount by which the output lags.
Signal ramp(std::size_t frames) {
    Signal signal(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
        signal[frame] = static_cast<float>(frame) / kSecond;
    return signal;
}

double lagAt(const Signal& output, std::size_t frame, double gain = 1.0) {
    return static_cast<double>(frame) - output[frame] / gain * kSecond;
}

TEST(ModulatedReads, BlendedPairSumsTwoReadsHalfAFrameApart) {
    Ring line;
    line.resize(16);
    for (const float sample : noise(21))
        line.push(sample);
    for (float age = 0.0f; age < 13.0f; age += 0.13f)
        EXPECT_NEAR(readBlendedPair(line, age), line.readLinear(age) + line.readLinear(age + 0.5f), 1e-5f) << age;
}

TEST(ModulatedReads, BlendedPairWeighsTwoSamplesUpToAHalfAndThreeBeyond) {
    // Bit for bit: twice a read a quarter frame further on, or the weights 1 - f, 1.5 and f - 0.5 taken in that order.
    const Signal history = noise(21);
    Ring line;
    line.resize(16);
    for (auto sample = history.rbegin(); sample != history.rend(); ++sample)
        line.push(*sample);
    for (float age = 0.0f; age < 13.0f; age += 0.0625f * 1.01f) {
        const auto whole = static_cast<int>(age);
        const float f = age - static_cast<float>(whole);
        const float p0 = history[whole];
        const float p1 = history[whole + 1];
        const float p2 = history[whole + 2];
        const float expected =
            f <= 0.5f ? 2.0f * (p0 + (p1 - p0) * (f + 0.25f)) : (1.0f - f) * p0 + 1.5f * p1 + (f - 0.5f) * p2;
        EXPECT_EQ(readBlendedPair(line, age), expected) << age;
    }
    // A fraction of exactly a half still takes the two-sample form.
    for (int whole = 0; whole < 13; ++whole) {
        const float p0 = history[whole];
        const float p1 = history[whole + 1];
        EXPECT_EQ(readBlendedPair(line, static_cast<float>(whole) + 0.5f), 2.0f * (p0 + (p1 - p0) * 0.75f)) << whole;
    }
}

TEST(ModulatedReads, TapPairAddsTheSecondReadToTheFirstAsItIsTaken) {
    // Bit for bit: the first read, then the second from its own fraction, stepping on a sample past a fraction of 1.
    const Signal history = noise(21);
    Ring line;
    line.resize(16);
    for (auto sample = history.rbegin(); sample != history.rend(); ++sample)
        line.push(*sample);
    const auto read = [&](int whole, float fraction) {
        return history[whole] + (history[whole + 1] - history[whole]) * fraction;
    };
    for (float age = 0.0f; age < 13.0f; age += 0.0625f * 1.01f) {
        const auto whole = static_cast<int>(age);
        const float fraction = age - static_cast<float>(whole);
        const float later = fraction + 0.5f;
        const float second = later > 1.0f ? read(whole + 1, later - 1.0f) : read(whole, later);
        EXPECT_EQ(readTapPair(line, age), read(whole, fraction) + second) << age;
    }
    // A second fraction of exactly 1 stays with the first pair of samples.
    for (int whole = 0; whole < 13; ++whole)
        EXPECT_EQ(readTapPair(line, static_cast<float>(whole) + 0.5f), read(whole, 0.5f) + read(whole, 1.0f)) << whole;
}

TEST(ModulatedReads, HeadArrivesInTimeButNeverRunsBackwards) {
    for (const auto& [target, reached] : {std::pair{0.0f, 0.0f}, {110.5f, 110.5f}, {500.0f, 132.0f}}) {
        MovingHead head(100.0f);
        head.steer(target, 32);
        for (int frame = 0; frame < 32; ++frame)
            head.advance();
        EXPECT_FLOAT_EQ(head.age(), reached);
    }
}

TEST(Choruses, PassTheInputWhenTurnedDown) {
    const Signal left = noise(4000, 0.5f, 1);
    const Signal right = noise(4000, 0.5f, 2);
    for (const auto& [typeId, id] : {std::pair{"@T7Chorus", "Mix"},
                                     {"@T7DimensionChorus", "Mix"},
                                     {"@T7DoubleVibrato", "VibDepth"},
                                     {"@T7Ensemble", "Mix"},
                                     {"@T7JunoChorus", "Mode1Param"},
                                     {"@T7MultiChorus", "Mix"},
                                     {"@T7VintageChorus", "Mix"}}) {
        EffectRig rig(typeId);
        rig.load({{id, 0.0f}});
        const StereoSignal output = rig.process(left, right);
        EXPECT_LT(largestDifference(output.left, left), 1e-6f) << typeId;
        EXPECT_LT(largestDifference(output.right, right), 1e-6f) << typeId;
    }
}

TEST(Choruses, RunOnThroughTheBlockInWhichARampSettles) {
    for (const auto& [typeId, id, value] : {std::tuple{"@T7DimensionChorus", "Depth", 0.5f},
                                            {"@T7Ensemble", "Width", 1.0f},
                                            {"@T7VintageChorus", "Mix", 0.5f}}) {
        EffectRig rig(typeId);
        int blocks = 0;
        while (!rig.tailEndsWithNextBlock())
            ASSERT_LT(++blocks, 1000) << typeId;
        // So small a change that its ramp settles in its first block.
        rig.set(id, value - 1e-6f);
        EXPECT_FALSE(rig.tailEndsWithNextBlock()) << typeId;
        EXPECT_TRUE(rig.tailEndsWithNextBlock()) << typeId;
    }
}

TEST(Choruses, DepthGlideHoldsAnEndedTailThroughTheBlockThatFindsItWithinReach) {
    // The depth in frames at a setting, its default, and the share of a full ramp step that it takes per block.
    const auto chorusDepth = [](float value) { return 24.0f * value * value * 0.001f * 44100.0f; };
    const auto vintageDepth = [](float value) { return 0.0098f * (value * value) * 44100.0f; };
    for (const auto& [typeId, depthFrames, start, speed] :
         {std::tuple{"@T7Chorus", +chorusDepth, 0.25f, 0.5f}, {"@T7VintageChorus", +vintageDepth, 0.5f, 1.0f}}) {
        EffectRig rig(typeId);
        int blocks = 0;
        while (rig.writesNextSilentBlock())
            ASSERT_LT(++blocks, 100000) << typeId;
        rig.set("Depth", 0.8f);
        // A block ramps while the depth at its start is still audibly off its target; the tail runs one block more.
        const float target = depthFrames(0.8f);
        const float rampFactor = 32.0f * (1.0f / 44100.0f);
        int ramped = 0;
        for (float depth = depthFrames(start); std::abs(target - depth) > depth * 0.001f + 0.1f; ++ramped) {
            const float step = (target - depth) * rampFactor * speed;
            for (int frame = 0; frame < 128; ++frame)
                depth += step;
        }
        int held = 0;
        while (rig.writesNextSilentBlock())
            ASSERT_LT(++held, 100000) << typeId;
        EXPECT_EQ(held, ramped + 1) << typeId;
    }
}

TEST(Chorus, SendsBothChannelsAtHalfTheMixLessAQuarterOfItsSquare) {
    // A steady input fills the line with one value, which both reads and the emphasis give back twice once settled:
    // the output is the dry share of the input plus twice what was sent.
    for (const float mixAmount : {0.22f, 0.33f, 0.45f, 1.0f}) {
        EffectRig rig("@T7Chorus");
        rig.load({{"Feedback", 0.0f}, {"Mix", mixAmount}});
        const float output = lastFrames(rig.process(constant(20000, 0.5f)).left, 1)[0];
        const float send = 0.5f * mixAmount - 0.25f * (mixAmount * mixAmount);
        EXPECT_EQ(output, 0.5f * (1.0f - mixAmount * mixAmount) + 2.0f * ((0.5f + 0.5f) * send + 1e-8f)) << mixAmount;
    }
}

TEST(Ensemble, SendsBothChannelsAtThreeTenthsOfTheMixLessOneAndAHalfTenthsOfItsSquare) {
    // A steady input settles the line at one value, which each head gives back: the line holds what was sent plus a
    // fifth of the three heads, and the output is the dry share of the input plus the three heads.
    for (const float mixAmount : {0.35f, 0.61f, 0.9f, 1.0f}) {
        EffectRig rig("@T7Ensemble");
        rig.load({{"Mix", mixAmount}});
        const float output = lastFrames(rig.process(constant(200000, 0.5f)).left, 1)[0];
        const float send = 0.3f * mixAmount - 0.15f * (mixAmount * mixAmount);
        float held = 0.0f;
        for (int pass = 0; pass < 200; ++pass)
            held = (0.5f + 0.5f) * send + 1e-8f + (held + held + held) * 0.2f;
        EXPECT_EQ(output, 0.5f * (1.0f - mixAmount * mixAmount) + (held + held + held)) << mixAmount;
    }
}

TEST(Chorus, SweepsEachChannelFromThePreDelayByTheDepth) {
    EffectRig rig("@T7Chorus", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Depth", 0.5f}, {"LfoWave", 0.0f}});
    const StereoSignal output = rig.process(ramp(2 * kSecond));
    // The write, the second tap and the emphasis add 1 + 0.25 - 0.46 / 1.46 frames. Left leads the LFO by a quarter.
    constexpr double kBase = 288.0 + 0.935;
    EXPECT_NEAR(lagAt(output.left, 60000), kBase + 288.0, 1.5);
    EXPECT_NEAR(lagAt(output.right, 60000), kBase + 144.0, 1.5);
    EXPECT_NEAR(lagAt(output.left, 84000), kBase, 1.5);

    EXPECT_EQ(rig.query(fourCharCode("lfo ")), 0.0f);
    rig.processSilence(kSecond / 2);
    EXPECT_EQ(rig.query(fourCharCode("lfo ")), 1.0f);
}

TEST(Chorus, WetSignalEmphasisesTheSumOfTwoReadsTakenOneAfterTheOther) {
    // Bit for bit at a still delay and full Mix, once the send has reached 0.25: the line holds the summed input at
    // that gain; each frame reads it at the pre-delay and half a frame further back, adds the two and emphasises.
    const Signal left = noise(kSecond);
    const Signal right = noise(kSecond, 1.0f, 2);
    for (const float delay : {0.28f, 0.3f}) {
        EffectRig rig("@T7Chorus", k48kHz);
        rig.load({{"Depth", 0.0f}, {"PreDelay", delay}, {"Mix", 1.0f}});
        const Signal output = rig.process(left, right).left;
        const float age = rig.type("PreDelay").toPlain(delay) * 0.001f * 48000.0f;
        const auto whole = static_cast<int>(age);
        const float fraction = age - static_cast<float>(whole);
        for (std::size_t frame = kSecond / 2; frame < kSecond; ++frame) {
            // Age 0 is the sample written in the frame before.
            const auto at = [&](int back) {
                const std::size_t written = frame - 1 - static_cast<std::size_t>(back);
                return (left[written] + right[written]) * 0.25f + 1e-8f;
            };
            const auto read = [&](int back, float f) { return at(back) + (at(back + 1) - at(back)) * f; };
            const float later = fraction + 0.5f;
            const float sum =
                read(whole, fraction) + (later > 1.0f ? read(whole + 1, later - 1.0f) : read(whole, later));
            ASSERT_EQ(output[frame], output[frame - 1] + (sum - output[frame - 1]) * 1.46f) << delay << " " << frame;
        }
    }
}

TEST(Chorus, OffsetsTheLeftPhaseFromTheAdvancedPhaseBeforeWrappingIt) {
    // At a frame where the phase passes 2, the left phase is the advanced phase plus the offset, wrapped, and only then
    // is the phase itself wrapped. The two orders round differently, which shows where the left phase lies near 1.
    constexpr float kRate = 1.0f;
    const float increment = EffectRig("@T7Chorus").type("Rate").toPlain(kRate) * 2.0f * (1.0f / 44100.0f);
    const auto wrapped = [](float phase) {
        while (phase > 2.0f)
            phase -= 2.0f;
        return phase;
    };
    float phase = 0.0f;
    for (int frame = 1; frame < 100000; ++frame) {
        const float advanced = phase + increment;
        phase = wrapped(advanced);
        if (advanced <= 2.0f)
            continue;
        // An offset that takes the left phase to about 1.
        float setting = 1.0f - 0.5f * (advanced - 2.0f);
        for (int tried = 0; tried < 32; ++tried)
            setting = std::min(std::nextafter(setting, 2.0f), 1.0f);
        for (int tried = 0; tried < 64; ++tried, setting = std::nextafter(setting, 0.0f)) {
            const float offset = 2.0f * setting + 1.0f;
            const bool falling = wrapped(advanced + offset) > 1.0f;
            if (falling == (wrapped(phase + offset) > 1.0f))
                continue;
            EffectRig rig("@T7Chorus");
            rig.load({{"Rate", kRate}, {"LfoPhase", setting}});
            rig.processSilence(static_cast<std::size_t>(frame));
            EXPECT_EQ(rig.query(fourCharCode("lfo ")), falling ? 1.0f : 0.0f) << frame;
            return;
        }
    }
    FAIL() << "No frame where the two orders differ";
}

TEST(Chorus, FollowsAChangeOfThePreDelayAloneAndFeedsBack) {
    EffectRig rig("@T7Chorus", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Depth", 0.0f}, {"Feedback", 0.5f}});
    rig.processSilence(kSecond);
    rig.set("PreDelay", 1.0f);
    const Signal response = responseAfter(rig, 2 * kSecond).left;
    EXPECT_NEAR(pulseIn(response, 1100, 1200).frame, 1152.0, 1.5);
    EXPECT_NEAR(pulseIn(response, 1100, 1200).gain, 1.0, 1e-3);
    EXPECT_NEAR(pulseIn(response, 2250, 2350).gain, 0.49, 1e-3);
}

TEST(DimensionChorus, SubtractsOneTapFromEachChannel) {
    EffectRig rig("@T7DimensionChorus", k48kHz);
    rig.load({{"Speed", 1.0f}});
    // After a quarter of a second the sweep has come half of its 132 frames from the centre at 300.
    const StereoSignal response = responseAfter(rig, kSecond / 4 - 300);
    EXPECT_NEAR(response.left[0], 0.5f, 0.01f);
    EXPECT_NEAR(1 + peakIndex(SignalView(response.right).subspan(1)), 299 - 66, 1);
    EXPECT_NEAR(1 + peakIndex(SignalView(response.left).subspan(1)), 299 + 66 + 24, 1);
}

TEST(DimensionChorus, PlacesItsTapsByIndexInALineWrittenUpwards) {
    // Bit for bit over several turns of the line: each tap's place is the write index less the centre delay, moved by
    // the swept depth, wrapped into the line and read between its two samples.
    const Signal left = noise(3000);
    const Signal right = noise(3000, 0.3f);
    EffectRig rig("@T7DimensionChorus", k48kHz);
    rig.load({{"Speed", 0.8f}, {"Depth", 0.9f}, {"Intensity", 0.3f}, {"Spread", 0.7f}, {"Mix", 0.9f}});
    const StereoSignal output = rig.process(left, right);

    constexpr float kInverseRate = 1.0f / 48000.0f;
    const int length = static_cast<int>(0.0165 * 48000.0);
    const float centre = (0.005f * 0.3f * 0.3f + 0.005f) * 48000.0f;
    const float depth = (0.0035f * 0.9f + 0.001f) * 48000.0f;
    const float spread = 0.001f * 0.7f * 48000.0f;
    const float balance = 2.0f * 0.7f;
    const float mix = 0.5f * 0.9f;
    const float tuning = 80.0f * kInverseRate;
    const float highPass = ((1.448f * tuning - 3.482f) * tuning + 2.897f) * tuning;
    std::vector<float> line(static_cast<std::size_t>(length) + 1);
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    float lfo = 0.0f;
    float lfoStep = (0.1f + 0.9f * 0.8f) * 2.0f * kInverseRate;
    int write = 0;
    const auto tap = [&](float position) {
        if (position < 0.0f)
            position += static_cast<float>(length);
        else if (position >= static_cast<float>(length))
            position -= static_cast<float>(length);
        const auto whole = static_cast<std::size_t>(position);
        return line[whole] + (line[whole + 1] - line[whole]) * (position - static_cast<float>(whole));
    };
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        const float x = (left[frame] + right[frame]) * 0.5f;
        float y = (x + previousOutput - previousInput) * (1.0f - highPass);
        previousInput = x;
        y = (y + 1.0f) - 1.0f;
        previousOutput = y;
        line[static_cast<std::size_t>(write)] = y;
        if (++write == length)
            write = 0;
        else if (write == 1)
            line[static_cast<std::size_t>(length)] = line[0];
        lfo += lfoStep;
        if (lfo * lfo >= 1.0f) {
            lfo -= 2.0f * lfoStep;
            lfoStep = -lfoStep;
        }
        const float base = static_cast<float>(write) - centre;
        const float tap1 = tap(base + depth * lfo);
        const float tap2 = tap(base - depth * lfo - spread);
        ASSERT_EQ(output.left[frame], left[frame] - ((1.0f - balance) * tap1 + tap2 + y) * mix) << frame;
        ASSERT_EQ(output.right[frame], right[frame] - ((1.0f - balance) * tap2 + tap1 + y) * mix) << frame;
    }
}

TEST(DimensionChorus, HearsOnlyTheLeftInputInMonoMode) {
    EffectRig rig("@T7DimensionChorus", k48kHz);
    rig.load({{"MonoMode", 1.0f}});
    const StereoSignal response = rig.process(impulse(1000), noise(1000));
    EXPECT_NEAR(response.right[0], 0.5f, 0.01f);
    EXPECT_LT(peak(SignalView(response.right).subspan(1, 310)), 0.01f);
    EXPECT_GT(peak(SignalView(response.left).subspan(290, 20)), 0.2f);
}

TEST(DoubleVibrato, SweepsTheDelayWithWowOrFlutter) {
    struct Case {
        float balance;
        std::size_t cycleFrames;
        double rangeFrames;
    };
    // Flutter at 20 Hz is narrowed to 6/20 of the 959 frames that wow at 4 Hz covers.
    for (const Case& test : {Case{0.0f, 2400, 287.7}, Case{1.0f, 12000, 959.0}}) {
        EffectRig rig("@T7DoubleVibrato", k48kHz);
        rig.load({{"VibDepth", 1.0f},
                  {"VibDrift", 0.0f},
                  {"VibStereo", 1.0f},
                  {"VibFlutterRate", 1.0f},
                  {"VibWowRate", 1.0f},
                  {"VibWowFluttBal", test.balance}});
        const StereoSignal output = rig.process(ramp(kSecond));
        EXPECT_NEAR(lagAt(output.left, test.cycleFrames * 5 / 4), 0.0, 1.0);
        EXPECT_NEAR(lagAt(output.right, test.cycleFrames * 5 / 4), test.rangeFrames, 1.0);
        EXPECT_NEAR(lagAt(output.left, test.cycleFrames * 7 / 4), test.rangeFrames, 1.0);
    }
}

TEST(DoubleVibrato, WidensItsFlutterRangeOnCommand) {
    EffectRig rig("@T7DoubleVibrato", k48kHz);
    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("exfr"), nullptr, 0));
    rig.load({{"VibDepth", 1.0f}, {"VibDrift", 0.0f}, {"VibFlutterRate", 0.0f}});
    // At 0.2 Hz the delay is first at its shortest after 1.25 s.
    EXPECT_NEAR(lagAt(rig.process(ramp(2 * kSecond)).left, 60000), 0.0, 1.0);
}

TEST(DoubleVibrato, CrossModulatesByProductOrDifference) {
    const Signal tone = sine(kSecond, 500.0, kSecond, 0.1f);
    EffectRig rig("@T7DoubleVibrato", k48kHz);
    rig.load({{"VibDepth", 0.05f}, {"VibXMod", 1.0f}});
    // Half of 0.1 squared, times 12, times 4 dB, an octave up.
    EXPECT_NEAR(amplitudeAt(lastFrames(rig.process(tone).left, 9600), 1000.0, kSecond), 0.095, 0.003);
    rig.load({{"VibXModType", 1.0f}});
    EXPECT_LT(peak(rig.process(tone).left), 0.002f);
}

TEST(DoubleVibrato, ReadsOneFrameBeyondTheSweepBetweenTheTwoFramesAroundIt) {
    // Flutter alone at a steady 7.325 Hz, its range narrowed by 6/7.325: the delay is 1 plus half the range times the
    // lifted wave, and each read weighs the two frames around that delay by its fraction.
    constexpr float kRate = 44100.0f;
    const Signal input = noise(22050, 0.7f, 5);
    EffectRig rig("@T7DoubleVibrato", {.sampleRate = kRate});
    rig.load({{"VibDepth", 1.0f}, {"VibDrift", 0.0f}});
    const Signal output = rig.process(input).left;

    const float rate = 0.5f + 19.5f * 0.35f;
    const float amplitude = 0.02f * 0.999f * kRate * 1.0f * 0.5f * (6.0f / rate);
    const float increment = rate * (1.0f / kRate);
    const auto delayed = [&](std::size_t frame, int delay) {
        return frame >= static_cast<std::size_t>(delay) ? input[frame - static_cast<std::size_t>(delay)] : 0.0f;
    };
    constexpr int kPoints = WaveTable::kPoints;
    float phase = 0.0f;
    float largest = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        phase += increment;
        if (phase > 1.0f)
            phase -= 1.0f;
        const float scaled = static_cast<float>(kPoints) * phase;
        const auto point = static_cast<int>(scaled);
        const float share = scaled - static_cast<float>(point);
        const float wave =
            (1.0f - share) * kSkewedSine.point(point % kPoints) + share * kSkewedSine.point((point + 1) % kPoints);
        const float delay = 1.0f + amplitude * std::max(0.0f, 1.0f + wave);
        const auto whole = static_cast<int>(delay);
        const float fraction = delay - static_cast<float>(whole);
        const float expected = (1.0f - fraction) * delayed(frame, whole - 1) + fraction * delayed(frame, whole);
        largest = std::max(largest, std::abs(output[frame] - expected));
    }
    EXPECT_EQ(largest, 0.0f);
}

TEST(Ensemble, PlacesThreeVoicesAndSpreadsTheFirstTwo) {
    EffectRig rig("@T7Ensemble", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Depth", 0.0f}, {"Delay", 1.0f}});
    const StereoSignal response = responseAfter(rig, kSecond);
    for (const auto& [delay, side] : {std::pair{1152.0, 1.5}, {1036.8, -1.5}, {1267.2, 0.0}}) {
        const auto from = static_cast<std::size_t>(delay) - 20;
        EXPECT_NEAR(pulseIn(response.left, from, from + 40).frame, delay + 1.0, 0.05);
        EXPECT_NEAR(pulseIn(response.left, from, from + 40).gain, 0.3 * (1.0 + side), 1e-3);
        EXPECT_NEAR(pulseIn(response.right, from, from + 40).gain, 0.3 * (1.0 - side), 1e-3);
    }
}

TEST(DoubleVibrato, ScalesTheDrawnVaryByTheWholeVaryDepth) {
    // Two Vary settings whose depths differ but whose depths times 0.99 are the same float draw the same vary goals,
    // so that they sound the same, sample for sample.
    const auto depthOf = [](float value) { return 0.8f * value; };
    const auto play = [](float vary) {
        EffectRig rig("@T7DoubleVibrato");
        rig.load({{"VibDepth", 1.0f}, {"VibVary", vary}});
        return rig.process(noise(10 * 44100)).left;
    };
    float setting = 0.7f;
    for (int pairs = 0; pairs < 8; ++pairs) {
        for (setting = std::nextafter(setting, 1.0f);
             depthOf(setting) == depthOf(std::nextafter(setting, 1.0f)) ||
             depthOf(setting) * 0.99f != depthOf(std::nextafter(setting, 1.0f)) * 0.99f;)
            setting = std::nextafter(setting, 1.0f);
        EXPECT_EQ(play(setting), play(std::nextafter(setting, 1.0f))) << setting;
    }
}

TEST(Ensemble, SweepsItsVoicesAroundTheirCentres) {
    EffectRig rig("@T7Ensemble", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Depth", 1.0f}, {"Shimmer", 0.0f}});
    // The first voice, the loudest on the left, turns round at 0.45 + 0.25 of the depth a quarter into the cycle.
    EXPECT_NEAR(peakIndex(responseAfter(rig, kSecond * 5 / 4 - 807).left), 807, 1);
}

TEST(Ensemble, KeepsEachHeadAsAWholeFrameAndASingleFraction) {
    // The heads written out at the defaults: each one a line index, a fraction and a speed in single precision. Rounded
    // in any other way, the voices drift apart from these by some hundred times the rounding of a sample.
    constexpr float kRate = 44100.0f;
    constexpr int kLength = 2205;
    constexpr int kControlFrames = 64;
    const float depth = 24.0f * 0.5f * 0.5f * 0.001f * kRate;
    const float delay = 0.001f;
    const float shimmer = 0.05f;
    const float width = 1.5f;
    const float dry = 1.0f - 0.75f * 0.75f;
    const float sendTarget = 0.3f * 0.75f - 0.15f * 0.75f * 0.75f;
    const float lfoIncrement = 2.0f * kControlFrames / kRate;
    const float rampFactor = 32.0f / kRate;

    std::vector<float> line(kLength + 1, 0.0f);
    int write = 0;
    int index[3] = {100, 100, 100};
    float fraction[3] = {};
    float speed[3] = {};
    float lfoPhase = 0.0f;
    float send = 0.0f;
    int countdown = 1;
    const float offsets[3] = {0.0f, 0.64f, 1.27f};
    const float cycles[3] = {5.0f, 6.0f, 7.0f};
    const float centres[3] = {0.45f, 0.4f, 0.35f};
    const float factors[3] = {1.0f, 0.9f, 1.1f};

    const Signal left = noise(44100, 0.7f, 3);
    const Signal right = noise(44100, 0.7f, 4);
    EffectRig rig("@T7Ensemble", {.sampleRate = kRate, .blockFrames = 128});
    const StereoSignal output = rig.process(left, right);
    float largest = 0.0f;
    for (std::size_t block = 0; block < left.size(); block += 128) {
        float sendStep = (sendTarget - send) * rampFactor;
        if (std::abs(sendStep) < 1e-6f) {
            send = sendTarget;
            sendStep = 0.0f;
        }
        for (std::size_t frame = block; frame < std::min(block + 128, left.size()); ++frame) {
            send += sendStep;
            if (--countdown == 0) {
                countdown = kControlFrames;
                lfoPhase += lfoIncrement;
                if (lfoPhase > 1.0f)
                    lfoPhase -= 2.0f;
                for (int head = 0; head < 3; ++head) {
                    float phase = lfoPhase + offsets[head];
                    if (phase > 1.0f)
                        phase -= 2.0f;
                    const float target = ((std::sin(cycles[head] * 3.1415927f * phase) + 1.0f) * shimmer +
                                          (1.0f - std::abs(phase)) * phase + centres[head]) *
                                             depth +
                                         delay * factors[head];
                    int present = index[head] - write;
                    if (present < 0)
                        present += kLength;
                    speed[head] =
                        std::min((target - static_cast<float>(present) - fraction[head]) / 64.0f - 1.0f, 0.0f);
                }
            }
            float voice[3];
            for (int head = 0; head < 3; ++head) {
                const int at = index[head];
                voice[head] = line[at] + (line[at + 1] - line[at]) * fraction[head];
                fraction[head] += speed[head];
                while (fraction[head] < 0.0f) {
                    fraction[head] += 1.0f;
                    index[head] = index[head] > 0 ? index[head] - 1 : kLength - 1;
                }
            }
            const float sum = voice[0] + voice[1] + voice[2];
            const float side = (voice[0] - voice[1]) * width;
            largest = std::max({largest, std::abs(output.left[frame] - (left[frame] * dry + sum + side)),
                                std::abs(output.right[frame] - (right[frame] * dry + sum - side))});
            if (--write < 0) {
                write = kLength - 1;
                line[kLength] = line[0];
            }
            line[write] = (right[frame] + left[frame]) * send + 1e-8f + sum * 0.2f;
        }
    }
    EXPECT_LT(largest, 1e-6f);
}

TEST(JunoChorus, MakesUpItsLevelByThreeQuartersOfTheCubeOfTheDryShare) {
    // Until the line's first samples reach the taps, they read silence: the output is the dry share of the input
    // times 1.75 - 0.75 (1 - mix)^3.
    for (const float mixAmount : {0.07f, 0.11f, 0.36f, 1.0f}) {
        EffectRig rig("@T7JunoChorus");
        rig.load({{"Mode1Param", 1.0f}, {"DryWetMixParam", mixAmount}});
        const float output = rig.process(constant(8, 0.5f)).left[0];
        const float dryShare = 1.0f - mixAmount;
        const float gain = 1.75f - 0.75f * (dryShare * dryShare * dryShare);
        EXPECT_EQ(output, ((0.0f - 0.5f) * mixAmount + 0.5f) * gain) << mixAmount;
    }
}

TEST(JunoChorus, StartsEachModeWithItsTapsAtOppositeEnds) {
    struct Case {
        float first;
        float second;
        double leftFrames;
        double rightFrames;
    };
    for (const Case& test : {Case{1, 0, 79.7, 256.8}, Case{0, 1, 79.7, 256.8}, Case{1, 1, 39.8, 73.6}}) {
        EffectRig rig("@T7JunoChorus", {.sampleRate = 192000.0f});
        rig.load({{"Mode1Param", test.first}, {"Mode2Param", test.second}, {"DryWetMixParam", 1.0f}});
        rig.setSampleRate(48000.0f);
        const StereoSignal response = rig.process(impulse(400, 0.1f));
        EXPECT_NEAR(peakIndex(response.left), test.leftFrames, 2.5);
        EXPECT_NEAR(peakIndex(response.right), test.rightFrames, 2.5);
        EXPECT_NEAR(pulseIn(response.left, 0, 400).gain, 0.175, 0.005);
    }
}

TEST(JunoChorus, TakesItsRateFiltersAndGlidesFromTheReciprocalOfTheSampleRate) {
    // Two neighbouring rates with the same reciprocal, the same delays (however a mode's scale is grouped) and the
    // same line sound the same, sample for sample, when the LFO, the filters and the glides are all reckoned from the
    // reciprocal. The rates are picked so that dividing by each instead would tell them apart.
    const auto alike = [](float rate, float other) {
        const auto sameProduct = [=](float scale) { return scale * rate == scale * other; };
        return 1.0f / rate == 1.0f / other && sameProduct(0.00166f) && sameProduct(0.00535f) &&
               sameProduct(0.681f * 0.00535f) && 0.00535f * rate * 0.681f == 0.00535f * other * 0.681f &&
               static_cast<int>(rate * 0.00535f) == static_cast<int>(other * 0.00535f) &&
               static_cast<int>(rate * 0.2f) == static_cast<int>(other * 0.2f);
    };
    const auto dividedApart = [](float rate, float other) {
        return 20000.0f / rate != 20000.0f / other && 19.5f / rate != 19.5f / other;
    };
    float rate = 48000.0f;
    const auto next = [](float value) { return std::nextafter(value, 96000.0f); };
    while (!alike(rate, next(rate)) || !dividedApart(rate, next(rate)))
        rate = next(rate);
    const auto play = [](float sampleRate) {
        EffectRig rig("@T7JunoChorus", {.sampleRate = sampleRate});
        rig.load({{"Mode1Param", 1.0f}, {"DryWetMixParam", 1.0f}});
        // Both modes together: the faster LFO, and the delays glide to the shorter range.
        rig.set("Mode2Param", 1.0f);
        return rig.process(noise(96000)).left;
    };
    EXPECT_EQ(play(rate), play(next(rate))) << rate;
}

TEST(JunoChorus, TakesTheLongestDelayOfBothModesTogetherAsAShareOfTheLongestInFrames) {
    // Two neighbouring rates alike in everything the chorus derives from them, and in the longest delay of both modes
    // together taken as 0.00535 sr, then 0.681 of that, sound the same sample for sample. They are picked so that
    // scaling the rate by 0.681 times 0.00535 would tell them apart.
    const auto alike = [](float rate, float other) {
        const auto sameProduct = [=](float scale) { return scale * rate == scale * other; };
        return 1.0f / rate == 1.0f / other && sameProduct(0.00166f) && sameProduct(0.00535f) &&
               0.00535f * rate * 0.681f == 0.00535f * other * 0.681f &&
               static_cast<int>(rate * 0.00535f) == static_cast<int>(other * 0.00535f) &&
               static_cast<int>(rate * 0.2f) == static_cast<int>(other * 0.2f);
    };
    const auto shareApart = [](float rate, float other) {
        return 0.681f * 0.00535f * rate != 0.681f * 0.00535f * other;
    };
    float rate = 48000.0f;
    const auto next = [](float value) { return std::nextafter(value, 96000.0f); };
    while (!alike(rate, next(rate)) || !shareApart(rate, next(rate)))
        rate = next(rate);
    const auto play = [](float sampleRate) {
        EffectRig rig("@T7JunoChorus", {.sampleRate = sampleRate});
        rig.load({{"Mode1Param", 1.0f}, {"Mode2Param", 1.0f}, {"DryWetMixParam", 1.0f}});
        return rig.process(noise(4800)).left;
    };
    EXPECT_EQ(play(rate), play(next(rate))) << rate;
}

TEST(JunoChorus, ReadsItsTapsAtPlacesReckonedInSinglePrecisionFromTheWritePosition) {
    // Chorus I at full mix, frame by frame: each tap reads the line from the frame before the write position less the
    // delay towards the next, by that place's fraction, and the place is a float. At 192 kHz the line is long enough
    // for that fraction to be coarser than the delay's own.
    constexpr float kRate = 192000.0f;
    EffectRig rig("@T7JunoChorus", {.sampleRate = kRate});
    rig.load({{"Mode1Param", 1.0f}, {"DryWetMixParam", 1.0f}});
    const Signal left = noise(3000, 0.7f, 3), right = noise(3000, 0.7f, 4);
    const StereoSignal out = rig.process(left, right);

    const float period = 1.0f / kRate;
    const float w = 20000.0f * period;
    const float k = w / (w + 0.15915494f);
    const auto lowpass = [k](float& state, float x) {
        state = (x - state) * k + state;
        return state = (state + 1.0f) - 1.0f;
    };
    const float increment = 0.513f * 2.0f * period;
    const float shortest = 0.00166f * kRate, longest = 0.00535f * kRate;
    std::vector<float> line(static_cast<std::size_t>(kRate * 0.00535f + 16.0f));
    const int size = static_cast<int>(line.size());
    const auto read = [&](int writePosition, float share) {
        float place = static_cast<float>(writePosition) - (shortest + (longest - shortest) * share);
        if (place < 0.0f)
            place += static_cast<float>(size);
        const auto before = static_cast<int>(place);
        return line[before] + (line[(before + 1) % size] - line[before]) * (place - static_cast<float>(before));
    };
    float phase = 0.0f, in1 = 0.0f, in2 = 0.0f, left1 = 0.0f, left2 = 0.0f, right1 = 0.0f, right2 = 0.0f;
    int writePosition = 0;
    for (std::size_t frame = 0; frame < left.size(); ++frame) {
        const float t = (left[frame] + right[frame]) * 0.5f;
        phase += increment;
        if (phase >= 1.0f)
            phase -= 2.0f;
        const float square = t * t;
        line[writePosition] = lowpass(in2, lowpass(in1, (square + 27.0f) * t / (9.0f * square + 27.0f)));
        const float u = std::abs(phase);
        const float sweep = (3.0f - u) * u * 0.5f;
        const float tapLeft = lowpass(left2, lowpass(left1, read(writePosition, sweep)));
        const float tapRight = lowpass(right2, lowpass(right1, read(writePosition, 1.0f - sweep)));
        writePosition = writePosition + 1 < size ? writePosition + 1 : 0;
        ASSERT_EQ(out.left[frame], ((tapLeft - t) * 1.0f + t) * 1.75f) << frame;
        ASSERT_EQ(out.right[frame], ((tapRight - t) * 1.0f + t) * 1.75f) << frame;
    }
}

TEST(JunoChorus, HissesOnlyWhileOnAndGivesTheStereoInputBackWhenOff) {
    EffectRig rig("@T7JunoChorus", k48kHz);
    rig.load({{"NoiseOnOffParam", 1.0f}, {"Mode2Param", 1.0f}, {"DryWetMixParam", 0.0f}});
    EXPECT_NEAR(peak(rig.processSilence(4000).left), 5e-4f, 1e-5f);
    EXPECT_NEAR(rig.process(constant(10, 1.0f), constant(10, 0.0f)).right.back(), 0.5f, 1e-3f);

    rig.set("DryWetMixParam", 1.0f);
    rig.processSilence(4000);
    rig.set("Mode2Param", 0.0f);
    rig.processSilence(kSecond / 4);
    const Signal right = noise(500);
    EXPECT_EQ(rig.process(Signal(500), right).right, right);
}

TEST(MultiChorus, SumsTheVoicesOfEachLayoutAtTheirDelays) {
    struct Case {
        float voices;
        float wave;
        std::size_t leftFrame;
        double weight;
    };
    constexpr double kVoiceGain = 2.0 * 0.33 * 0.707;
    // A pre-delay of 1152 frames; the stagger is 240. The cascade's early pair adds a copy of twice the weight.
    const Case cases[] = {{0.0f, 1.0f, 1152, 1.5},   {0.5f, 1.0f, 1152, 2.0},  {1.0f, 1.0f, 1152, 3.0},
                          {0.5f, 0.0f, 816, 1.0},    {1.0f, 0.0f, 577, 0.707}, {1.0f, 0.0f, 816, 1.414},
                          {1.0f, 0.0f, 1152, 0.707}, {1.0f, 0.0f, 1391, 1.414}};
    for (const Case& test : cases) {
        EffectRig rig("@T7MultiChorus", k48kHz);
        rig.load({{"Mix", 1.0f}, {"Depth", 0.0f}, {"PreDelay", 1.0f}, {"Mode", test.voices}, {"LfoWave", test.wave}});
        const Pulse pulse = pulseIn(responseAfter(rig, kSecond).left, test.leftFrame - 5, test.leftFrame + 5);
        EXPECT_NEAR(pulse.gain, kVoiceGain * test.weight, 0.05) << test.voices << " at " << test.leftFrame;
        EXPECT_NEAR(pulse.frame, static_cast<double>(test.leftFrame) - 1.0, 0.5);
    }
}

TEST(MultiChorus, LeavesTheThirdPairInPlaceWhileItIsSilent) {
    // Every voice sits at the shortest delay. The third pair stays where it was in the line while three voices play,
    // so once six voices play again it runs back through what was written meanwhile; a rig that kept six voices all
    // along hears only silence from it by then.
    const auto lastBlock = [](bool pauseThirdPair) {
        EffectRig rig("@T7MultiChorus");
        rig.load({{"Mix", 1.0f}, {"Depth", 0.0f}, {"PreDelay", 0.0f}, {"Mode", 1.0f}, {"LowCut", 0.5f}});
        rig.processSilence(4096);
        if (pauseThirdPair)
            rig.set("Mode", 0.0f);
        rig.process(noise(512, 0.5f));
        rig.processSilence(512);
        if (pauseThirdPair)
            rig.set("Mode", 1.0f);
        return rig.processSilence(128).left;
    };
    EXPECT_LT(peak(lastBlock(false)), 1e-6f);
    EXPECT_GT(peak(lastBlock(true)), 1e-3f);
}

TEST(MultiChorus, AddsTheLowBandAfterTheWetAndDrySignals) {
    // Bit for bit while the voices, 1152 frames behind, still read the silence before the input: the wet signal is the
    // emphasis of the anti-denormal offset alone, and the low band of the two-pole low-cut is added last, at its full
    // level.
    const Signal input = noise(1150, 0.7f);
    EffectRig rig("@T7MultiChorus", k48kHz);
    rig.load({{"PreDelay", 1.0f}});
    const Signal output = rig.process(input).left;
    const float coefficient = onePoleCoefficient(5.0f * (1.0f / 48000.0f));
    const float share = (0.5f - 0.5f * 0.5f) * 0.8284f;
    const float dry = 1.0f - 0.5f + share;
    const float wet = (0.5f + share) * 0.33f * (1.0f - 1.0f * 0.293f);
    float band = 0.0f;
    float low = 0.0f;
    float voices = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        const float high = input[frame] + 1e-8f - 2.0f * band - low;
        band += coefficient * high;
        low += coefficient * band;
        voices += (0.0f + 1e-8f - voices) * 1.45f;
        ASSERT_EQ(output[frame], voices * wet + (input[frame] - low) * dry + low) << frame;
    }
}

TEST(MultiChorus, LetsTheBassPassAndNarrowsToMono) {
    EffectRig rig("@T7MultiChorus", k48kHz);
    rig.load({{"Mix", 1.0f}, {"LowCut", 1.0f}});
    EXPECT_NEAR(peak(lastFrames(rig.process(sine(kSecond, 30.0, kSecond)).left, 4000)), 1.0f, 0.005f);

    rig.load({{"LowCut", 0.0f}, {"Width", 0.0f}});
    const StereoSignal output = rig.process(sine(kSecond, 2000.0, kSecond), Signal(kSecond));
    EXPECT_GT(peak(output.right), 0.3f);
    EXPECT_LT(largestDifference(output.left, output.right), 0.005f);
}

TEST(MultiChorus, BeginsItsTailOnlyOnceItsGainsHaveSettled) {
    const auto silentBlocks = [](bool changeMix) {
        EffectRig rig("@T7MultiChorus");
        rig.process(noise(44100));
        if (changeMix)
            rig.set("Mix", 1.0f);
        int blocks = 0;
        while (!rig.tailEndsWithNextBlock() && blocks < 1000)
            ++blocks;
        return blocks;
    };
    // 8820 frames of tail in blocks of 128.
    EXPECT_EQ(silentBlocks(false), 69);
    // The dry gain takes about 0.2 s to fall from 0.71 to 0, and the tail follows.
    EXPECT_GT(silentBlocks(true), 69 + 60);
}

TEST(VintageChorus, TakesItsDepthAndFeedbackFromTheSquaresOfTheirSettings) {
    // Neighbouring settings that 0.0098 (x^2) sr frames of depth and (2x - x^2) 0.44 of feedback take to the same
    // targets sound the same, sample for sample. They are picked so that 0.0098 x x sr and (2 - x) x 0.44 would tell
    // them apart.
    struct Case {
        const char* id;
        float (*target)(float);
        float (*regrouped)(float);
    };
    for (const Case& test : {Case{"Depth", [](float x) { return 0.0098f * (x * x) * 48000.0f; },
                                  [](float x) { return 0.0098f * x * x * 48000.0f; }},
                             Case{"Feedback", [](float x) { return (2.0f * x - x * x) * 0.44f; },
                                  [](float x) { return (2.0f - x) * x * 0.44f; }}}) {
        const auto next = [](float value) { return std::nextafter(value, 1.0f); };
        float value = 0.3f;
        while (test.target(value) != test.target(next(value)) || test.regrouped(value) == test.regrouped(next(value)))
            value = next(value);
        const auto play = [&](float setting) {
            EffectRig rig("@T7VintageChorus", k48kHz);
            rig.load({{"Mix", 1.0f}, {"Depth", 0.5f}, {"Feedback", 0.5f}, {test.id, setting}});
            return rig.process(noise(4800)).left;
        };
        EXPECT_EQ(play(value), play(next(value))) << test.id << " " << value;
    }
}

TEST(VintageChorus, IsLouderAtTheLongEndOfItsSweep) {
    EffectRig rig("@T7VintageChorus", k48kHz);
    rig.load({{"Mix", 1.0f}, {"Depth", 1.0f}, {"Rate", 0.0f}});
    const Signal level = rig.process(constant(61000, 1.0f)).left;
    EXPECT_NEAR(level[200], 0.71 + 4.0 * 0.2175 * 0.91, 0.002);
    EXPECT_NEAR(level[60000], 0.71 + 4.0 * 0.2175, 0.002);
    EXPECT_EQ(rig.query(fourCharCode("lfo ")), 1.0f);

    rig.init();
    EXPECT_NEAR(1 + peakIndex(SignalView(responseAfter(rig, 59600).right).subspan(1)), 84 + 470 + 2, 3);
}

} // namespace
} // namespace Testing
