#include "dsp/delay/DelayLine.h"
#include "dsp/filters/TptSvf.h"
#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

using namespace Testing;
using Complex = std::complex<double>;

constexpr double kRate = 44100.0;
constexpr double kPi = std::numbers::pi;

ModuleRig makeEffect(const char* typeId, const ModuleSetup& setup = {}, double sampleRate = kRate) {
    return ModuleRig(Mvn::registerEngineEffects, typeId, setup, {.sampleRate = static_cast<float>(sampleRate)});
}

TEST(ModulationEffects, ShowTheirValues) {
    struct Case {
        const char* typeId;
        const char* parameter;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"@Chorus", "Speed", 0.5f, "0.18 Hz"},
        {"@Chorus", "Speed", 1.0f, "1.34 Hz"},
        {"@Chorus", "Tone", 0.5f, "6.00 kHz"},
        {"@Phaser", "Speed", 0.5f, "0.63 Hz"},
        {"@RotarySpeaker", "Bottom Speed", 1.0f, "342.0 RPM"},
        {"@RotarySpeaker", "Top Speed", 0.0f, "48.0 RPM"},
        {"@RotarySpeaker", "Split Frequency", 1.0f, "400 Hz"},
        {"@RotarySpeaker", "Horn Frequency", 1.0f, "1.70 kHz"},
        {"@Wah", "Frequency", 0.0f, "351 Hz"},
        {"@Wah", "Low Freq", 1.0f, "450 Hz"},
        {"@Wah", "Hi Freq", 0.0f, "1.20 kHz"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(makeEffect(each.typeId).text(each.parameter, each.value), each.text) << each.typeId;
    EXPECT_NEAR(makeEffect("@Phaser")->normalizeValue(5, 0.634375f), 0.5f, 1e-5f);
}

/// The delay of every frame, which a ramp shows as the output's lag behind the input.
StereoSignal measureDelays(ModuleRig& rig, std::size_t frames) {
    Signal ramp(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
        ramp[frame] = static_cast<float>(frame);
    StereoSignal lag = rig.process(ramp);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        lag.left[frame] = ramp[frame] - lag.left[frame];
        lag.right[frame] = ramp[frame] - lag.right[frame];
    }
    return lag;
}

TEST(Chorus, SweepsItsSidesInOppositeDirections) {
    auto rig = makeEffect("@Chorus", {.parameters = {{"Speed", 1.0f}, {"Cross-mix", 0.0f}}});
    const auto cycle = static_cast<std::size_t>(kRate / 1.34375);
    const StereoSignal delays = measureDelays(rig, 2 * cycle);
    EXPECT_LT(delays.left[100], 15.0f); // The depth grows from 0.
    EXPECT_NEAR(delays.left[cycle], 168.75f, 0.5f);
    EXPECT_NEAR(delays.right[cycle], 168.75f, 0.5f);
    EXPECT_NEAR(delays.left[cycle + cycle / 2], 336.5f, 0.5f);
    EXPECT_NEAR(delays.right[cycle + cycle / 2], 1.0f, 0.5f);
}

// The two sides' delays add up to the largest sweep (n - 1) 0.5 - 1 plus 2, n the frames of the intensity's time taken
// as trunc((rate 0.001) time): at these times the other order of the product gives one frame more or less. The depth's
// glide stalls a few ulps short of its target, which leaves well under a tenth of a frame at these rates.
TEST(Chorus, CountsTheFramesOfItsIntensityFromFramesPerMillisecond) {
    const struct {
        double rate;
        float intensity;
    } cases[] = {{44100.0, 0.257849991f}, {44100.0, 0.471540004f}, {48000.0, 0.411370009f}, {48000.0, 0.723869979f}};
    for (const auto& each : cases) {
        auto rig =
            makeEffect("@Chorus", {.parameters = {{"Cross-mix", 0.0f}, {"Depth", 1.0f}, {"Intensity", each.intensity}}},
                       each.rate);
        rig.processSilence(static_cast<std::size_t>(each.rate * 3.0));
        const StereoSignal delays = measureDelays(rig, 4000);
        const float rate = static_cast<float>(each.rate);
        const int frames = static_cast<int>(rate * 0.001f * (1.0f + 59.0f * each.intensity));
        const float sweep = static_cast<float>(frames - 1) * 0.5f - 1.0f;
        EXPECT_NEAR(delays.left.back() + delays.right.back(), sweep + 2.0f, 0.1f) << each.rate << ' ' << each.intensity;
    }
}

TEST(Chorus, TakesAwayTheOtherSideThroughThePluginAndTheNotch) {
    auto rig = makeEffect("@Chorus", {.settings = R"({"maxCutoff": 11025})", .parameters = {{"Depth", 0.0f}}});
    StereoSignal out = rig.process(impulse(8), Signal(8));
    EXPECT_NEAR(out.left[1], 1.0f, 1e-6f);
    EXPECT_NEAR(out.right[1], -0.375f, 1e-6f);

    Mvn::MvnPlugin& gain = *rig->createFeedbackPlugin("@Gain");
    gain.setParameter(ParameterId("Gain").indexIn(gain), 0.25f);
    rig.set("Tone Q", 1.0f);
    rig.tick(40);
    out = rig.process(impulse(8), Signal(8));
    EXPECT_NEAR(out.left[1], 1.0f, 1e-6f);
    EXPECT_NEAR(out.right[1], -0.1875f, 1e-5f);
    EXPECT_LT(responseAt(out.right, 6012.5, kRate), 0.01);
    EXPECT_GT(responseAt(out.right, 20000.0, kRate), 0.5);
}

TEST(Chorus, StaysInsideItsLinesWhateverTheDelayRange) {
    const std::vector<ParameterValue> parameters = {{"Cross-mix", 0.0f}, {"Intensity", 0.0f}, {"Depth", 1.0f}};
    auto rig =
        makeEffect("@Chorus", {.settings = R"({"minDelayTime": 30, "maxDelayTime": 0})", .parameters = parameters});
    rig.applySettings(R"({"minDelayTime": 0, "maxDelayTime": 0})");
    rig->resetAllVoiceDsp();
    StereoSignal delays = measureDelays(rig, 20000);
    EXPECT_NEAR(delays.left.back() + delays.right.back(), 662.0f, 0.5f); // Still that of 30 ms.

    rig.set("Intensity", 1.0f);
    delays = measureDelays(rig, 100);
    EXPECT_NEAR(delays.left.back(), 0.0f, 1.0f);
    EXPECT_EQ(rig.allocations(), 0u);
}

TEST(Chorus, EchoesLoudInputsThatStayFinite) {
    // Far above any sound, but nothing on the way overflows.
    auto rig = makeEffect("@Chorus", {.parameters = {{"Tone Q", 1.0f}}});
    rig.processSilence(20000);
    const Signal out = rig.process(impulse(2000, 1e30f)).left;
    EXPECT_TRUE(allFinite(out));
    // The block of the impulse ends within 100 frames; the left side is at least 168 frames late.
    EXPECT_GT(peak(lastFrames(out, 1900)), 1e29f);
}

TEST(Phaser, HasTheResponseOfSixAllPassesInALoopAtAnyRate) {
    for (const double rate : {kRate, 96000.0}) {
        // At rest the left side is at one end of the sweep, and the right side at the other.
        auto rig = makeEffect(
            "@Phaser", {.settings = R"({"minLfoFrequency": 0})", .parameters = {{"Speed", 0.0f}, {"Dirt", 0.4f}}},
            rate);
        const StereoSignal out = rig.process(impulse(32768, 0.01f));
        for (const auto& [response, voiced] : {std::pair{&out.left, -0.9}, {&out.right, -0.5}}) {
            const double warped = (1.0 + voiced) / (1.0 - voiced) * kRate / rate;
            for (const double hz : {200.0, 740.0, 1500.0, 5000.0}) {
                const Complex allPasses = std::polar(1.0, -12.0 * std::atan(std::tan(kPi * hz / rate) / warped));
                const double gain = 0.5 * (0.6 + 0.4 * 1.875); // Depth, and the slope of the saturation.
                const Complex feedback = std::polar(0.875 * 0.98, -2.0 * kPi * hz / rate);
                const double expected = std::abs(1.0 + gain * allPasses / (1.0 - feedback * allPasses));
                EXPECT_NEAR(responseAt(*response, hz, rate) * 100.0, expected, 0.01) << hz << " Hz at " << rate;
            }
        }
    }
}

/// The phaser's six all-passes in their loop, with its saturation and its output, as the effect rounds them.
struct PhaserLoop {
    std::array<float, 6> inputs{};
    std::array<float, 6> outputs{};
    float denormalGuard = 1e-24f;
    float dirt = 0.0f;

    /// What the effect gives for `in`, with the stages at `coefficient`.
    float next(float in, float feedback, float coefficient) {
        float signal = outputs[5] * feedback + 0.25f * in + denormalGuard;
        denormalGuard = -denormalGuard;
        for (std::size_t stage = 0; stage < 6; ++stage) {
            const float shifted = (signal - outputs[stage]) * coefficient + inputs[stage];
            inputs[stage] = signal;
            outputs[stage] = shifted;
            signal = shifted;
        }
        const float saturated = signal * ((signal * signal * 0.375f - 1.25f) * (signal * signal) + 1.875f);
        const float wet = (saturated * dirt + (1.0f - dirt) * signal) * 0.5f + 0.25f * in;
        // On the rails beyond 1.5 either way, where not a number counts as below.
        const float limited = wet > 1.5f ? 1.5f : (wet >= -1.5f ? wet : -1.5f);
        const float clipped =
            std::abs(wet) < 1.5f ? (1.0f - limited * 0.14814815f * limited) * limited : limited * (1.0f / 1.5f);
        return (4.0f * clipped - in) * 1.0f + in;
    }

    /// Starts again from silence; the guard goes on.
    void empty() {
        inputs = {};
        outputs = {};
    }
};

/// The phaser's sweep: its oscillator turned by `step` a frame and its length corrected, then the stages' coefficient
/// from the left side's cosine, with `rateScale` the rate's correction.
struct PhaserSweep {
    float step;
    float rateScale;
    float cosine = 1.0f;
    float sine = 0.0f;

    float nextCoefficient() {
        cosine = step * sine + cosine;
        sine = sine - cosine * step;
        const float correction = 1.5f - (cosine * cosine + sine * sine) * 0.5f;
        cosine *= correction;
        sine *= correction;
        const float voiced = -0.5f - std::abs(cosine) * 0.4f;
        return (voiced * rateScale + rateScale + voiced - 1.0f) / (voiced * rateScale + rateScale - voiced + 1.0f);
    }
};

/// At rest the left side's all-passes have the coefficient -0.9, and the feedback is 0.98 (v^3 - 3 v^2 + 3 v), rounded
/// in that order with v^2 taken before it is tripled. At 0.58 and 0.89, tripling v first gives another feedback.
TEST(Phaser, FeedsBackTheGainOfItsPolynomial) {
    for (const float position : {0.8f, 0.9f, 0.58f, 0.89f}) {
        auto rig = makeEffect("@Phaser", {.settings = R"({"minLfoFrequency": 0})",
                                          .parameters = {{"Speed", 0.0f}, {"Feedback", position}}});
        const float v = position;
        const float feedback = (v * v * v - 3.0f * (v * v) + 3.0f * v) * 0.98f;
        const float voiced = -0.5f - 0.4f;
        const float coefficient = (voiced * 1.0f + 1.0f + voiced - 1.0f) / (voiced * 1.0f + 1.0f - voiced + 1.0f);
        PhaserLoop loop;

        const Signal input = noise(2048);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(out[frame], loop.next(input[frame], feedback, coefficient)) << frame;
    }
}

/// The speed is (max - min) v v v v + min, the oscillator's step 2 sin(period (f 0.5) pi) and the rate's correction
/// period 44100, each rounded as written.
TEST(Phaser, SweepsAtItsSpeedAsItIsWritten) {
    // At 0.4 only the step rounds otherwise in another order; at 0.425 the speed does too. At 32 kHz, so does the
    // correction.
    for (const auto& [v, rate] : {std::pair{0.4f, kRate}, {0.425f, kRate}, {0.4f, 32000.0}}) {
        auto rig = makeEffect("@Phaser", {.parameters = {{"Speed", v}, {"Feedback", 0.0f}}}, rate);
        const float period = 1.0f / static_cast<float>(rate);
        const float rateScale = period * 44100.0f;
        const float hz = (10.0f - 0.01f) * v * v * v * v + 0.01f;
        PhaserSweep sweep{.step = 2.0f * std::sin(period * (hz * 0.5f) * std::numbers::pi_v<float>),
                          .rateScale = rateScale};
        PhaserLoop loop;

        const Signal input = noise(4096);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(out[frame], loop.next(input[frame], 0.0f, sweep.nextCoefficient()))
                << v << " at " << rate << " Hz, frame " << frame;
    }
}

/// The saturated signal weighs in by Dirt and the plain one by 1 - Dirt, each product rounded on its own.
TEST(Phaser, BlendsInItsSaturationAsWritten) {
    for (const float dirt : {0.6f, 0.3f}) {
        auto rig = makeEffect("@Phaser", {.settings = R"({"minLfoFrequency": 0})",
                                          .parameters = {{"Speed", 0.0f}, {"Feedback", 0.0f}, {"Dirt", dirt}}});
        const float voiced = -0.5f - 0.4f;
        const float coefficient = (voiced * 1.0f + 1.0f + voiced - 1.0f) / (voiced * 1.0f + 1.0f - voiced + 1.0f);
        PhaserLoop loop;
        loop.dirt = dirt;

        const Signal input = noise(2048, 3.0f);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(out[frame], loop.next(input[frame], 0.0f, coefficient)) << dirt << ", frame " << frame;
    }
}

/// A sweep of a tenth of the sample rate turns its oscillator by 2 sin(pi / 10) a step, and one of 23 kHz by 1.4612,
/// just under the largest step that it takes.
TEST(Phaser, SweepsFastAtTheStepItsSpeedGives) {
    const struct {
        float sweepHz;
        const char* settings;
    } cases[] = {
        {8820.0f, R"({"minLfoFrequency": 0, "maxLfoFrequency": 8820})"},
        {23000.0f, R"({"minLfoFrequency": 0, "maxLfoFrequency": 23000})"},
    };
    for (const auto& [sweepHz, settings] : cases) {
        auto rig = makeEffect("@Phaser", {.settings = settings, .parameters = {{"Speed", 1.0f}, {"Feedback", 0.0f}}});
        const float period = 1.0f / static_cast<float>(kRate);
        PhaserSweep sweep{.step = 2.0f * std::sin(period * (sweepHz * 0.5f) * std::numbers::pi_v<float>),
                          .rateScale = 1.0f};
        PhaserLoop loop;

        const Signal input = noise(4096);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(out[frame], loop.next(input[frame], 0.0f, sweep.nextCoefficient()))
                << sweepHz << " Hz, frame " << frame;
    }
}

TEST(Phaser, KeepsSweepingWhenItsSweepSpeedsUpMidTurn) {
    // Speed 1 asks for a step of 1.6. From where a reset leaves the oscillator that would hold, but from about a third
    // of the places on its circle the rotation overflows, and the clipper would then hold the output at full scale.
    for (std::size_t frames = 1; frames <= 64; ++frames) {
        auto rig = makeEffect("@Phaser", {.settings = R"({"minLfoFrequency": 0, "maxLfoFrequency": 26034})"});
        rig.process(noise(frames));
        rig.set("Speed", 1.0f);
        // The rotation runs up over a few frames before it overflows, and from the frame after that the sweep starts
        // again: the output does not stay at the clipper's floor until the block ends.
        std::size_t held = 0, longestHeld = 0;
        for (const float sample : rig.process(noise(2048)).left) {
            held = std::abs(sample + 4.0f) < 1e-3f ? held + 1 : 0;
            longestHeld = std::max(longestHeld, held);
        }
        EXPECT_LE(longestHeld, 8u) << "after " << frames << " frames";
        // A sweep that runs on leaves the loop dying away; an overflowed one holds it at -4.
        EXPECT_LT(peak(lastFrames(rig.processSilence(2048).left, 1024)), 0.01f) << "after " << frames << " frames";
    }
}

/// An input near the largest float makes the loop overflow within some frames. At the frame after the first whose two
/// sides do not sum to a finite number, both sides start again from silence: with the input quiet from then on, the
/// output is soon as quiet, and not held at a rail. At the largest float one side overflows; at half of it both sides
/// stay finite, and only their sum overflows.
TEST(Phaser, EmptiesItsLoopAtTheFrameAfterItOverflows) {
    const float v = 0.5f;
    const float feedback = (v * v * v - 3.0f * (v * v) + 3.0f * v) * 0.98f;
    const auto coefficientAt = [](float voiced) {
        return (voiced * 1.0f + 1.0f + voiced - 1.0f) / (voiced * 1.0f + 1.0f - voiced + 1.0f);
    };
    // At rest the sweep stays where it starts: the left side at one end, the right side at the centre.
    const float leftCoefficient = coefficientAt(-0.5f - 0.4f), rightCoefficient = coefficientAt(-0.5f);
    struct Sides {
        PhaserLoop left, right;
        /// Whether both sides were finite when their sum last overflowed.
        bool sidesFinite = false;
    };
    /// Both sides' outputs for `in`, and whether the loop then starts again.
    const auto next = [&](Sides& sides, float in) {
        const std::pair outputs{sides.left.next(in, feedback, leftCoefficient),
                                sides.right.next(in, feedback, rightCoefficient)};
        const bool overflowed = !std::isfinite(sides.left.outputs[5] + sides.right.outputs[5]);
        if (overflowed) {
            sides.sidesFinite = std::isfinite(sides.left.outputs[5]) && std::isfinite(sides.right.outputs[5]);
            sides.left.empty();
            sides.right.empty();
        }
        return std::pair{outputs, overflowed};
    };

    constexpr float kLargest = std::numeric_limits<float>::max();
    for (const auto& [loud, sidesFinite] : {std::pair{kLargest, false}, {kLargest / 2.0f, true}}) {
        // The loud part ends with the frame in which the loop overflows.
        constexpr std::size_t kLoudFrom = 300;
        Signal input = noise(1024);
        std::fill(input.begin() + kLoudFrom, input.end(), loud);
        Sides probe;
        std::size_t overflow = 0;
        while (overflow < input.size() && !next(probe, input[overflow]).second)
            ++overflow;
        ASSERT_GT(overflow, kLoudFrom);
        ASSERT_LT(overflow, input.size());
        ASSERT_EQ(probe.sidesFinite, sidesFinite) << loud;
        const Signal quiet = noise(input.size());
        std::copy(quiet.begin() + overflow + 1, quiet.end(), input.begin() + overflow + 1);

        auto rig = makeEffect("@Phaser", {.settings = R"({"minLfoFrequency": 0})", .parameters = {{"Speed", 0.0f}}});
        const StereoSignal out = rig.process(input);
        Sides sides;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const auto [expected, overflowed] = next(sides, input[frame]);
            ASSERT_EQ(out.left[frame], expected.first) << loud << " at " << frame;
            ASSERT_EQ(out.right[frame], expected.second) << loud << " at " << frame;
            EXPECT_EQ(overflowed, frame == overflow) << loud << " at " << frame;
        }
        EXPECT_LT(peak(lastFrames(out.left, 256)), 4.0f) << loud;
    }
}

