/*
 * Drives two delay effects, "@Delay" and "@FracDelay", through a module rig and checks the frames
 * that come out. Most tests run a freshly built rig on an impulse, whose echo frame shows the
 * delay and whose echo height shows the gain, while others use a ramp, a constant or noise. Two
 * tests rebuild the effect's arithmetic beside it and compare floats for equality, so their
 * expressions have to round as the effect's do. Rigs keep their lines and glides between calls, so
 * the order of set, process and applySettings within a test matters.
 */
#include "dsp/maths/FastSine.h"
#include "engine/base/music/TuningScale.h"
#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <tuple>

namespace {

using namespace Testing;
using Parameters = std::vector<ParameterValue>;

/// At 1000 Hz a millisecond is a frame: with the delay controls at their defaults, echoes are 10 frames apart.
ModuleRig makeShortDelay(Parameters parameters, const std::string& moreSettings = "") {
    // The extra settings are pasted in before the closing brace, so a non-empty string has to
    // begin with a comma, as in R"(, "feedbackMode": 0)".
    const std::string settings = R"({"minDelayTime": 0, "maxDelayTime": 18, "hasFilter": false)" + moreSettings + "}";
    return ModuleRig(Mvn::registerEngineEffects, "@Delay", {.settings = settings, .parameters = std::move(parameters)},
                     {.sampleRate = 1000.0f, .inPlace = false});
}

// Puts a gain of one half in the feedback path: position 0.25 on the default gain curve is a
// factor of 0.5. Callers count on the gain having settled when they start to process. The
// assertion returns from this helper alone, not from the calling test.
void insertHalfGain(ModuleRig& rig) {
    Mvn::MvnPlugin* const gain = rig->createFeedbackPlugin("@Gain");
    ASSERT_NE(gain, nullptr);
    gain->setParameter(ParameterId("Gain").indexIn(*gain), 0.25f);
    rig.tick(40);
}

TEST(StereoDelay, DelaysEachSideByItsTimePlusOneFrame) {
    // A position of 0.25 on the scale from 0 to 18 ms is 4.5 frames, and the extra frame makes
    // 5.5, so interpolation splits the impulse evenly between frames 5 and 6. The right side asks
    // for 18 + 1 = 19 frames but is heard at 18, the length of the line.
    auto rig = makeShortDelay({{"Left delay", 0.25f}, {"Right delay", 1.0f}});
    StereoSignal out = rig.process(impulse(19));
    EXPECT_NEAR(out.left[5], 0.5f, 1e-5f);
    EXPECT_NEAR(out.left[6], 0.5f, 1e-5f);
    EXPECT_NEAR(out.right[18], 1.0f, 1e-5f); // The whole line.

    // A side that is switched off still has the extra frame, so its echo comes at frame 1. The
    // other side keeps the default position of 0.5: 9 frames and one more.
    out = makeShortDelay({{"Left Enabled", 0.0f}}).process(impulse(19));
    EXPECT_EQ(peakIndex(out.left), 1u);
    EXPECT_EQ(peakIndex(out.right), 10u);
}

TEST(StereoDelay, RoutesItsFeedbackByTheMode) {
    // Each float is the share of one line's output that is written into a line: leftToRight goes
    // from the left line into the right one.
    struct Case {
        const char* settings;
        float leftToLeft, leftToRight, rightToLeft, rightToRight;
    };
    // A control at 1 gives a feedback of 0.98, and the cross-mix of 0.25 splits it into 0.75 *
    // 0.98 = 0.735 for the own line and 0.245 for the other. Unlinked, the right side has a
    // feedback of its own, -0.49, split into -0.3675 and -0.1225. Mode 7 behaves as mode 0. In
    // mode 2 the four controls are the four gains and the cross-mix plays no part: with a limit of
    // 0.5, a control at 0.75 gives (2 * 0.75 - 1) * 0.5 = 0.25.
    const Case cases[] = {
        {"", 0.735f, 0.245f, 0.245f, 0.735f},
        {R"(, "feedbackMode": 0)", 0.735f, 0.245f, -0.1225f, -0.3675f},
        {R"(, "feedbackMode": 7)", 0.735f, 0.245f, -0.1225f, -0.3675f},
        {R"(, "linkFeedback": false)", 0.735f, 0.245f, -0.1225f, -0.3675f},
        {R"(, "linkFeedback": false, "feedbackMode": 2, "feedbackLimit": 0.5)", 0.5f, 0.25f, -0.5f, -0.25f},
    };
    const Parameters parameters = {
        {"Feedback (L)", 1.0f}, {"Feedback(L>R)", 0.75f}, {"Feedback (R>L)", 0.0f}, {"Cross-mix", 0.25f}};
    // Echoes are 10 frames apart, so what sounds at frame 20 has been through the feedback exactly
    // once and shows the bare coefficient. Feeding one side at a time, each time into a new rig,
    // keeps the four paths apart.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.settings);
        const StereoSignal fromLeft = makeShortDelay(parameters, each.settings).process(impulse(21), Signal(21));
        const StereoSignal fromRight = makeShortDelay(parameters, each.settings).process(Signal(21), impulse(21));
        EXPECT_NEAR(fromLeft.left[20], each.leftToLeft, 1e-4f);
        EXPECT_NEAR(fromLeft.right[20], each.leftToRight, 1e-4f);
        EXPECT_NEAR(fromRight.left[20], each.rightToLeft, 1e-4f);
        EXPECT_NEAR(fromRight.right[20], each.rightToRight, 1e-4f);
    }
}

