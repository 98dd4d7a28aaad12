#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/modulation/sweeps/SweepParts.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 48000;
constexpr EffectSetup k48kHz{.sampleRate = 48000.0f};
constexpr float kQuarterNote = 9.0f / 15.0f;

SignalView stretch(const Signal& signal, std::size_t from, std::size_t frames) {
    return SignalView(signal).subspan(from, frames);
}

/// Where a first-order allpass tuned to `hz` has turned the phase by `degrees`.
double allpassTurnsBy(double degrees, double hz) {
    const double pole = 1.0 - 2.0 * std::numbers::pi * hz / kSecond;
    return std::atan(std::tan(degrees * std::numbers::pi / 360.0) * (1.0 - pole) / (1.0 + pole)) * kSecond /
           std::numbers::pi;
}

/// The left phase, advanced and kept within -1..1, and the right one `units` ahead of it by whole cycles.
struct PhasePair {
    float step;
    float units;
    float left = 0.0f;

    /// The right phase after the next step.
    float advance() {
        left += step;
        if (left > 1.0f)
            left -= 2.0f;
        float right = left + units;
        while (right > 1.0f)
            right -= 2.0f;
        return right;
    }
};

TEST(Sweeps, MixZeroPassesTheInput) {
    const Signal input = noise(2000, 0.5f);
    for (const char* id : {"@T7Flanger", "@T7Phaser", "@T7VintageFlanger", "@T7VintagePhaser", "@T7RotarySpeaker",
                           "@T7FrequencyShifter"}) {
        EffectRig rig(id);
        rig.load({{"Mix", 0.0f}});
        EXPECT_LT(largestDifference(rig.process(input).right, input), 1e-6f) << id;
    }
}

TEST(Sweeps, SyncedSweepsRepeatWithTheBeatAndSurviveJumpsOfTheSong) {
    for (const char* id : {"@T7Flanger", "@T7Phaser"}) {
        EffectRig rig(id, k48kHz);
        rig.load({{"Sync", 1.0f}, {"Rate", kQuarterNote}, {"Depth", 0.5f}});
        EXPECT_EQ(rig.type("Rate").getValueText(kQuarterNote), "4") << id;
        const Signal output = rig.process(sine(4 * kSecond, 1000.0, kSecond, 0.2f)).left;
        const auto levelAt = [&](std::size_t frame) { return rms(stretch(output, 3 * kSecond + frame, 480)); };
        double lowest = 1.0;
        for (std::size_t frame = 0; frame < 23000; frame += 480) {
            EXPECT_NEAR(levelAt(frame), levelAt(frame + 24000), 0.02) << id;
            lowest = std::min(lowest, levelAt(frame));
        }
        EXPECT_LT(lowest, 0.12) << id;

        // A song that keeps falling back drags the slowest sweep backwards through its wrap.
        rig.load({{"Rate", 0.0f}, {"Depth", 1.0f}});
        for (int jump = 0; jump < 60; ++jump) {
            rig.host.songPositionBeats = 100.0 - 0.5 * jump;
            ASSERT_LT(peak(rig.process(noise(4800, 0.2f)).left), 2.0f) << id;
        }
    }
}

TEST(Sweeps, StayBoundedAtLowSampleRates) {
    for (const char* id :
         {"@T7Phaser", "@T7VintagePhaser", "@T7VintageFlanger", "@T7VintageChorus", "@T7RotarySpeaker"}) {
        for (const float sampleRate : {8000.0f, 22050.0f, 32000.0f}) {
            EffectRig rig(id, {.sampleRate = sampleRate});
            for (int index = 0; index < rig.effect().getParameterCount(true); ++index)
                rig.setAt(index, 1.0f);
            const Signal output = rig.process(noise(100000, 0.1f)).left;
            EXPECT_TRUE(allFinite(output) && peak(output) < 10.0f) << id << " at " << sampleRate;
        }
    }
}

TEST(Phaser, KeepsTimeThroughTheBlocksItSkips) {
    EffectRig skipping("@T7Phaser", k48kHz);
    EffectRig running("@T7Phaser", k48kHz);
    for (int block = 0; block < 100; ++block) {
        ASSERT_TRUE(skipping.tailEndsWithNextBlock());
        running.processSilence(128);
    }
    const Signal input = noise(4000, 0.2f);
    EXPECT_LT(largestDifference(lastFrames(skipping.process(input).left, 2000),
                                lastFrames(running.process(input).left, 2000)),
              0.01f);
}

TEST(Phaser, LowCutFollowsItsFrequencyUpToWhereTheLoopRunsAway) {
    // At 38 kHz the top of the low cut sets coefficients from 0.150 to 0.153, under the 0.16 where the treble lift of
    // 2 / (2 - coefficient) would take the loop gain at the largest feedback past 1: each frequency is heard.
    const auto render = [](float sampleRate, float lowCut) {
        EffectRig rig("@T7Phaser", {.sampleRate = sampleRate});
        rig.load({{"LowCut", lowCut}, {"Feedback", 1.0f}, {"Depth", 0.0f}, {"Centre", 0.75f}, {"Mix", 1.0f}});
        return rig.process(noise(60000, 0.7f)).left;
    };
    EXPECT_GT(largestDifference(render(38000.0f, 0.995f), render(38000.0f, 1.0f)), 1e-3f);
    // At 34 kHz the top would be 0.17, where the loop runs away; held at 0.16 it stays bounded.
    const Signal held = render(34000.0f, 1.0f);
    EXPECT_TRUE(allFinite(held) && peak(held) < 100.0f) << peak(held);
}

TEST(SweptPole, HoldsTheStagesInsideTheUnitCircle) {
    // The first-order stages run away once the pole passes -1, at an angle above 2 radians per sample; below that
    // the pole follows the angle.
    for (const auto& [angle, pole] : {std::pair{1.5f, -0.5f}, {1.99f, -0.99f}, {2.0f, -1.0f}, {2.5f, -1.0f}}) {
        SweptPole swept;
        swept.steer({angle, angle}, 1);
        EXPECT_FLOAT_EQ(swept.next().left(), pole) << angle;
    }
}

TEST(Flanger, DelayAloneMovesTheWetImpulse) {
    EffectRig rig("@T7Flanger", k48kHz);
    rig.load({{"Depth", 0.0f}, {"PreDelay", 0.5f}, {"Mix", 1.0f}});
    EXPECT_EQ(peakIndex(rig.process(impulse(1000)).left), 144u);
    rig.set("PreDelay", 1.0f);
    rig.processSilence(kSecond);
    EXPECT_NEAR(static_cast<double>(peakIndex(rig.process(impulse(1000)).left)), 576.0, 1.0);
}

/// The flanger's wet path at a still delay of `age` frames, in single precision: the send read there and half a frame
/// further back (the second read stepping on a frame once its fraction passes 1), halved and emphasised.
struct StillFlangerTaps {
    StillFlangerTaps(float age, std::size_t frames)
        : whole(static_cast<int>(age)), fraction(age - static_cast<float>(whole)), send(frames) {}