TEST(Phaser, TakesNewSmoothingTimesAtItsNextReset) {
    // Without depth, 3 comes back as 2.75 wet.
    auto rig = makeEffect("@Phaser", {.parameters = {{"Depth", 0.0f}, {"Dry/Wet", 0.0f}}});
    rig.applySettings(R"({"dryWetDezipperTime": 0})");
    rig.set("Dry/Wet", 1.0f);
    EXPECT_GT(rig.process(Signal(4, 3.0f)).left[0], 2.999f); // Still the 50 ms glide.
    rig.setSampleRate(static_cast<float>(kRate));
    rig.set("Dry/Wet", 0.0f);
    EXPECT_EQ(rig.process(Signal(4, 3.0f)).left[0], 3.0f);
}

TEST(Phaser, ClipsSoftlyWithoutDepth) {
    const Signal out = makeEffect("@Phaser", {.parameters = {{"Depth", 0.0f}}}).process(Signal{3.0f, -7.0f}).left;
    EXPECT_NEAR(out[0], 3.0f - 27.0f / 108.0f, 1e-5f);
    EXPECT_NEAR(out[1], -4.0f, 1e-5f);
}

TEST(Phaser, RepeatsItsSweepAtItsSpeedOrInTempo) {
    auto rig = makeEffect("@Phaser", {.parameters = {{"Speed", 1.0f}, {"Feedback", 0.0f}}});
    const auto expectPeriod = [&](std::size_t frames) {
        const Signal out = rig.process(sine(3 * frames, 1000.0, kRate, 0.5f)).left;
        const auto from = [&](std::size_t start) { return SignalView(out).subspan(start, frames); };
        EXPECT_LT(largestDifference(from(frames), from(2 * frames)), 0.01f);
        EXPECT_GT(largestDifference(from(frames), from(frames + frames / 2)), 0.1f);
    };
    expectPeriod(4410);

    rig.set("Speed", rig->tempoSyncedValueOfText("1/4"));
    rig.set("Tempo sync", 1.0f);
    rig.setTempo(75.0f);
    rig.tick(2);
    expectPeriod(8820);
}