/// Frame by frame, each line is written with its balanced input, then its own share of what was read, then the other
/// line's share, added in that order. Long delays go in stretches of frames, short ones frame by frame.
TEST(StereoDelay, AddsItsOwnFeedbackBeforeTheOtherLines) {
    struct Case {
        const char* mode;
        float leftDelay, rightDelay;
    };
    const Parameters parameters = {{"Feedback (L)", 0.9f},
                                   {"Feedback (R)", 0.2f},
                                   {"Feedback(L>R)", 0.7f},
                                   {"Feedback (R>L)", 0.35f},
                                   {"Cross-mix", 0.3f}};
    // On a line of 100 frames the first pair of delays is 40 and 57 frames, the second 3 and about
    // 7.1. Each pair runs in the cross-mix mode and in the matrix mode.
    for (const Case& each : {Case{"0", 0.4f, 0.57f}, {"0", 0.03f, 0.071f}, {"2", 0.4f, 0.57f}, {"2", 0.03f, 0.071f}}) {
        SCOPED_TRACE(std::string("mode ") + each.mode + ", left delay " + std::to_string(each.leftDelay));
        const std::string settings = std::string(R"({"minDelayTime": 0, "maxDelayTime": 100, "hasFilter": false, )") +
                                     R"("feedbackMode": )" + each.mode + "}";
        std::vector<ParameterValue> all = parameters;
        all.push_back({"Left delay", each.leftDelay});
        all.push_back({"Right delay", each.rightDelay});
        ModuleRig rig(Mvn::registerEngineEffects, "@Delay", {.settings = settings, .parameters = all},
                      {.sampleRate = 1000.0f, .inPlace = false});
        const Signal left = noise(600, 0.25f, 5), right = noise(600, 0.25f, 6);
        const StereoSignal out = rig.process(left, right);

        // Maps a control from 0..1 to -0.98..0.98: 0.9 gives 0.784 and 0.2 gives -0.588.
        const auto gain = [](float value) { return (2.0f * value - 1.0f) * 0.98f; };
        const float fl = gain(0.9f), fr = gain(0.2f), h = 0.3f;
        const bool matrix = each.mode[0] == '2';
        // In the cross-mix modes both shares of a line come from that line's one feedback control;
        // in the matrix mode each path has its own control and h is unused.
        const float leftToLeft = matrix ? fl : (1.0f - h) * fl, rightToRight = matrix ? fr : (1.0f - h) * fr;
        const float leftToRight = matrix ? gain(0.7f) : h * fl, rightToLeft = matrix ? gain(0.35f) : h * fr;
        // 100 ms at 1000 Hz, the maxDelayTime of the settings above.
        constexpr int kLength = 100;
        std::array<std::array<float, kLength>, 2> lines{};
        int w = 0;
        // Reads a line d + 1 frames back, before this frame is written. With d = 40 and w = 0 the
        // position is -41, which wraps to 59; the sample there was written 41 frames earlier.
        const auto read = [&](int line, float position) {
            // The range, the step to seconds and the step to frames are spelled out although they
            // nearly cancel, because dropping a factor could change the rounding of the float and
            // with it the interpolation.
            const float d = (0.0f + (100.0f - 0.0f) * position) * 0.001f * 1000.0f;
            double p = w - static_cast<double>(d) - 1.0;
            if (p < 0.0)
                p += kLength;
            // With d = 7.1 and w = 10 the position is 1.9, nine tenths of the way from sample 1 to
            // sample 2. The second index wraps separately, since position 99.5 needs samples 99
            // and 0.
            const auto i = static_cast<int>(std::floor(p));
            const float from = lines[line][i], to = lines[line][(i + 1) % kLength];
            return static_cast<float>(from + (to - from) * (p - i));
        };
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            // At the default balance of 0.5 the factors come to 1 and 0, so each dry signal is
            // just its own input. They are left unsimplified to follow the form of the balance.
            const float dryLeft = (2.0f - 2.0f * 0.5f) * left[frame] + 0.0f * right[frame];
            const float dryRight = (0.5f - 0.5f) * left[frame] + (1.5f - 0.5f) * right[frame];
            // Both lines are read before either is written, since each write needs both values.
            const float yl = read(0, each.leftDelay), yr = read(1, each.rightDelay);
            // The clamp to 2 acts on what goes into the line, so a loud echo is limited once per
            // pass and not again at the output.
            lines[0][w] = std::clamp(dryLeft + leftToLeft * yl + rightToLeft * yr, -2.0f, 2.0f);
            lines[1][w] = std::clamp(dryRight + rightToRight * yr + leftToRight * yl, -2.0f, 2.0f);
            w = (w + 1) % kLength;
            // Fully wet, this is still not always the bare line output: subtracting and adding
            // back the dry signal can change the last bit.
            const float expectedLeft = dryLeft + 1.0f * (yl - dryLeft),
                        expectedRight = dryRight + 1.0f * (yr - dryRight);
            // The comparison is exact. The loop stops at the first difference because later frames
            // read lines that may already have gone astray, which would only repeat the failure.
            if (out.left[frame] != expectedLeft || out.right[frame] != expectedRight) {
                ADD_FAILURE() << "from frame " << frame << ": " << out.left[frame] - expectedLeft << ", "
                              << out.right[frame] - expectedRight;
                break;
            }
        }
    }
}