    /// Takes the send of `frame`, and answers the wet signal after it.
    float next(std::size_t frame, float sent) {
        send[frame] = sent;
        const auto at = [&](int back) { return back <= static_cast<int>(frame) ? send[frame - back] : 0.0f; };
        const auto read = [&](int back, float f) { return at(back) + (at(back + 1) - at(back)) * f; };
        const float tapA = read(whole, fraction);
        const float later = fraction + 0.5f;
        const float tapB = later > 1.0f ? read(whole + 1, later - 1.0f) : read(whole, later);
        wet += ((tapA + tapB) * 0.5f - wet) * 1.32f;
        return wet;
    }

    int whole;
    float fraction;
    Signal send;
    float wet = 0.0f;
};

TEST(Flanger, WetSignalIsTheMeanOfTwoReadsTakenOneAfterTheOther) {
    // Bit for bit at a still delay: the send is the input less its 5 Hz low band, read at the delay and half a frame
    // further back (the second read stepping on a frame once its fraction passes 1), halved and emphasised.
    const Signal input = noise(2000);
    for (const float delay : {0.3f, 0.31f}) {
        EffectRig rig("@T7Flanger", k48kHz);
        rig.load({{"Depth", 0.0f}, {"PreDelay", delay}, {"Mix", 1.0f}});
        const Signal output = rig.process(input).left;
        StillFlangerTaps taps(rig.type("PreDelay").toPlain(delay) * 0.001f * 48000.0f, input.size());
        const float coefficient = onePoleCoefficient(5.0f * (1.0f / 48000.0f));
        float lowBand = 0.0f;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            lowBand += (input[frame] + 1e-8f - lowBand) * coefficient;
            ASSERT_EQ(output[frame], taps.next(frame, input[frame] - lowBand)) << delay << " " << frame;
        }
    }
}

TEST(Flanger, FeedsBackThroughACubicClipAndGivesUpWetLevelForTheResonance) {
    // Bit for bit at a still delay: the wet output, times the feedback, is clipped at 2, shaped by u - 0.083333 u^3,
    // quartered and added to the input; the wet level gives up 1.22e-4 of itself times the sixth power of the feedback.
    const Signal input = noise(2000, 0.5f);
    for (const float setting : {1.0f, 0.0f, 0.8f, 0.17f}) {
        EffectRig rig("@T7Flanger", k48kHz);
        rig.load({{"Depth", 0.0f}, {"PreDelay", 0.3f}, {"Feedback", setting}, {"Mix", 1.0f}});
        const Signal output = rig.process(input).left;
        StillFlangerTaps taps(rig.type("PreDelay").toPlain(0.3f) * 0.001f * 48000.0f, input.size());
        const float coefficient = onePoleCoefficient(5.0f * (1.0f / 48000.0f));
        const float feedback = (setting - 0.5f) * 8.1f;
        const float wetLevel =
            1.0f - 1.0f * 1.22e-4f * (feedback * feedback * feedback * feedback * feedback * feedback);
        float lowBand = 0.0f;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float loop = std::clamp(feedback * taps.wet, -2.0f, 2.0f);
            const float sum = input[frame] + (loop - 0.083333f * (loop * loop * loop)) * 0.25f;
            lowBand += (sum + 1e-8f - lowBand) * coefficient;
            ASSERT_EQ(output[frame], taps.next(frame, sum - lowBand) * wetLevel) << setting << " " << frame;
        }
    }
}

TEST(Flanger, LocksToTheSongAlsoBeforeTheStartOfTheBar) {
    // The slowest division repeats every 8 beats. A bar that starts two cycles later puts the song 16 beats before
    // it, which is the same place in the sweep, so the lock pulls the sweep to the same phases.
    const auto play = [](double barStart) {
        EffectRig rig("@T7Flanger", k48kHz);
        rig.load({{"Sync", 1.0f}, {"Rate", 0.0f}, {"Depth", 1.0f}, {"Mix", 1.0f}});
        rig.host.songPositionBeats = 3.0;
        rig.host.barStartBeats = barStart;
        return rig.process(noise(2 * kSecond, 0.2f)).left;
    };
    const Signal inBar = play(0.0);
    const Signal beforeBar = play(16.0);
    EXPECT_GT(rms(inBar), 0.05);
    EXPECT_LT(largestDifference(lastFrames(inBar, kSecond), lastFrames(beforeBar, kSecond)), 1e-4f);
}

TEST(Flanger, RightPhaseRunsOneToThreeUnitsAheadAndWrapsByWholeCycles) {
    // Bit for bit while the sweep moves: the right channel's phase is the left one plus 2x + 1 units, less 2 while
    // above 1, and the triangle of that phase sets its delay.
    const Signal input = noise(3000);
    for (const float offset : {0.5f, 0.0f, 0.85f}) {
        EffectRig rig("@T7Flanger", k48kHz);
        rig.load({{"Depth", 0.7f}, {"PreDelay", 0.3f}, {"Rate", 0.8f}, {"LfoPhase", offset}, {"Mix", 1.0f}});
        const Signal output = rig.process(input).right;
        const auto frames = [&](const char* id, float value) {
            return rig.type(id).toPlain(value) * 0.001f * 48000.0f;
        };
        const float depth = frames("Depth", 0.7f);
        const float preDelay = frames("PreDelay", 0.3f);
        const float increment = 2.0f * rig.type("Rate").toPlain(0.8f) * (1.0f / 48000.0f);
        const float units = 2.0f * offset + 1.0f;
        const float coefficient = onePoleCoefficient(5.0f * (1.0f / 48000.0f));
        Signal send(input.size());
        float lowBand = 0.0f;
        float wet = 0.0f;
        PhasePair phase{increment, units};
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            lowBand += (input[frame] + 1e-8f - lowBand) * coefficient;
            send[frame] = input[frame] - lowBand;
            const float right = phase.advance();
            const float age = std::abs(right) * depth + preDelay;
            const auto whole = static_cast<int>(age);
            const float fraction = age - static_cast<float>(whole);
            const auto at = [&](int back) { return back <= static_cast<int>(frame) ? send[frame - back] : 0.0f; };
            const auto read = [&](int back, float f) { return at(back) + (at(back + 1) - at(back)) * f; };
            const float later = fraction + 0.5f;
            const float tapB = later > 1.0f ? read(whole + 1, later - 1.0f) : read(whole, later);
            wet += ((read(whole, fraction) + tapB) * 0.5f - wet) * 1.32f;
            ASSERT_EQ(output[frame], wet) << offset << " " << frame;
        }
    }
}

TEST(Flanger, TriggerBringsInTheWetSignalUntilTwoBeatsAfterItsRelease) {
    EffectRig rig("@T7Flanger", k48kHz);
    rig.load({{"Mix", 0.0f}});
    const auto dryGainAfter = [&](std::size_t frames) {
        rig.processSilence(frames);
        return rig.process(impulse(1)).left[0];
    };
    rig.set("Trigger", 1.0f);
    EXPECT_NEAR(dryGainAfter(kSecond), 0.75f, 0.005f);
    rig.set("Trigger", 0.0f);
    EXPECT_LT(dryGainAfter(kSecond / 4), 0.95f);
    EXPECT_NEAR(dryGainAfter(kSecond), 1.0f, 0.005f);
}