TEST(Phaser, FallsSilentAgainAfterAnAbsurdSpeedAndABadSample) {
    auto rig = makeEffect("@Phaser", {.settings = R"({"maxLfoFrequency": 40000})", .parameters = {{"Speed", 1.0f}}});
    rig.process(impulse(1000, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_LT(peak(rig.processSilence(1000).left), 1e-6f);
}

/// The wah, the rotary speaker and the reverb hold their past in filters and loops that a bad sample would fill.
TEST(EffectsWithMemory, ForgetASampleThatIsNotFinite) {
    for (const char* typeId : {"@Wah", "@RotarySpeaker", "@NMDVB"}) {
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(typeId);
            auto rig = makeEffect(typeId);
            rig.process(impulse(256, bad));
            // One block more for the lines that the bad sample had reached before the block ended.
            const StereoSignal silence = rig.processSilence(22050);
            EXPECT_TRUE(allFinite(silence.left) && allFinite(silence.right));
            EXPECT_LT(peak(lastFrames(silence.left, 11025)), 1e-6f);
            const StereoSignal tone = rig.process(sine(22050, 440.0, kRate, 0.5f));
            EXPECT_TRUE(allFinite(tone.left) && allFinite(tone.right));
            EXPECT_GT(peak(tone.left), 0.01f);
        }
    }
}

TEST(RotarySpeaker, SwingsItsLowBandWithTheTopSpeed) {
    auto rig = makeEffect("@RotarySpeaker");
    const Signal out = rig.process(constant(88200, 1.0f)).left;

    // A constant leaves only the low band, whose level follows a triangle on each side.
    const auto triangle = [](double seconds, double start) {
        return std::abs(std::remainder(1.6 * seconds + start, 2.0));
    };
    const auto left = [&](double seconds) { return 0.075 * (3.9 - 1.9 * triangle(seconds, 0.0)); };
    const auto right = [&](double seconds) { return 0.075 * (2.0 + 1.9 * triangle(seconds, 0.5)); };
    for (const double now : {0.2, 0.5, 0.8, 1.1, 1.7}) {
        const double nearSide = 1.5 * left(now - 0.040) + left(now - 0.021 + 0.001 * triangle(now, 0.0));
        const double farSide = -1.5 * right(now - 0.035) + right(now - 0.025 - 0.001 * triangle(now, 0.5));
        EXPECT_NEAR(out[static_cast<std::size_t>(now * kRate)], 0.75 * nearSide + farSide, 1e-3) << now;
    }
}

/// The levels are rounded as written: (1 - 0.6 b1) + 1 and 0.6 b2 + 1 for the horn, (1 - t1) 1.9 + 2 and
/// 1.9 t2 + 2 for the low band.
TEST(RotarySpeaker, SwingsTheLevelsOfItsBandsAsWritten) {
    // In the second case each speed and each cutoff rounds otherwise when divided by the rate than when multiplied
    // by the period.
    const struct {
        float bottom, top, split, horn;
        float bottomRpm, topRpm, splitHz, hornHz;
    } cases[] = {
        {0.5f, 0.5f, 1.0f, 1.0f, 191.0f, 224.0f, 400.0f, 1700.0f},
        {1.0f, 1.0f, 0.5f, 0.75f, 342.0f, 400.0f, 250.0f, 1400.0f},
    };
    for (const auto& each : cases) {
        // For the first 35 ms nothing has come back from the reflections.
        auto rig = makeEffect("@RotarySpeaker", {.parameters = {{"Bottom Speed", each.bottom},
                                                                {"Top Speed", each.top},
                                                                {"Split Frequency", each.split},
                                                                {"Horn Frequency", each.horn}}});
        const auto rate = static_cast<float>(kRate);
        Fendrel::Dsp::TptSvf<float> split, horn;
        const float period = 1.0f / rate;
        split.setCutoff(period * each.splitHz);
        split.setResonance(0.25f);
        horn.setCutoff(period * each.hornHz);
        horn.setResonance(0.15f);
        // A turn a minute is period times the float 0.016666668 of a turn a sample.
        const float bottomStep = 2.0f * (period * each.bottomRpm * 0.016666668f);
        const float topStep = 2.0f * (period * each.topRpm * 0.016666668f);
        float bottom1 = 0.0f, bottom2 = 0.5f, top1 = 0.0f, top2 = 0.5f;
        std::array<Fendrel::Dsp::DelayLine, 4> lines; // Horn left, horn right, low left, low right.
        for (Fendrel::Dsp::DelayLine& line : lines)
            line.resize(2000);
        const float framesPerMs = rate * 0.001f;
        // Each place is worked out in double, from the write position, and read from the older frame around it.
        const auto tap = [framesPerMs](Fendrel::Dsp::DelayLine& line, float delayMs) {
            const double place = line.getWritePosition() - static_cast<double>(delayMs) * framesPerMs - 1.0 + 2000.0;
            const auto older = static_cast<std::size_t>(place);
            const double olderSample = line.getSamples()[older % 2000];
            return static_cast<float>(olderSample +
                                      (line.getSamples()[(older + 1) % 2000] - olderSample) * (place - older));
        };

        // Within these frames no rotor turns back.
        const Signal input = noise(1500);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float mono = (input[frame] + input[frame]) * 0.1f;
            const float lowBand = split.tick(mono).lp;
            const float hornBand = horn.tick(mono - lowBand).lp;
            const float low = lowBand * 0.375f;
            bottom1 += bottomStep;
            bottom2 += bottomStep;
            top1 += topStep;
            top2 += topStep;
            const float hornLeft = ((1.0f - bottom1 * 0.6f) + 1.0f) * hornBand;
            const float hornRight = (bottom2 * 0.6f + 1.0f) * hornBand;
            lines[0].write(hornLeft);
            lines[1].write(hornRight);
            lines[2].write(((1.0f - top1) * 1.9f + 2.0f) * low);
            lines[3].write((top2 * 1.9f + 2.0f) * low);
            const float near = (tap(lines[0], 4.0f - 0.6f * bottom1) + hornLeft * 0.3f) + tap(lines[2], 21.0f - top1);
            const float far = (tap(lines[1], 4.0f + 0.6f * bottom2) + hornRight * 0.3f) + tap(lines[3], 25.0f + top2);
            ASSERT_EQ(out[frame], (near * 0.75f + far - input[frame]) * 1.0f + input[frame])
                << each.bottomRpm << " rpm, frame " << frame;
        }
    }
}