TEST(StereoDelay, ClipsWhatBuildsUp) {
    // With a feedback of 0.98 a constant 1 would climb towards 1 / (1 - 0.98) = 50. The line takes
    // 1, then 1.98, then the clip of 2, so 300 frames, or 30 passes, are plenty. A clip of 0 dB
    // holds it at 1 from the start.
    const Signal input = constant(300, 1.0f);
    EXPECT_NEAR(makeShortDelay({{"Feedback (L)", 1.0f}}).process(input).left.back(), 2.0f, 1e-5f);
    EXPECT_EQ(makeShortDelay({{"Feedback (L)", 1.0f}}, R"(, "clippingValueDB": 0)").process(input).left.back(), 1.0f);
}

TEST(StereoDelay, BalancesTheDrySignalToo) {
    // Columns are balance, left and right, for inputs of 1 and 0.5. Away from the middle one side
    // fades out while the other blends towards the mean of both inputs. At 0.75 the left is (2 -
    // 1.5) * 1 = 0.5 and the right is 0.25 * 1 + 0.75 * 0.5 = 0.625.
    const float cases[][3] = {{0.0f, 0.75f, 0.0f}, {0.25f, 0.875f, 0.25f}, {0.5f, 1.0f, 0.5f}, {0.75f, 0.5f, 0.625f}};
    for (const auto& [balance, left, right] : cases) {
        auto rig = makeShortDelay({{"Dry/Wet", 0.0f}, {"Input Balance", balance}});
        const StereoSignal out = rig.process(constant(1, 1.0f), constant(1, 0.5f));
        EXPECT_EQ(out.left[0], left) << balance;
        EXPECT_EQ(out.right[0], right) << balance;
    }
}