TEST(Flangers, FullFeedbackRingsWithinBoundsUntilToldToDecay) {
    for (const char* id : {"@T7Flanger", "@T7VintageFlanger"}) {
        EffectRig rig(id, k48kHz);
        rig.load({{"Feedback", 1.0f}, {"Depth", 0.0f}});
        rig.process(noise(kSecond, 0.5f));
        const float ringing = peak(lastFrames(rig.processSilence(2 * kSecond).left, 4800));
        EXPECT_GT(ringing, 1e-3f) << id;
        EXPECT_LT(ringing, 2.0f) << id;
        EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
        EXPECT_LT(peak(lastFrames(rig.processSilence(2 * kSecond).left, 4800)), 1e-5f) << id;
    }
}

TEST(Flanger, TamedFeedbackLeavesAnEndedTailEndedUntilAParameterRunsTheRamps) {
    EffectRig rig("@T7Flanger");
    rig.load({{"Feedback", 1.0f}});
    int blocks = 0;
    while (rig.writesNextSilentBlock())
        ASSERT_LT(++blocks, 100000);
    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
    EXPECT_FALSE(rig.writesNextSilentBlock());
    // A target written again holds the tail for one block; here the feedback then keeps it running on its way down.
    rig.set("Mix", rig.get("Mix"));
    int held = 0;
    while (rig.writesNextSilentBlock())
        ASSERT_LT(++held, 100000);
    EXPECT_GT(held, 1);
}

TEST(Flanger, DepthGlideHoldsAnEndedTailThroughTheBlockThatFindsItWithinReach) {
    EffectRig rig("@T7Flanger");
    int blocks = 0;
    while (rig.writesNextSilentBlock())
        ASSERT_LT(++blocks, 100000);
    const auto depthFrames = [&](float value) { return rig.type("Depth").toPlain(value) * 0.001f * 44100.0f; };
    const float target = depthFrames(0.8f);
    rig.set("Depth", 0.8f);
    // A block ramps while the depth at its start is still audibly off its target; the tail runs one block more.
    const float rampFactor = 32.0f * (1.0f / 44100.0f);
    int ramped = 0;
    for (float depth = depthFrames(0.5f); std::abs(target - depth) > depth * 0.001f + 0.1f; ++ramped) {
        const float step = (target - depth) * rampFactor;
        for (int frame = 0; frame < 128; ++frame)
            depth += step;
    }
    int held = 0;
    while (rig.writesNextSilentBlock())
        ASSERT_LT(++held, 100000);
    EXPECT_EQ(held, ramped + 1);
}

TEST(VintageFlanger, ReadsAnImpulseAtItsGlidingDelayAndLowersItsInputForTheResonance) {
    // Without feedback the line holds the input itself, so the wet signal is the impulse read at the glided delay.
    const auto expectedRead = [](float depth, float inputGain, std::size_t impulseAt, std::size_t frames) {
        const float narrowness = (1.0f - depth) * (1.0f - depth);
        const float shortest = (0.0007f * narrowness + 0.0001f) * 48000.0f;
        const float sweep = (0.0135f - 0.0134f * narrowness) * 48000.0f;
        const float increment = 10.0f * (1.0f / 48000.0f);
        const float smoothing = 25.0f * (1.0f / 48000.0f);
        Signal read(frames);
        float phase = 0.0f, delay = shortest;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            phase += increment;
            if (phase > 1.0f)
                phase -= 1.0f;
            delay += ((phase > 0.5f ? 1.0f - phase : phase) * sweep + shortest - delay) * smoothing;
            const auto whole = static_cast<std::size_t>(delay);
            const float fraction = delay - static_cast<float>(whole);
            if (frame == impulseAt + whole)
                read[frame] = inputGain + (0.0f - inputGain) * fraction;
            else if (frame == impulseAt + whole + 1)
                read[frame] = (inputGain - 0.0f) * fraction;
        }
        return read;
    };
    for (const float depth : {0.0f, 0.5f, 0.8f}) {
        EffectRig rig("@T7VintageFlanger", k48kHz);
        rig.load({{"Rate", 1.0f}, {"Depth", depth}, {"Feedback", 0.0f}, {"Mix", 1.0f}});
        const Signal wet = rig.process(impulse(4000, 1.0f, 2000)).left;
        const Signal expected = expectedRead(depth, 1.0f, 2000, 4000);
        EXPECT_EQ(std::vector(wet.begin() + 2001, wet.end()), std::vector(expected.begin() + 2001, expected.end()))
            << depth;
    }
    // At full depth the delay starts at 0.1 ms, 4.8 frames, before anything is fed back: the first read shows the
    // input gain of full feedback, 1 - 3.125 x 0.4^2.
    EffectRig rig("@T7VintageFlanger", k48kHz);
    rig.load({{"Rate", 1.0f}, {"Depth", 1.0f}, {"Feedback", 1.0f}, {"Mix", 1.0f}});
    const float excess = 1.0f - 0.6f;
    const float inputGain = 1.0f - 3.125f * (excess * excess);
    EXPECT_EQ(rig.process(impulse(5)).left[4], expectedRead(1.0f, inputGain, 0, 5)[4]);
}

TEST(Phaser, NotchesWhereItsStagesTurnThePhaseByHalfACycle) {
    for (const int poles : {2, 4, 6, 8}) {
        EffectRig rig("@T7Phaser", k48kHz);
        rig.load({{"Depth", 0.0f}, {"Feedback", 0.0f}, {"Poles", static_cast<float>(poles - 2) / 6.0f}});
        rig.processSilence(256);
        const Signal response = rig.process(impulse(8192)).left;
        EXPECT_LT(responseAt(response, allpassTurnsBy(180.0 / poles, 1000.0), kSecond), 0.01) << poles;
        EXPECT_NEAR(responseAt(response, 1.0, kSecond), 1.5, 0.01) << poles;
    }
}

TEST(Phaser, LiftsSilenceByItsAntiDenormalOffsetOnceAtEveryPoleCount) {
    // At DC the stages pass what they are given, so the wet output shows how often the offset went in.
    for (const int poles : {2, 4, 6, 8}) {
        EffectRig rig("@T7Phaser");
        rig.load({{"Depth", 0.0f}, {"Feedback", 0.0f}, {"Mix", 1.0f}, {"Poles", static_cast<float>(poles - 2) / 6.0f}});
        EXPECT_NEAR(lastFrames(rig.processSilence(44100).left, 1)[0], 1e-8f, 1e-10f) << poles;
    }
}