TEST(RotarySpeaker, SpreadsItsHornBandOverSixTaps) {
    // With the rotors at rest, the split closed and the horn wide open, each tap is a copy of the input.
    const char* const settings =
        R"({"minLowSpeedRpm": 0, "maxSplitFrequency": 0, "maxHornFrequency": 2500, "minUpSpeedRpm": 0})";
    auto rig = makeEffect("@RotarySpeaker", {.settings = settings, .parameters = {{"Horn Rez", 0.0f}}}, 100000.0);
    const Signal out = rig.process(constant(5000, 0.5f)).right;

    // The horn is at 0.2 on the left and 0.13 on the right. Each tap adds a step.
    const auto expectStep = [&](std::size_t before, std::size_t after, double height) {
        EXPECT_NEAR(out[after] - out[before], height, 5e-3) << before;
    };
    EXPECT_NEAR(out[399], 0.3 * (0.2 + 0.75 * 0.13), 1e-4);
    expectStep(399, 1000, 0.2 + 0.75 * 0.13);
    expectStep(1000, 3499, 0.0);
    expectStep(3499, 3999, -1.5 * 0.75 * (0.13 - 0.1));
    expectStep(3999, 4999, 1.5 * (0.2 - 0.065));
}

TEST(RotarySpeaker, TurnsAsFastAsItsSettingsAsk) {
    // A million turns a minute is a step of 0.76 at 44.1 kHz. A hundred million would carry the rotors past both ends
    // of their travel in one step; they are held at a step of 1.
    auto rig =
        makeEffect("@RotarySpeaker", {.settings = R"({"maxLowSpeedRpm": 1000000.0, "maxUpSpeedRpm": 100000000.0})",
                                      .parameters = {{"Bottom Speed", 1.0f}, {"Top Speed", 1.0f}}});
    EXPECT_EQ(rig.text("Bottom Speed", 1.0f), "1000000.0 RPM");
    EXPECT_EQ(rig.text("Top Speed", 1.0f), "100000000.0 RPM");
    const StereoSignal out = rig.process(noise(20000));
    EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
    EXPECT_LT(peak(out.left), 2.0f);
}