TEST(StereoDelay, CapturesUnheardAndThenLoopsUnchanged) {
    // A balance of 0 would silence the right side, and noise at a level of 3 would run into the
    // clip of 2. The input coming out unchanged on the right shows that capturing bypasses both.
    auto rig = makeShortDelay({{"Process Mode", 0.5f}, {"Input Balance", 0.0f}});
    const Signal input = noise(50, 3.0f);
    EXPECT_EQ(rig.process(input).right, input);

    rig.set("Process Mode", 1.0f);
    // The new noise must leave no trace in the loop. As 100 frames are ten whole rounds of the
    // 10-frame loop, its last 10 frames line up with the last 10 that were captured.
    const Signal looped = rig.process(noise(100, 1.0f, 2)).right;
    EXPECT_LT(largestDifference(lastFrames(looped, 10), lastFrames(input, 10)), 1e-3f);
}

TEST(StereoDelay, TakesItsOutputBeforeOrBehindTheFeedbackPlugin) {
    // At 0.3 the output is taken behind the plug-in, so the first echo is already halved; at 0.7
    // it is taken before it and the first echo is whole.
    for (const auto& [post, firstEcho] : {std::pair{0.3f, 0.5f}, {0.7f, 1.0f}}) {
        auto rig = makeShortDelay({{"Post-Fb filter", post}});
        insertHalfGain(rig);
        const Signal out = rig.process(impulse(30)).left;
        EXPECT_NEAR(out[10], firstEcho, 1e-4f);
        // One more pass multiplies by the plug-in's 0.5 and the default feedback of -0.49, which
        // gives -0.1225 behind the plug-in and -0.245 before it.
        EXPECT_NEAR(out[20], firstEcho * 0.5f * -0.49f, 1e-4f);

        // Frozen, the plug-in colours the output at most, and never the loop.
        rig.set("Process Mode", 1.0f);
        // The line is frozen after 30 frames, so frame 50 here is frame 80 overall. It still has
        // the strength that the third echo would have had at frame 30: five more rounds have
        // neither damped it nor sent it through the gain again.
        const Signal frozen = rig.processSilence(51).left;
        EXPECT_NEAR(frozen[50], out[20] * 0.5f * -0.49f, 1e-4f);
    }
}

/// The gain of the two damping stages, solved from their state equations. Frequencies are shares of the sample rate.
double dampingGain(bool highPass, double cutoff, double frequency) {
    const double h = std::pow(std::sin(0.5 * std::numbers::pi * cutoff), 2.0);
    const double g = 0.5 * std::sin(std::numbers::pi * cutoff);
    const double low = highPass ? 0.0 : 1.0;
    const double high = 1.0 - low;
    const auto q = (std::polar(1.0, 2.0 * std::numbers::pi * frequency) - 1.0) / 2.0;
    const auto second = (h * low + q * high + g * (2.0 * h + g) * low / (q + h)) / (q + h + 2.0 * g + g * g / (q + h));
    // The bracket is the response of one stage. std::norm gives its squared magnitude, which is
    // the gain of two equal stages in a row, so there is no square root to take.
    return std::norm(second + q * (second - high));
}

TEST(StereoDelay, DampsWithFourPolesOfEitherType) {
    // The notes are where the default cutoff controls of 0.5 put the filter on a scale of 127: 0.7
    // + 0.3 * 0.5 = 0.85 gives 107.95, about 4174 Hz, and 0.3 + 0.7 * 0.5 = 0.65 gives 82.55,
    // about 962 Hz.
    for (const auto& [type, note] : {std::pair{0.0f, 107.95}, {1.0f, 82.55}}) {
        // A feedback control at 0.5 means no feedback, and the disabled left side delays by a
        // single frame, which leaves the magnitudes alone. What is measured is therefore the
        // filter.
        ModuleRig rig(Mvn::registerEngineEffects, "@Delay",
                      {.parameters = {{"Feedback (L)", 0.5f}, {"Left Enabled", 0.0f}, {"Filter Type", type}}});
        const Signal response = rig.process(impulse(4096)).left;
        const double cutoffHz = 440.0 * std::exp2((note - 69.0) / 12.0);
        for (const double hz : {20.0, 0.5 * cutoffHz, cutoffHz, 20000.0}) {
            EXPECT_NEAR(responseAt(response, hz, 48000.0), dampingGain(type > 0.5f, cutoffHz / 48000.0, hz / 48000.0),
                        0.002)
                << hz;
        }
    }
}