TEST(Phaser, RightPhaseRunsOneToThreeUnitsAheadAndWrapsByWholeCycles) {
    // Bit for bit while the sweep moves, with six poles and no feedback, so that the wet signal is the bare chain: the
    // right channel's phase is the left one plus 2x + 1 units, less 2 while above 1, and its triangle tunes the stages
    // through the natural exponential of a line whose slope and offset are set by Depth and Centre. The wave bends the
    // triangle a by (a - a^2) S below a shape S of 1 and, with c = 2a - a^2, by (c^2 - c)(S - 1) above it. The wet
    // and dry levels are 2x - x^2 and 1 - x^2 of the mix.
    struct Case {
        float offset;
        float mixAmount;
        float wave;
        float centre;
    };
    const Signal input = noise(6000);
    for (const auto& [offset, mixAmount, wave, centre] : {Case{0.5f, 1.0f, 0.0f, 0.4f},
                                                          {0.0f, 0.2f, 0.3f, 0.4f},
                                                          {0.85f, 0.07f, 0.8f, 0.4f},
                                                          {0.5f, 0.6f, 0.5f, 0.7f}}) {
        EffectRig rig("@T7Phaser", k48kHz);
        rig.load({{"Rate", 1.0f},
                  {"Depth", 0.8f},
                  {"Centre", centre},
                  {"Feedback", 0.0f},
                  {"LfoWave", wave},
                  {"Offset", offset},
                  {"Mix", mixAmount}});
        const Signal output = rig.process(input).right;

        // The stages are tuned every 17 frames at 48 kHz, for a control rate of 44.1 kHz / 16.
        constexpr int kInterval = 17;
        const float step = 2.0f * rig.type("Rate").toPlain(1.0f) * (1.0f / 48000.0f) * static_cast<float>(kInterval);
        const float units = 2.0f * offset + 1.0f;
        float pole = 0.0f;
        float poleStep = 0.0f;
        std::array<float, 7> history{};
        PhasePair phase{step, units};
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            if (frame % kInterval == 0) {
                const float right = phase.advance();
                const float depthLog = 0.8f * 4.605f;
                const float logOffset = std::log(2.0f * std::numbers::pi_v<float> * (1.0f / 48000.0f)) + 4.605f +
                                        (4.605f - depthLog) * centre;
                const float shape = 2.0f * wave;
                const float a = std::abs(right);
                float sweep = a + (a - a * a) * shape;
                if (shape >= 1.0f) {
                    const float c = 2.0f * a - a * a;
                    sweep = c + (c * c - c) * (shape - 1.0f);
                }
                const float angle = std::exp(sweep * depthLog + logOffset);
                poleStep = (1.0f - angle - pole) * (1.0f / static_cast<float>(kInterval));
            }
            const float coefficient = pole += poleStep;
            float signal = input[frame] + 1e-8f;
            for (std::size_t stage = 0; stage < 6; ++stage) {
                const float stageOutput = (history[stage + 1] - signal) * coefficient + history[stage];
                history[stage] = signal;
                signal = stageOutput;
            }
            history[6] = signal;
            const float wetLevel = 2.0f * mixAmount - mixAmount * mixAmount;
            const float dryLevel = 1.0f - mixAmount * mixAmount;
            ASSERT_EQ(output[frame], signal * wetLevel + input[frame] * dryLevel)
                << offset << " " << wave << " " << frame;
        }
    }
}

TEST(VintagePhaser, ModelsRestAtTheirOwnFrequencies) {
    struct Case {
        float model;
        int stages;
        double place;
    };
    for (const auto [model, stages, place] : {Case{0.33f, 4, 0.34}, Case{1.0f, 6, 0.77}}) {
        EffectRig rig("@T7VintagePhaser", k48kHz);
        rig.load({{"Depth", 0.0f}, {"Model", model}});
        rig.processSilence(256);
        const double notchHz = allpassTurnsBy(180.0 / stages, 100.0 * std::pow(100.0, place));
        EXPECT_LT(responseAt(rig.process(impulse(8192)).left, notchHz, kSecond), 0.01) << model;
    }
}

TEST(VintagePhaser, FourStageModelsCarryTheAntiDenormalOffsetOnTheirDryPath) {
    for (const auto& [model, dryOfSilence] : {std::pair{0.0f, 1e-8f}, {0.33f, 1e-8f}, {0.67f, 1e-8f}, {1.0f, 0.0f}}) {
        EffectRig rig("@T7VintagePhaser");
        rig.load({{"Model", model}, {"Mix", 0.0f}});
        EXPECT_EQ(rig.processSilence(64).right[63], dryOfSilence) << model;
    }
}

TEST(VintagePhaser, OffsetIsAPhaseOrARate) {
    EffectRig rig("@T7VintagePhaser");
    const auto difference = [&] {
        const StereoSignal output = rig.process(noise(20000, 0.5f));
        return largestDifference(output.left, output.right);
    };
    EXPECT_LT(difference(), 1e-5f);
    rig.load({{"OffsetType", 1.0f}, {"Offset", 1.0f}});
    EXPECT_EQ(rig.text("Offset"), "400 %");
    EXPECT_GT(difference(), 0.1f);
}

TEST(VintagePhaser, RightPhaseRunsOneToThreeUnitsAheadAndWrapsByWholeCycles) {
    // Bit for bit while the sweep moves, in the six-stage circuit without feedback: in phase mode the right channel's
    // phase is the left one plus 2x + 1 units, less 2 while above 1.
    const Signal input = noise(6000);
    for (const float offset : {0.5f, 0.0f, 0.85f}) {
        EffectRig rig("@T7VintagePhaser", k48kHz);
        rig.load({{"Rate", 1.0f}, {"Depth", 0.7f}, {"Offset", offset}, {"Model", 1.0f}, {"Mix", 1.0f}});
        const Signal output = rig.process(input).right;

        constexpr int kInterval = 64;
        const float step = 2.0f * kInterval * (1.0f / 48000.0f) * rig.type("Rate").toPlain(1.0f);
        const float units = 2.0f * offset + 1.0f;
        const float depth = 0.7f;
        const float top = 0.14f * (2.0f * depth - depth * depth) + 0.77f;
        const float bottom = 0.77f - 0.56f * depth;
        const float topLog = std::log(2.0f * std::numbers::pi_v<float> * (1.0f / 48000.0f)) + 4.605f + 4.605f * top;
        SweptPole pole;
        std::array<float, 6> states{};
        PhasePair phase{step, units};
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            if (frame % kInterval == 0) {
                const float right = phase.advance();
                const float sweep = (right * right - std::abs(right)) * (top - bottom) + std::abs(right);
                const float angle = std::exp(topLog - sweep * (4.605f * (top - bottom)));
                pole.steer({angle, angle}, kInterval);
            }
            const float coefficient = pole.next().right();
            float signal = input[frame] + 1e-8f;
            for (float& state : states) {
                const float stageOutput = state - coefficient * signal;
                state = signal + coefficient * stageOutput;
                signal = stageOutput;
            }
            ASSERT_EQ(output[frame], signal) << offset << " " << frame;
        }
    }
}