TEST(RotarySpeaker, KeepsItsDirectionThroughAChangeOfSpeed) {
    auto steady = makeEffect("@RotarySpeaker");
    auto nudged = makeEffect("@RotarySpeaker");
    const Signal input = noise(40000);
    steady.process(input);
    nudged.process(input);
    nudged.set("Top Speed", 1e-6f);
    nudged.set("Bottom Speed", 1e-6f);
    EXPECT_LT(largestDifference(steady.process(input).left, nudged.process(input).left), 0.01f);
}

TEST(Wah, PeaksAtThePedalsFrequencyAndWidensAsItRises) {
    struct Case {
        float pedal, rez, lowMix;
        double cutoffHz, resonance;
    };
    for (const Case each : {Case{0.0f, 1.0f, 0.0f, 351.0, 0.6}, Case{0.5f, 0.5f, 0.5f, 688.5, 0.375},
                            Case{1.0f, 0.0f, 1.0f, 1701.0, 0.15}}) {
        auto rig = makeEffect("@Wah", {.parameters = {{"Rez", each.rez}, {"Low Mix", each.lowMix}}});
        rig.tick();
        rig.set("Frequency", each.pedal);
        const Signal response = rig.process(impulse(32768, 0.01f)).right;
        const double peakGain = std::hypot(1.0, each.lowMix) / std::pow(1.0 - each.resonance, 4.0);
        EXPECT_NEAR(responseAt(response, each.cutoffHz, kRate) * 100.0, peakGain, 0.005 * peakGain);
        EXPECT_NEAR(responseAt(response, 0.0, kRate) * 100.0, each.lowMix, 1e-3);
    }
}