/// Each stage runs its steps one by one: u1 = m1 x + s1, u2 = m2 x + s2, y1 = c1 m0 x + c3 u2 + c2 u1,
/// y2 = c4 u2 - c2 m0 x - c3 u1, output u2 + y2, then s = clamp(s + 2 y) after a flush of denormals.
TEST(StereoDelay, DampsWithTheStepsOfItsStagesInTheirOrder) {
    // Without feedback, each output is the filtered input of `lag` frames before. With a delay of 0 the line is read
    // frame by frame. A time of 1/128 s is 375 frames exactly, read in stretches: in blocks of 37 frames, the last
    // group of four frames in each is short. Each channel has an input of its own, so that the right one's lanes are
    // followed as closely as the left one's.
    const struct {
        ParameterValue left, right;
        std::size_t lag = 0;
        int blockFrames = 0;
    } delays[] = {{{"Left Enabled", 0.0f}, {"Right Enabled", 0.0f}, 1, 512},
                  {{"Left delay", 1.0f / 64.0f}, {"Right delay", 1.0f / 64.0f}, 376, 37}};
    for (const auto& [left, right, lag, blockFrames] : delays)
        for (const float type : {0.0f, 1.0f}) {
            const bool highPass = type > 0.5f;
            ModuleRig rig(Mvn::registerEngineEffects, "@Delay",
                          {.settings = R"({"minDelayTime": 0})",
                           .parameters = {{"Feedback (L)", 0.5f}, left, right, {"Filter Type", type}}},
                          {.blockFrames = blockFrames});
            const float note = 127.0f * (highPass ? 0.3f + 0.7f * (1.0f - 0.5f) : 0.7f + 0.3f * 0.5f);
            const float cutoff = Fendrel::defaultTuningScale().getFrequency(note) / 48000.0f;
            // The sines come from the engine's own quarterSine and the cutoff from its tuning
            // scale. std::sin or a hand-written note formula could differ in the last bit and fail
            // the exact comparison below.
            const float sine = Fendrel::Dsp::quarterSine<7>(cutoff),
                        doubleSine = Fendrel::Dsp::quarterSine<7>(2.0f * cutoff);
            // The first product is zero, so the scale is 0.5. With it h is the squared sine and g
            // half the double sine, the same h and g as in dampingGain.
            const float scale = 1.0f / ((2.0f - 2.0f) * doubleSine + 2.0f);
            const float h = 2.0f * sine * sine * scale, g = scale * doubleSine;
            const float c1 = h * 2.0f + g, c2 = -h, c3 = -g, c4 = -h - g * 2.0f;
            // The low-pass feeds the input in through m0, the high-pass through m2; m1 is zero for
            // both.
            const float m0 = highPass ? 0.0f : 1.0f, m1 = 0.0f, m2 = highPass ? 1.0f : 0.0f;

            const StereoSignal input{noise(2048), noise(2048, 1.0f, 2)};
            const StereoSignal out = rig.process(input.left, input.right);
            for (const auto& [in, got, side] :
                 {std::tuple{&input.left, &out.left, "left"}, {&input.right, &out.right, "right"}}) {
                // One pair of states for each of the two stages, all starting at rest, and a new
                // set for each channel.
                std::array<std::array<float, 2>, 2> states{};
                for (std::size_t frame = 0; frame < in->size(); ++frame) {
                    float x = frame < lag ? 0.0f : (*in)[frame - lag];
                    for (auto& [s1, s2] : states) {
                        const float u1 = m1 * x + s1, u2 = m2 * x + s2;
                        const float y1 = c1 * m0 * x + c3 * u2 + c2 * u1;
                        const float y2 = c4 * u2 - c2 * m0 * x - c3 * u1;
                        // The flush comes before the clamp and relies on float rounding: a state
                        // of 1e-26 vanishes beside 1e-18 and becomes 0, while one of 0.1 is
                        // unchanged. The additions must not be reordered or folded away.
                        s1 = std::clamp((s1 + 2.0f * y1 + 1e-18f) - 1e-18f, -2.0f, 2.0f);
                        s2 = std::clamp((s2 + 2.0f * y2 + 1e-18f) - 1e-18f, -2.0f, 2.0f);
                        // The output of the first stage is the input of the second.
                        x = u2 + y2;
                    }
                    ASSERT_EQ((*got)[frame], (*in)[frame] + (x - (*in)[frame]) * 1.0f)
                        << type << ", " << side << " at " << frame << ", " << lag;
                }
            }
        }
}