TEST(VintagePhaser, FeedsBackAndMixesByItsOwnLaws) {
    // Bit for bit on the left channel, with steady feedback: Stone feeds its last stage back into the middle of
    // four, the six-stage circuit its output less a high-passed copy into its input.
    const Signal input = noise(6000, 0.5f);
    constexpr float kDepth = 0.7f, kFeedback = 0.8f, kMix = 0.7f;
    for (const float model : {0.33f, 1.0f}) {
        EffectRig rig("@T7VintagePhaser", k48kHz);
        rig.load({{"Rate", 1.0f}, {"Depth", kDepth}, {"Feedback", kFeedback}, {"Model", model}, {"Mix", kMix}});
        const Signal output = rig.process(input).left;

        const bool sixStages = model == 1.0f;
        const float top = sixStages ? 0.14f * (2.0f * kDepth - kDepth * kDepth) + 0.77f : 0.58f * kDepth + 0.34f;
        const float bottom = sixStages ? 0.77f - 0.56f * kDepth : 0.34f - 0.34f * kDepth;
        const float topLog = std::log(2.0f * std::numbers::pi_v<float> * (1.0f / 48000.0f)) + 4.605f + 4.605f * top;
        const float feedback =
            sixStages ? 0.4f * (kFeedback * kFeedback + kFeedback) : -0.9f * (2.0f * kFeedback - kFeedback * kFeedback);
        const float wet = 2.0f * kMix - kMix * kMix, dry = 1.0f - kMix * kMix;
        const float step = 2.0f * 64.0f * (1.0f / 48000.0f) * rig.type("Rate").toPlain(1.0f);
        float phase = 0.0f, coefficient = 0.0f, increment = 0.0f, loop = 0.0f, highPass = 0.0f;
        std::array<float, 6> states{};
        const auto stage = [&](int index, float x) {
            const float y = coefficient * x + states[index];
            states[index] = x - coefficient * y;
            return y;
        };
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            if (frame % 64 == 0) {
                phase += step;
                if (phase > 1.0f)
                    phase -= 2.0f;
                const float v = std::abs(phase), p2 = phase * phase;
                const float sweep = sixStages ? (v * v - v) * (top - bottom) + v : 2.0f * p2 - p2 * p2;
                increment =
                    (std::exp(topLog - sweep * (4.605f * (top - bottom))) - 1.0f - coefficient) * (1.0f / 64.0f);
            }
            coefficient += increment;
            const float x = input[frame] + 1e-8f;
            float y = 0.0f;
            if (sixStages) {
                y = x + feedback * loop;
                for (int index = 0; index < 6; ++index)
                    y = stage(index, y);
                loop = y - highPass;
                highPass += (y - highPass) * (750.0f * (1.0f / 48000.0f));
            } else {
                y = stage(3, stage(2, stage(1, stage(0, x)) + feedback * loop));
                loop = y;
            }
            ASSERT_EQ(output[frame], (sixStages ? input[frame] : x) * dry + y * wet) << model << " " << frame;
        }
    }
}

TEST(VintagePhaser, FeedbackBeginsToRampOnTheSampleAfterAChange) {
    const Signal before = noise(44100, 0.5f, 1);
    const Signal after = noise(128, 0.5f, 2);
    for (const float model : {0.67f, 1.0f}) {
        EffectRig steady("@T7VintagePhaser");
        EffectRig changed("@T7VintagePhaser");
        for (EffectRig* rig : {&steady, &changed}) {
            rig->load({{"Model", model}, {"Mix", 1.0f}, {"Depth", 0.0f}});
            rig->process(before);
        }
        changed.set("Feedback", 1.0f);
        const Signal steadyOutput = steady.process(after).left;
        const Signal changedOutput = changed.process(after).left;
        EXPECT_EQ(changedOutput[0], steadyOutput[0]) << model;
        EXPECT_NE(changedOutput[1], steadyOutput[1]) << model;
    }
}

TEST(VintageTremolo, SyncedPanHasThePeriodOfItsDivisionAtAnyBlockSize) {
    for (const int blockFrames : {1, 100, 8192}) {
        for (const float shape : {0.0f, 1.0f}) {
            EffectRig rig("@T7VintageTremolo", {.sampleRate = 48000.0f, .blockFrames = blockFrames});
            rig.load({{"Sync", 1.0f}, {"Rate", kQuarterNote}, {"Shape", shape}, {"Mode", 1.0f}, {"Depth", 1.0f}});
            const StereoSignal gain = rig.process(constant(72000, 1.0f));
            const SignalView cycle = stretch(gain.left, 24000, 24000);
            EXPECT_LT(largestDifference(cycle, stretch(gain.left, 48000, 24000)), 0.01f);
            EXPECT_LT(largestDifference(cycle, stretch(gain.right, 36000, 24000)), 0.01f);
            EXPECT_GT(peak(cycle), 0.99f);
            EXPECT_LT(std::ranges::min(cycle), 0.01f);
        }
    }
}

TEST(VintageTremolo, SineDepthStepsBetweenTheLeftAndTheRightGain) {
    EffectRig steady("@T7VintageTremolo");
    EffectRig changed("@T7VintageTremolo");
    for (EffectRig* rig : {&steady, &changed}) {
        rig->load({{"Shape", 0.0f}});
        rig->process(constant(1000, 1.0f));
    }
    changed.set("Depth", 0.0f);
    const StereoSignal steadyGain = steady.process(constant(2, 1.0f));
    const StereoSignal changedGain = changed.process(constant(2, 1.0f));
    EXPECT_EQ(changedGain.left[0], steadyGain.left[0]);
    EXPECT_NE(changedGain.right[0], steadyGain.right[0]);
    EXPECT_NE(changedGain.left[1], steadyGain.left[1]);
}

TEST(VintageTremolo, KeepsItsCycleBeforeTheStartOfTheSong) {
    const auto gainFrom = [](double beat) {
        EffectRig rig("@T7VintageTremolo", k48kHz);
        rig.load({{"Sync", 1.0f}, {"Rate", kQuarterNote}, {"Shape", 0.0f}});
        rig.host.songPositionBeats = beat;
        return rig.process(constant(24000, 1.0f)).left;
    };
    EXPECT_LT(largestDifference(gainFrom(-3.75), gainFrom(0.25)), 1e-4f);
}

TEST(VintageTremolo, TakesItsSyncedPhaseFromTheSongPositionInSinglePrecision) {
    // The song position, as a float, in cycles plus the phase shift of 0.5 - x below the middle of its knob and
    // 1.5 - x above it, less its whole cycles; then the sine gain follows its cubic frame by frame.
    constexpr double kBeat = 100000.3;
    for (const float shift : {0.3f, 0.7f}) {
        EffectRig rig("@T7VintageTremolo", k48kHz);
        rig.load({{"Sync", 1.0f}, {"Rate", kQuarterNote}, {"Shape", 0.0f}, {"SyncPhase", shift}});
        rig.host.songPositionBeats = kBeat;
        const Signal gain = rig.process(constant(64, 1.0f)).left;

        const double cycles =
            static_cast<double>(static_cast<float>(kBeat)) + (shift < 0.5f ? 0.5f - shift : 1.5f - shift);
        auto phase = static_cast<float>(cycles - std::floor(cycles));
        const auto increment = static_cast<float>(120.0 / (60.0 * 48000.0));
        const float depth = 1.3f * 0.75f;
        float expected = 1.0f;
        for (std::size_t frame = 0; frame < gain.size(); ++frame) {
            phase += increment;
            if (phase > 1.0f)
                phase -= 1.0f;
            const float h = 2.0f * phase - 1.0f;
            expected += (1.0f - (h - h * h * h + 0.3849f) * depth - expected) * 0.003f;
            ASSERT_EQ(gain[frame], expected) << shift << " " << frame;
        }
    }
}