/// The pedal's cutoff and resonance are rounded in this order: ((hi - lo) f^2 + 1) + lo, and
/// (0.5 - 0.25 f) + (2 rez - 1) 0.1.
TEST(Wah, TunesItsFilterAsItsCurvesAreWritten) {
    struct Case {
        float pedal, heel, toe, rez;
    };
    // The first differs from other orders in its cutoff, the second in its resonance.
    for (const Case each : {Case{0.07f, 0.3f, 0.7f, 0.3f}, Case{0.01f, 0.1f, 0.9f, 0.4f}}) {
        auto rig = makeEffect(
            "@Wah",
            {.parameters = {
                 {"Frequency", each.pedal}, {"Low Freq", each.heel}, {"Hi Freq", each.toe}, {"Rez", each.rez}}});
        const float lo = each.heel * 200.0f + 250.0f;
        const float hi = each.toe * 1000.0f + 1200.0f;
        Fendrel::Dsp::TptSvf<float> model;
        model.lpGain = 0.0f;
        model.bpGain = 1.0f;
        model.setCutoff((((hi - lo) * (each.pedal * each.pedal) + 1.0f) + lo) / static_cast<float>(kRate));
        model.setResonance((0.5f - each.pedal * 0.25f) + (each.rez * 2.0f - 1.0f) * 0.1f);

        const Signal input = noise(2048);
        const Signal out = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float expected = (model.processMixed(input[frame] + 1e-24f) - input[frame]) * 1.0f + input[frame];
            ASSERT_EQ(out[frame], expected) << frame;
        }
    }
}

} // namespace