TEST(StereoDelay, FollowsTheTempoAsFarAsItsLineReaches) {
    for (const char* description : {"{}", R"({"flipTempoSyncDelays": true})"}) {
        ModuleRig rig(Mvn::registerEngineEffects, "@Delay",
                      {.settings = R"({"hasFilter": false, "maxDelayTime": 200})"},
                      {.sampleRate = 1000.0f, .description = description});
        const float unflipped = rig->tempoSyncedValueOfText("1/4");
        // The text lookup ignores the flipped order of the tempo divisions, so the position is
        // mirrored when the project flips them. The text check below confirms that both ways end
        // at "1/4".
        const float quarterBeat = rig->getProject().getTempoDivisions().flipsDelays() ? 1.0f - unflipped : unflipped;
        rig.set("Left delay", quarterBeat);
        rig.set("Feedback (L)", 0.5f);
        rig.set("Tempo sync", 1.0f);
        EXPECT_EQ(rig.text("Left delay", quarterBeat), "1/4");
        // "1/4" is a quarter of a beat: at 120 BPM that is 125 ms, and one frame more gives 126.
        // At 60 BPM it would be 250 ms, but the line ends at 200 frames. Without feedback, the 700
        // frames of each run leave no echo behind for the next tempo.
        for (const auto& [tempo, frames] : {std::pair{120.0f, 126u}, {150.0f, 101u}, {60.0f, 200u}}) {
            rig.setTempo(tempo);
            rig.tick(6);
            EXPECT_EQ(peakIndex(rig.process(impulse(700)).left), frames);
        }
    }
}

TEST(StereoDelay, GlidesToANewTimeButJumpsWithNewSettings) {
    auto rig = makeShortDelay({{"Feedback (L)", 0.5f}}, R"(, "delayDezipperTime": 100)");
    // A ramp turns delay into level: a delay of d frames lowers the output by 0.01 * d, so
    // fractions of a frame can be read while the delay is moving.
    Signal ramp(40);
    for (std::size_t frame = 0; frame < ramp.size(); ++frame)
        ramp[frame] = 0.01f * static_cast<float>(frame);
    rig.set("Left delay", 0.0f);
    // The delay falls from 10 frames to 1 with a smoothing time of 100 frames. After 40 frames it
    // is 1 + 9 * exp(-2.513), about 1.73, and the last output is about 0.373.
    const double delayFrames = 1.0 + 9.0 * std::exp(-2.0 * std::numbers::pi * 40.0 / 100.0);
    EXPECT_NEAR(rig.process(ramp).left.back(), 0.01 * (39.0 - delayFrames), 1e-4);

    // With the control still at 0, the new range asks for 99 + 1 frames. A smoothing time of 10
    // seconds would barely have moved the delay within the 150 frames, so an echo at frame 100
    // means it jumped.
    rig.applySettings(R"({"minDelayTime": 99, "maxDelayTime": 200, "hasFilter": false, "delayDezipperTime": 10000})");
    const Signal out = rig.process(impulse(150)).left;
    EXPECT_NEAR(out[100], 1.0f, 1e-4f);
}

TEST(StereoDelay, RunsItsTimesBackwardsWhenTheLongestIsTheShorter) {
    // The lines keep their 18 frames; a delay of d frames is heard d + 1 frames late.
    for (const auto& [longestMs, echoFrame] : {std::pair{"4", 9u}, {"-10", 6u}}) {
        auto rig = makeShortDelay({{"Left delay", 0.25f}, {"Feedback (L)", 0.5f}});
        rig.applySettings(R"({"minDelayTime": 10, "hasFilter": false, "maxDelayTime": )" + std::string(longestMs) +
                          "}");
        EXPECT_EQ(peakIndex(rig.process(impulse(20)).left), echoFrame) << longestMs;
    }
}