TEST(RotarySpeaker, RotorsTurnAtTheirSpeedsAndComeToRest) {
    for (const float model : {0.0f, 1.0f}) {
        EffectRig rig("@T7RotarySpeaker", k48kHz);
        rig.load({{"Model", model}, {"Drive", 0.0f}});
        const auto sideband = [&](double toneHz, double rotorHz) {
            const Signal output = rig.process(sine(3 * kSecond, toneHz, kSecond, 0.1f)).left;
            const SignalView settled = lastFrames(output, 2 * kSecond);
            return amplitudeAt(settled, toneHz + rotorHz, kSecond) / rms(settled);
        };
        EXPECT_GT(sideband(3000.0, 6.52), 3.0 * sideband(3000.0, 3.26)) << model;
        EXPECT_GT(sideband(60.0, 5.77), 0.15) << model;
        rig.set("Speed", 0.5f);
        rig.processSilence(15 * kSecond);
        EXPECT_LT(sideband(60.0, 5.77), 0.03) << model;
    }
}

TEST(RotarySpeaker, WidthZeroIsMonoAndBalanceShowsBothShares) {
    EffectRig rig("@T7RotarySpeaker");
    rig.load({{"Width", 0.0f}, {"Balance", 0.3f}});
    const StereoSignal output = rig.process(noise(5000, 0.3f));
    EXPECT_LT(largestDifference(output.left, output.right), 1e-6f);
    EXPECT_EQ(rig.type("Balance").getValueText(0.3f), "70:30");
}

TEST(RotarySpeaker, CrossoverFollowsItsControlUpToWhereTheHornRunsAway) {
    // At 16.2 kHz the top of the crossover control sets coefficients from 1.4716 to 1.4818, under the 1.4881 where
    // model A's horn band-pass (with its damping at 0.6) runs away: each setting is heard.
    const auto render = [](float sampleRate, float model, float crossover, float flangerMix, const Signal& input) {
        EffectRig rig("@T7RotarySpeaker", {.sampleRate = sampleRate});
        rig.load({{"Model", model}, {"Xover", crossover}, {"FlaDepth", flangerMix}});
        return rig.process(input).left;
    };
    const Signal loud = noise(50000, 0.7f);
    for (const float model : {0.0f, 1.0f})
        EXPECT_GT(
            largestDifference(render(16200.0f, model, 0.995f, 0.0f, loud), render(16200.0f, model, 1.0f, 0.0f, loud)),
            1e-3f)
            << model;

    // At 15 kHz the top of the control sets 1.4924 and 1.6. Model B's horn is a one-pole that runs away only from 2,
    // and model A's band-pass, damped least at a full Fla Mix, from 1.7656: both settings are heard, and neither
    // grows. Model A's bass resonance is held near its own edge at this rate, so it is played a tone, not noise.
    const Signal tone = sine(200000, 220.0, 15000.0, 0.5f);
    for (const auto& [model, input] : {std::pair{0.0f, &tone}, {1.0f, &loud}}) {
        const Signal lower = render(15000.0f, model, 0.95f, 1.0f, *input);
        const Signal upper = render(15000.0f, model, 1.0f, 1.0f, *input);
        EXPECT_GT(largestDifference(lower, upper), 1e-3f) << model;
        for (const Signal* output : {&lower, &upper}) {
            ASSERT_TRUE(allFinite(*output)) << model;
            const std::size_t quarter = output->size() / 4;
            EXPECT_LT(peak(lastFrames(*output, quarter)), 1.5f * peak(SignalView(*output).subspan(quarter, quarter)))
                << model;
        }
    }

    // Where the top of the control is beyond the edge, the horn (in model A with its damping at either end, in model B
    // below 12 kHz) and model A's bass resonance are held where they ring hard at the Nyquist frequency but do not
    // grow.
    for (const auto& [sampleRate, model, flangerMix] :
         {std::tuple{15000.0f, 0.0f, 0.0f}, {15000.0f, 0.0f, 1.0f}, {11000.0f, 1.0f, 0.0f}}) {
        const Signal held = render(sampleRate, model, 1.0f, flangerMix, noise(200000, 0.7f));
        ASSERT_TRUE(allFinite(held)) << model;
        const float settled = peak(SignalView(held).subspan(50000, 50000));
        EXPECT_LT(peak(lastFrames(held, 50000)), 1.5f * settled) << sampleRate << " " << model << " " << flangerMix;
    }
}

/// Model A with its rotors turning, worked frame by frame in the order of its steps: a tick every 16
/// frames, then per frame the overdrive, the filters, the line and its two heads (a whole frame and a fraction each),
/// and the microphones' sums.
struct RotarySpeakerModelA {
    static constexpr float kTable[17] = {0.31f, 0.28f, 0.32f, 0.13f, 0.05f, 0.24f, 0.5f,  0.77f, 0.97f,
                                         0.67f, 0.33f, 0.28f, 0.21f, 0.28f, 0.16f, 0.38f, 0.31f};
    struct Head {
        int index = 0;
        float fraction = 0.0f;
        float velocity = 0.0f;
    };

    RotarySpeakerModelA(float rate, bool fast, float speedControl, float crossoverControl, float balance,
                        float driveControl, float widthControl, float mixControl, float chorus, float flangerMix,
                        float chorusMix)
        : sr(rate), flangerValue(flangerMix), chorusValue(chorusMix) {
        const float e = (speedControl + 0.5f) / sr;
        hornTarget = (fast ? 1669.12f : 217.6f) * e;
        drumTarget = (fast ? 92.32f : 22.72f) * e;
        crossover = std::exp(1.386f * crossoverControl + 8.7f) / sr;
        balanceCurrent = balanceTarget = balance + 1e-8f;
        drive = 8.0f * driveControl;
        driveMix = driveControl - 0.5f * driveControl * driveControl;
        driveSmoothing = (5000.0f * (driveControl * driveControl) + 3160.0f) / sr;
        width = 0.5f - 0.65f * widthControl;
        mix = mixControl;
        chorusDepth = sr * 0.00136f * chorus;
        hornDamping = 0.6f - 0.35f * flangerMix;
        hornAcceleration = 22000.0f / (sr * sr);
        drumAcceleration = 300.0f / (sr * sr);
        baseDelay = sr * 0.0004f + 1.0f;
        lineLength = static_cast<int>(sr * 0.05f);
        line.assign(static_cast<std::size_t>(lineLength) + 2, 0.0f);
    }

    static float triangle(float p) { return p <= 0.5f ? p : 1.0f - p; }

    void steer(Head& head, float delay) const {
        int distance = head.index - write;
        if (distance < 0)
            distance += lineLength;
        head.velocity = std::min(0.0f, (delay - head.fraction - static_cast<float>(distance)) / 16.0f - 1.0f);
    }