TEST(StereoDelay, ShowsAndReadsItsValues) {
    // The negative minimum counts as 0: a position of 0.1 reads 200 ms and 500 ms lies at 0.25, as
    // on a scale from 0 to 2000.
    ModuleRig rig(Mvn::registerEngineEffects, "@Delay", {.settings = R"({"minDelayTime": -5, "maxDelayTime": 2000})"});
    EXPECT_EQ(rig.text("Right delay", 0.1f), "200 ms");
    EXPECT_EQ(rig.text("Filter Type", 0.5f), "LowPass");
    EXPECT_EQ(rig.text("Process Mode", 0.25f), "Capture Only");
    // The text shows the control's own range, 2 * 0.25 - 1, without the limit of 0.98 that the
    // audio path applies.
    EXPECT_EQ(rig.text("Feedback(L>R)", 0.25f), "-50 %");
    EXPECT_EQ(rig.text("Input Balance", 0.3f), "70:30");
    EXPECT_FLOAT_EQ(rig->normalizeValue(5, 500.0f), 0.25f);
}

ModuleRig makeFractal(Parameters parameters) {
    return ModuleRig(Mvn::registerEngineEffects, "@FracDelay", {.parameters = std::move(parameters)},
                     {.sampleRate = 44100.0f});
}

TEST(FractalDelay, IsSweptByTheSlowPartOfItsInput) {
    // The default depth is 660.75 frames.
    for (const auto& [level, frames] : {std::pair{-2.0f, 1.0f}, {0.0f, 661.75f}, {2.0f, 1322.5f}}) {
        auto rig = makeFractal({{"Feedback", 0.5f}, {"Cutoff", 1.0f}});
        // Gives the smoothed level time to settle, so that the delay stands still when it is
        // measured.
        rig.process(constant(8000, level));
        Signal input = constant(2000, level);
        // The bump marks a frame for timing and is small enough to leave the sweep nearly where it
        // is. At level 0 its echo falls at 661.75, so frame 662 gets 0.0075 and frame 661 the
        // remaining 0.0025.
        input[0] += 0.01f;
        const Signal out = rig.process(input).left;
        const auto whole = static_cast<std::size_t>(frames);
        EXPECT_NEAR(out[whole + 1] - level, 0.01f * (frames - std::floor(frames)), 1e-4f) << level;
        EXPECT_NEAR(out[whole] + out[whole + 1] - 2.0f * level, 0.01f, 1e-4f) << level;
    }
}

TEST(FractalDelay, FeedsBackAFrameLateThroughTheSpreadAndThePlugin) {
    // With no depth the delay is one frame. The impulse sounds at frame 1, re-enters the line a
    // frame later and sounds again at frame 3. The spread keeps 0.25 on the left and sends 0.75
    // across, each halved by the plug-in and multiplied by the default feedback of -0.99.
    auto rig = makeFractal({{"Depth", 0.0f}, {"Stereo Spread", 0.75f}});
    insertHalfGain(rig);
    const StereoSignal out = rig.process(impulse(4), Signal(4));
    EXPECT_NEAR(out.left[1], 1.0f, 1e-6f);
    EXPECT_NEAR(out.left[3], -0.99f * 0.25f * 0.5f, 1e-5f);
    EXPECT_NEAR(out.right[3], -0.99f * 0.75f * 0.5f, 1e-5f);
}

TEST(FractalDelay, EchoesLoudInputsThatItsLoopCanHold) {
    // Far above any sound, but the echoes stay finite.
    auto rig = makeFractal({});
    const Signal out = rig.process(impulse(4000, 1e30f)).left;
    EXPECT_TRUE(allFinite(out));
    // The last 3000 frames begin at frame 1000, so an echo nearly as loud as the input must still
    // be coming out there.
    EXPECT_GT(peak(lastFrames(out, 3000)), 1e29f);
}

TEST(FractalDelay, RecoversFromASampleThatIsNotFinite) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto rig = makeFractal({});
        rig.process(impulse(1, bad));
        const Signal out = rig.process(impulse(3000, 0.01f)).left;
        EXPECT_TRUE(allFinite(out));
        // The peak is at 662 because three quarters of an echo at 661.75 fall there. The sweep
        // must have recovered along with the line, or the delay would be off.
        EXPECT_EQ(peakIndex(out), 662u);
    }
}

} // namespace