    void tick() {
        hornSpeed += hornTarget > hornSpeed ? hornAcceleration : -hornAcceleration;
        hornPhase += hornSpeed;
        if (hornPhase >= 16.0f)
            hornPhase -= 16.0f;
        const int u = static_cast<int>(hornPhase);
        const float f = hornPhase - static_cast<float>(u);
        const int u2 = (u + 5) % 16;
        const float w1 = kTable[u] + (kTable[u + 1] - kTable[u]) * f;
        const float w2 = kTable[u2] + (kTable[u2 + 1] - kTable[u2]) * f;
        const float g0 = 0.333f * balanceCurrent;
        amp1Step = ((1.5f * w1 + 0.2f) * g0 - amp1) / 16.0f;
        amp2Step = ((1.5f * w2 + 0.2f) * g0 - amp2) / 16.0f;
        steer(tap1, chorusDepth * w1 + baseDelay);
        steer(tap2, chorusDepth * w2 + 1.25f * baseDelay);
        drumSpeed += drumTarget > drumSpeed ? drumAcceleration : -drumAcceleration;
        drumPhase += drumSpeed;
        if (drumPhase > 1.0f)
            drumPhase -= 1.0f;
        balanceCurrent += (balanceTarget - balanceCurrent) * 0.01f;
        float p2 = drumPhase + 0.25f;
        if (p2 > 1.0f)
            p2 -= 1.0f;
        drumTargetLeft = 0.7f * triangle(p2) * (1.0f - balanceCurrent) + 0.05f;
        drumTargetRight = 0.7f * triangle(drumPhase) * (1.0f - balanceCurrent) + 0.05f;
        feeds();
    }

    void feeds() {
        g = 0.333f * balanceCurrent;
        h = g * flangerValue;
        l = g * chorusValue;
    }

    float read(Head& head) {
        const auto j = static_cast<std::size_t>(head.index);
        const float sample = line[j] + (line[j + 1] - line[j]) * head.fraction;
        head.fraction += head.velocity;
        while (head.fraction < 0.0f) {
            head.fraction += 1.0f;
            head.index = head.index > 0 ? head.index - 1 : lineLength - 1;
        }
        return sample;
    }

    void process(SignalView inLeft, SignalView inRight, float* outLeft, float* outRight) {
        feeds();
        if (startupBlocks > 0) {
            --startupBlocks;
            hornSpeed = hornTarget;
            drumSpeed = drumTarget;
        }
        for (std::size_t k = 0; k < inLeft.size(); ++k) {
            if (--tickCounter == 0) {
                tick();
                tickCounter = 16;
            }
            const float L = inLeft[k];
            const float R = inRight[k];
            float v = 2.0f * (L + R);
            float w = drive * v;
            if (std::fabs(w) >= 2.0f)
                w = w > 0.0f ? 2.0f : -2.0f;
            overdrive += (w - 0.083333f * (w * w * w) - v - overdrive + 1e-8f) * driveSmoothing;
            v += overdrive * driveMix;
            const float cA = 20000.0f / sr;
            bassBand -= (bassLow + v + bassBand + 1e-8f) * cA;
            bassLow += bassBand * cA;
            bassSmooth += (bassLow - bassSmooth) * (1200.0f / sr);
            v = bassSmooth + bassLow;
            const float c = 0.33f * crossover;
            const float hp = v - xoverBand - xoverLow;
            xoverBand += hp * c;
            xoverLow += xoverBand * c;
            hornBand -= (hornDamping * hornBand + hp + hornLow + 1e-8f) * crossover;
            hornLow += hornBand * crossover;
            const float b = hornBand;
            line[static_cast<std::size_t>(write)] = b;
            if (--write < 0) {
                line[static_cast<std::size_t>(lineLength)] = line[0];
                write = lineLength - 1;
            }
            const float D = read(tap1);
            const float F = read(tap2);
            drumGainLeft += (drumTargetLeft - drumGainLeft) * 0.002f;
            drumGainRight += (drumTargetRight - drumGainRight) * 0.002f;
            const float J = (b * l + D) * amp1 + xoverLow * drumGainLeft + F * h;
            const float K = (F + b * l) * amp2 + xoverLow * drumGainRight + D * h;
            const float a = (K - J) * width;
            outLeft[k] = L + (J + a - L) * mix;
            outRight[k] = R + (K - a - R) * mix;
            amp1 += amp1Step;
            amp2 += amp2Step;
        }
    }

    float sr;
    float flangerValue, chorusValue;
    float hornTarget, drumTarget, crossover, balanceCurrent, balanceTarget, drive, driveMix, driveSmoothing;
    float width, mix, chorusDepth, hornDamping, hornAcceleration, drumAcceleration, baseDelay;
    float hornSpeed = 0.0f, hornPhase = 0.0f, drumSpeed = 0.0f, drumPhase = 0.0f;
    float amp1 = 0.0f, amp1Step = 0.0f, amp2 = 0.0f, amp2Step = 0.0f;
    float drumTargetLeft = 0.0f, drumTargetRight = 0.0f, drumGainLeft = 0.0f, drumGainRight = 0.0f;
    float g = 0.0f, h = 0.0f, l = 0.0f, overdrive = 0.0f;
    float bassBand = 0.0f, bassLow = 0.0f, bassSmooth = 0.0f, xoverBand = 0.0f, xoverLow = 0.0f;
    float hornBand = 0.0f, hornLow = 0.0f;
    int tickCounter = 1, startupBlocks = 2, lineLength, write = 0;
    std::vector<float> line;
    Head tap1, tap2;
};

TEST(RotarySpeaker, FollowsItsHeadsAndSumsItsMicrophonesToTheLastBit) {
    constexpr int kBlock = 128;
    for (const auto& [rate, speed, drive, chorus] :
         {std::tuple{44100.0f, 0.0f, 0.6f, 0.8f}, {48000.0f, 1.0f, 1.0f, 1.0f}, {96000.0f, 0.0f, 0.3f, 0.4f}}) {
        EffectRig rig("@T7RotarySpeaker", {.sampleRate = rate, .blockFrames = kBlock});
        rig.load({{"Speed", speed},
                  {"Slow", 0.7f},
                  {"Fast", 0.3f},
                  {"Balance", 0.4f},
                  {"Drive", drive},
                  {"Width", 0.3f},
                  {"Mix", 0.9f},
                  {"Chorus", chorus}});
        RotarySpeakerModelA model(rate, speed == 1.0f, speed == 1.0f ? 0.3f : 0.7f, 0.5f, 0.4f, drive, 0.3f, 0.9f,
                                  chorus, 0.45f, 0.5f);
        const Signal inLeft = noise(40 * kBlock, 0.7f, 3);
        const Signal inRight = noise(40 * kBlock, 0.4f, 4);
        const StereoSignal output = rig.process(inLeft, inRight);
        Signal left(inLeft.size());
        Signal right(inLeft.size());
        for (std::size_t from = 0; from < inLeft.size(); from += kBlock)
            model.process(stretch(inLeft, from, kBlock), stretch(inRight, from, kBlock), &left[from], &right[from]);
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            ASSERT_EQ(output.left[frame], left[frame]) << rate << " " << frame;
            ASSERT_EQ(output.right[frame], right[frame]) << rate << " " << frame;
        }
    }
}

/// The curve of the flanger's feedback and of the rotary speaker's overdrive, its cube taken before its factor, in
/// both lanes and at the rails.
TEST(Sweeps, SaturateWithTheirOwnCubicUpToTwo) {
    for (const float input : {0.379f, 0.5f, 0.767f, 1.0f, 1.9f, 2.0f, 2.5f, 1e6f}) {
        const float limited = std::min(input, 2.0f);
        const float expected = limited - 0.083333f * (limited * limited * limited);
        EXPECT_EQ(softClipAtTwo(input), expected) << input;
        const Fendrel::Dsp::Stereo both = softClipAtTwo(Fendrel::Dsp::Stereo(input, -input));
        EXPECT_EQ(both.left(), softClipAtTwo(input));
        EXPECT_EQ(both.right(), -softClipAtTwo(input));
    }
    EXPECT_EQ(softClipAtTwo(2.0f), 1.333336f);
}

TEST(RotarySpeaker, OverdriveLevelsOutAtTheRailOfItsOwnCubic) {
    // With the rotors parked, model B and a steady input, the output settles at the driven level times the drum's
    // gain. Full drive is 8, so an input of 0.25 on both channels drives the curve to its rail, where half the clean
    // level is replaced by half the rail's.
    const auto settled = [](float drive) {
        EffectRig rig("@T7RotarySpeaker");
        rig.load({{"Speed", 0.5f}, {"Model", 1.0f}, {"Width", 0.0f}, {"Drive", drive}});
        return static_cast<double>(lastFrames(rig.process(constant(kSecond, 0.25f)).left, 1)[0]);
    };
    const float rail = 2.0f - 0.083333f * 8.0f;
    EXPECT_FLOAT_EQ(rail, 1.333336f);
    EXPECT_NEAR(settled(1.0f) / settled(0.0f), 0.5 + 0.5 * rail, 2e-7);
}

TEST(FrequencyShifter, EachModeGivesItsSidebands) {
    struct Case {
        float mode;
        double leftHz;
        double rightHz;
    };
    EffectRig rig("@T7FrequencyShifter", k48kHz);
    rig.load({{"Freq", 2.0f / 3.0f}});
    const auto play = [&](float mode) {
        rig.set("Mode", mode);
        rig.process(sine(kSecond, 1000.0, kSecond, 0.5f));
        return rig.process(sine(kSecond, 1000.0, kSecond, 0.5f));
    };
    for (const auto [mode, leftHz, rightHz] : {Case{0.0f, 1100, 1100}, Case{0.33f, 900, 900}, Case{1.0f, 900, 1100}}) {
        const StereoSignal output = play(mode);
        EXPECT_NEAR(amplitudeAt(output.left, leftHz, kSecond), 0.5, 0.005) << mode;
        EXPECT_NEAR(amplitudeAt(output.right, rightHz, kSecond), 0.5, 0.005) << mode;
        EXPECT_LT(decibels(amplitudeAt(output.left, 2000.0 - leftHz, kSecond) / 0.5), -70.0) << mode;
    }
    const Signal ring = play(0.67f).left;
    EXPECT_NEAR(amplitudeAt(ring, 900.0, kSecond), 0.5, 0.005);
    EXPECT_NEAR(amplitudeAt(ring, 1100.0, kSecond), 0.5, 0.005);
}

TEST(StereoTools, DefaultsChangeNothing) {
    const Signal left = noise(1000, 0.5f, 1);
    const Signal right = noise(1000, 0.5f, 2);
    for (const char* id : {"@T7StereoWidth", "@T7StereoPanTrim"}) {
        const StereoSignal output = EffectRig(id).process(left, right);
        EXPECT_LT(largestDifference(output.left, left), 1e-6f) << id;
        EXPECT_LT(largestDifference(output.right, right), 1e-6f) << id;
    }
}

TEST(StereoWidth, LowBandAtZeroMakesOnlyTheBassMono) {
    EffectRig rig("@T7StereoWidth", k48kHz);
    rig.load({{"Low", 0.0f}});
    const Signal crosstalk = rig.process(impulse(4096), Signal(4096)).right;
    EXPECT_NEAR(responseAt(crosstalk, 20.0, kSecond), 0.5, 0.01);
    EXPECT_LT(responseAt(crosstalk, 8000.0, kSecond), 0.02);
}

TEST(StereoWidth, HighBandIsTheSideAboveAOnePoleAt3600HzOverTheSampleRate) {
    // Low and Mid at 0, High at unity: the new side is the side less its low-pass at 3600 Hz, and the left output is
    // half of the sum plus that. In float, 3600 / 96000 and 3600 x (1 / 96000) round differently.
    for (const float rate : {44100.0f, 96000.0f}) {
        EffectRig rig("@T7StereoWidth", {.sampleRate = rate});
        rig.load({{"Low", 0.0f}, {"Mid", 0.0f}});
        const Signal left = noise(2000, 0.7f, 1);
        const Signal right = noise(2000, 0.7f, 2);
        const Signal output = rig.process(left, right).left;

        const float coefficient = onePoleCoefficient(3600.0f / rate);
        float sideLow = 0.0f;
        int differing = 0;
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            const float side = left[frame] - right[frame];
            sideLow += (side + 1e-8f - sideLow) * coefficient;
            const float expected = ((left[frame] + right[frame]) + (side - sideLow)) * 0.5f;
            differing += output[frame] != expected ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << rate;
    }
}

TEST(StereoWidth, TrimsByFourTimesTheSquareOfItsLevelShared) {
    // Width 0 leaves the sum alone on the left, times the left trim: (1 - p) of (1 - |p - 0.5| 0.5858) 4 v^2.
    for (const float level : {0.13f, 0.23f, 0.46f, 0.5f}) {
        EffectRig rig("@T7StereoWidth");
        rig.load({{"Width", 0.0f}, {"LevelTrim", level}, {"PanTrim", 0.3f}});
        const float output = rig.process(constant(64, 0.25f)).left[10];
        const float trim = (1.0f - 0.3f) * ((1.0f - std::abs(0.3f - 0.5f) * 0.5858f) * 4.0f * (level * level));
        EXPECT_EQ(output, (0.25f + 0.25f) * trim) << level;
    }
}

TEST(StereoWidth, DelayGlidesAllTheWayToAWholeNumberOfFrames) {
    EffectRig rig("@T7StereoWidth", k48kHz);
    rig.set("Delay", 1.0f);
    rig.processSilence(2 * kSecond);
    EXPECT_LT(largestDifference(rig.process(impulse(500)).right, impulse(500, 1.0f, 384)), 1e-6f);
}

TEST(StereoPanTrim, RampsToItsMatrix) {
    EffectRig rig("@T7StereoPanTrim");
    rig.set("PanL", 1.0f);
    rig.set("PhaseLR", 1.0f);
    rig.set("PanR", 0.5f);
    rig.set("LevelR", 1.0f);
    const StereoSignal output = rig.process(constant(20000, 1.0f), constant(20000, 0.1f));
    EXPECT_NEAR(output.left.front(), 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(output.left.back(), 0.2f);
    EXPECT_FLOAT_EQ(output.right.back(), -0.8f);
}

} // namespace
} // namespace Testing
