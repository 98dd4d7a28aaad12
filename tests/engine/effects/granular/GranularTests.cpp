/*
 * Runs the @Granulator, @GranularShifter and @Slowdown effects on signals whose correct output can
 * be worked out by hand, and checks levels, pitches and single frames. Most tests build a rig with
 * makeEffect, process a first signal to fill the effect's recording, then set a parameter and
 * examine the next output. Order matters in them, since a grain or a slowed playhead can only
 * sound what was recorded earlier. Two tests go below the rig: one mixes a GrainCloud directly,
 * the other samples the granulator's drawn curve.
 */
#include "dsp/maths/Random.h"
#include "engine/base/text/Base64.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/granular/Grains.h"
#include "engine/effects/granular/MvnGranulator.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace Testing;

constexpr float kRate = 44100.0f;
// The level a grain has in the left channel while Pan keeps its default: a tone of peak 0.1 comes
// out at 0.06875.
constexpr float kCentreGain = 0.6875f;

ModuleRig makeEffect(const char* typeId, const ModuleSetup& setup = {}) {
    return ModuleRig(Mvn::registerEngineEffects, typeId, setup, {.sampleRate = kRate});
}

// Each sample equals its frame index, so an output value tells which input position was read.
Signal ramp(std::size_t frames) {
    Signal signal(frames);
    std::iota(signal.begin(), signal.end(), 0.0f);
    return signal;
}

// Trigger stays at 1 after a call, so it goes back to 0 first; otherwise a second call would
// change nothing.
void trigger(ModuleRig& rig) {
    rig.set("Trigger", 0.0f);
    rig.set("Trigger", 1.0f);
}

TEST(Granulator, PlaysAGrainAtItsPitchPanAndLength) {
    for (const float reverse : {0.0f, 1.0f}) {
        auto rig = makeEffect("@Granulator", {.parameters = {{"Pitch", 1.0f}, {"Length", 1.0f}, {"Reverse", reverse}}});
        const Signal tone = sine(44100, 1000.0, kRate, 0.1f);
        // This pass fills the recording, and also shows that neither the dry tone nor a grain is
        // heard before a trigger.
        EXPECT_EQ(peak(rig.process(tone).left), 0.0f);
        trigger(rig);
        const Signal out = rig.process(tone).left;
        const std::size_t start = onset(out);
        // Pitch 1 reads at double speed, so 1000 Hz becomes 2000 Hz, forwards or in reverse. The
        // window stops 10 frames short of the grain's 4410, which are 100 ms.
        EXPECT_NEAR(toneFrequency(SignalView(out).subspan(start, 4400), kRate), 2000.0, 5.0);
        EXPECT_NEAR(peak(out), 0.1f * kCentreGain, 1e-3f);
        EXPECT_EQ(peak(SignalView(out).subspan(start + 4410)), 0.0f);

        rig.set("Pan", 0.0f);
        trigger(rig);
        EXPECT_EQ(peak(rig.process(tone).right), 0.0f);
    }
}

TEST(Granulator, RecordsThroughATwentyHertzHighPassTakenFromTheSamplePeriod) {
    // At this rate 20 / rate and 20 x (1 / rate) give poles one step apart, which a long decay shows.
    constexpr float kOddRate = 36200.0f;
    constexpr float kLevel = 0.5f;
    // 10 ms at 36200 Hz, the length of a grain with Length at 0.
    constexpr int kGrainFrames = 362;
    constexpr std::size_t kRecorded = 2000;
    ModuleRig rig(Mvn::registerEngineEffects, "@Granulator",
                  {.parameters = {{"Range", 0.0f}, {"Pan", 0.0f}, {"Length", 0.0f}}}, {.sampleRate = kOddRate});
    rig.process(constant(kRecorded, kLevel));
    trigger(rig);
    const Signal out = rig.process(constant(2 * kGrainFrames, kLevel)).left;

    const float ratio = 20.0f * (1.0f / kOddRate);
    const float pole = 1.0f - ratio / (ratio + 0.15915494f);
    Signal recorded(kRecorded);
    float input = 0.0f, output = 0.0f;
    for (float& sample : recorded) {
        // With a constant input only the first frame has a step: the output starts at pole x 0.5
        // and then shrinks by the pole each frame, so a tiny error in the pole grows over 2000
        // frames.
        output = pole * (output + kLevel - input);
        input = kLevel;
        // The cubic saturation shapes only what is stored; the filter goes on from the unsaturated
        // output. An output of 0.498 is stored as about 0.480.
        sample = (1.0f - output * 0.14814815f * output) * output;
    }
    // A grain of unit gain reads the frames just recorded, one per frame, and plays its middle at full level.
    const std::size_t start = onset(out) - 1;
    // Frames 150 to 209 lie in the flat middle of the 362, clear of both fades. Frame 150 reads
    // recorded[2000 - 362 + 150], which is index 1788.
    for (std::size_t frame = 150; frame < 210; ++frame) {
        const float read = recorded[kRecorded - kGrainFrames + frame];
        // Taking kLevel away and adding it again is not redundant: both steps round, and the
        // comparison is exact.
        EXPECT_EQ(out[start + frame], kLevel + (read - kLevel)) << frame;
    }
}

TEST(Granulator, StartsAsManyGrainsAsItMay) {
    struct Case {
        const char* settings;
        float simult;
        float steal;
        int grains;
    };
    // Simult spans 1 to 8 grains, so 1/7 asks for 1 + 7/7 = 2. With Steal on, a maxGrains of 1 or
    // -1 does not cut the burst short.
    const Case cases[] = {
        {"{}", 0.0f, 0.0f, 1},
        {"{}", 1.0f, 0.0f, 8},
        {R"({"maxGrains": 3})", 1.0f, 0.0f, 3},
        {R"({"maxGrains": 0})", 0.0f, 0.0f, 0},
        {R"({"maxGrains": -1})", 0.0f, 1.0f, 1},
        {R"({"maxGrains": 1})", 1.0f / 7.0f, 1.0f, 2},
    };
    for (const Case& each : cases) {
        auto rig = makeEffect(
            "@Granulator", {.settings = each.settings, .parameters = {{"Simult", each.simult}, {"Steal", each.steal}}});
        // A burst takes one random number, and each grain two.
        Mvn::SharedRandom::seed();
        trigger(rig);
        rig.tick(4);
        Fendrel::Dsp::Random expected;
        for (int draw = 0; draw < 1 + 2 * each.grains; ++draw)
            expected.next();
        // Equal next numbers mean that equally many were drawn before: 8 grains take 1 + 2 x 8 =
        // 17, so the 18th must match.
        EXPECT_EQ(Mvn::SharedRandom::next(), expected.next()) << each.settings << each.simult;
    }
}

TEST(Granulator, SendsItsGrainsThroughTheFeedbackPluginUnlessThatIsBypassed) {
    auto rig = makeEffect("@Granulator", {.parameters = {{"Length", 1.0f}}});
    Mvn::MvnPlugin& halver = *rig->createFeedbackPlugin("@Gain");
    halver.setParameter(ParameterId("Gain").indexIn(halver), 0.25f);
    const Signal tone = sine(44100, 1000.0, kRate, 0.1f);
    // A value of 1 at kBypass leaves the plugin working, which halves the peak; 0 takes it out of
    // the path.
    for (const auto& [active, gain] : {std::pair{1.0f, 0.5f}, {0.0f, 1.0f}}) {
        halver.setParameter(Mvn::MvnPlugin::kBypass, active);
        rig.process(tone);
        trigger(rig);
        EXPECT_NEAR(peak(rig.process(tone).left), 0.1f * kCentreGain * gain, 1e-3f);
    }
    EXPECT_EQ(rig.allocations(), 0u);
}

TEST(Granulator, FadesAStolenGrainOut) {
    Mvn::StereoBuffer ring;
    ring.set(0, 1.0f);
    Mvn::GrainCloud cloud;
    // With a limit of one, the grain added below fills the cloud, so room can only come from
    // stealing.
    cloud.setLimit(1);
    Mvn::Grain grain{.gains = 1.0f, .shape = {1.0f, 1.0f, 0.5f}};
    grain.phase.start(0.0f, 0.5f, 1000);
    cloud.add(grain);
    ASSERT_TRUE(cloud.makeRoom(true, 4));
    // The four-frame fade follows the square of a falling line: 0.75, 0.5, 0.25 and 0 squared. The
    // fifth value shows that the grain stays silent.
    for (const float level : {0.5625f, 0.25f, 0.0625f, 0.0f, 0.0f})
        EXPECT_EQ(cloud.mix(ring).left(), level);
    // Succeeds without stealing, because the faded grain no longer takes up a place.
    EXPECT_TRUE(cloud.makeRoom(false, 4));
}

// Decodes the left loop from the saved state. The text holds the raw bytes of the floats, so they
// are copied bytewise into storage that is already aligned for floats.
Signal savedLoop(const ModuleRig& rig) {
    const std::string bytes = Mvn::base64Decode(rig.state().getString("leftFrozenBuffer"));
    Signal samples(bytes.size() / sizeof(float));
    std::ranges::copy(bytes, reinterpret_cast<char*>(samples.data()));
    return samples;
}

TEST(Granulator, KeepsItsFrozenLoopThroughLoadsAndRates) {
    auto original = makeEffect("@Granulator", {.settings = R"({"saveFrozenBuffer": true})"});
    const Signal input = noise(50000);
    original.process(input);
    EXPECT_FALSE(original.state().contains("leftFrozenBuffer"));
    original.set("Freeze", 1.0f);
    // Silence that arrives after the freeze must not reach the loop or move its glitch point.
    original.processSilence(1000);
    mvnjson::value state = original.state();
    // One second is 44100 floats or 176400 bytes, and Base64 turns every 3 bytes into 4
    // characters. The glitch point is where writing stopped after wrapping once: 50000 - 44100 =
    // 5900.
    EXPECT_EQ(state.getString("rightFrozenBuffer").size(), 235200u);
    EXPECT_EQ(state.getInt("frozenGlitchPoint"), 5900);

    const SignalView loop = lastFrames(input, 44100);
    auto fresh = makeEffect("@Granulator", {.state = state.serialize()});
    EXPECT_EQ(largestDifference(savedLoop(fresh), loop), 0.0f);
    fresh.processSilence(44100);
    trigger(fresh);
    EXPECT_GT(peak(fresh.processSilence(6000).left), 0.1f);

    auto running = makeEffect("@Granulator");
    running.process(noise(100));
    running->setProgramState(state, false);
    running.processSilence(300);
    EXPECT_EQ(largestDifference(savedLoop(running), loop), 0.0f);

    // Lies beyond the 44100 frames of the loop, yet the loop must still come back whole and in
    // order.
    state["frozenGlitchPoint"] = 44101;
    running->setProgramState(state, false);
    running.setSampleRate(88200.0f);
    const Signal doubled = savedLoop(running);
    ASSERT_EQ(doubled.size(), 88200u);
    // Doubling the rate puts loop frame n at 2n and the mean of two neighbours between them. The
    // last frame has no later neighbour, so it repeats the loop's end instead of blending with its
    // start.
    EXPECT_EQ(doubled[80000], loop[40000]);
    EXPECT_NEAR(doubled[80001], (loop[40000] + loop[40001]) / 2.0f, 1e-6f);
    EXPECT_EQ(doubled.back(), loop.back());
}

TEST(Granulator, TakesGrainsLongerThanAMinute) {
    auto rig = makeEffect("@Granulator", {.settings = R"({"maxGrainLength": 70000.0})"});
    EXPECT_EQ(rig.state().get("pluginSettings").getFloat("maxGrainLength"), 70000.0f);
    EXPECT_EQ(rig.text("Length", 1.0f), "70.00 s");

    // Longer than its frames can be counted, a grain still starts, and plays within the line.
    auto endless =
        makeEffect("@Granulator", {.settings = R"({"maxGrainLength": 1.0e12})", .parameters = {{"Length", 1.0f}}});
    trigger(endless);
    EXPECT_TRUE(allFinite(endless.process(constant(512, 0.5f)).left));
}

TEST(Granulator, DrawsItsShape) {
    auto rig = makeEffect("@Granulator");
    auto& granulator = rig.as<Mvn::MvnGranulator>();
    const auto curve = granulator.getWaveformProvider(0, 100, 1);
    EXPECT_EQ(curve->getValueRange(), Fendrel::ValueRange::Positive);
    for (const auto& [point, level] : {std::pair{0, 0.0f}, {1, 0.0776f}, {26, 1.0f}, {74, 1.0f}, {99, 0.0776f}})
        EXPECT_NEAR(curve->getSample(point), level, 1e-4f);
    rig.set("Sustain", 0.0f);
    EXPECT_TRUE(curve->setToken(granulator.getChangeCounter()));
    // Without sustain the rise lasts until the middle, so point 25 is halfway up it: 1 - (1 -
    // 0.5)^2 = 0.75.
    EXPECT_NEAR(curve->getSample(25), 0.75f, 1e-4f);
}

TEST(GranularShifter, RaisesByAnOctaveAndFadesItsTaps) {
    for (const float fourTaps : {0.0f, 1.0f}) {
        auto rig = makeEffect("@GranularShifter", {.parameters = {{"4 Taps", fourTaps}}});
        const Signal raised = rig.process(sine(66150, 440.0, kRate)).left;
        EXPECT_NEAR(toneFrequency(lastFrames(raised, 44100), kRate), 880.0, 10.0);

        // Each tap gives 2 but for its fades, which take 0.2595 of its lap.
        const Signal steady = rig.process(constant(2 * 22270, 1.0f)).left;
        // The first lap flushes the sine out of the ring. A mean over one whole lap does not
        // depend on where the taps stand.
        const SignalView lap = lastFrames(steady, 22270);
        EXPECT_NEAR(std::accumulate(lap.begin(), lap.end(), 0.0) / 22270.0, 2.0 * (1.0 - 0.2595), 1e-3);
        EXPECT_NEAR(*std::ranges::min_element(lap), fourTaps > 0.0f ? 1.463f : 1.0f, 0.02f);
    }
}

TEST(GranularShifter, KeepsItsRingThroughSamplesLoudButSafeToSum) {
    // What the taps and the dry mix make of the loud frame is no concern here, only that the rest of the ring stays.
    constexpr float kLoud = 1e30f;
    constexpr float kHeardAsLoud = 1e20f;
    for (const float fourTaps : {0.0f, 1.0f}) {
        const ModuleSetup setup{.parameters = {{"4 Taps", fourTaps}, {"Delay Size", 0.0f}}};
        auto plain = makeEffect("@GranularShifter", setup);
        auto loud = makeEffect("@GranularShifter", setup);
        Signal input = constant(2000, 1.0f);
        plain.process(input);
        loud.process(input);
        constexpr std::size_t kLoudFrame = 100;
        input[kLoudFrame] = kLoud;
        const Signal withLoudFrame = loud.process(input).left;
        input[kLoudFrame] = 1.0f;
        const Signal withoutIt = plain.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            // Skips the frames in which a tap or the dry signal carries the loud sample. The
            // others must match exactly: 1e30 + 1 rounds to 1e30, so a sum that kept the loud
            // sample would lose its neighbours.
            if (frame != kLoudFrame && std::abs(withLoudFrame[frame]) < kHeardAsLoud) {
                EXPECT_EQ(withLoudFrame[frame], withoutIt[frame]) << frame;
            }
        }
        const Signal next = loud.process(constant(2000, 1.0f)).left;
        EXPECT_EQ(largestDifference(next, plain.process(constant(2000, 1.0f)).left), 0.0f);
    }
}

TEST(Slowdown, KeepsItsSpeedDeepInTheRing) {
    auto rig = makeEffect("@Slowdown", {.settings = R"({"minPlaybackpeed": 0.6})", .parameters = {{"Speed", 0.0f}}});
    EXPECT_EQ(rig.text("Speed", 0.0f), "x0.60");
    const Signal lead = noise(800000);
    EXPECT_EQ(rig.process(lead).left, lead);
    rig.set("Engaged", 1.0f);
    const Signal out = rig.process(ramp(1001)).left;
    EXPECT_EQ(out.front(), 0.0f);
    // 1000 steps of 0.6 reach ramp position 600. Near 800000 floats are 0.0625 apart, so a
    // position accumulated in float would step by 0.625 and end near 625.
    EXPECT_NEAR(out.back(), 600.0f, 0.01f);
}

TEST(Slowdown, FindsSilenceOutsideTheRecording) {
    for (const char* settings : {R"({"minPlaybackpeed": 3})", R"({"minPlaybackpeed": -1})"}) {
        auto rig = makeEffect("@Slowdown", {.settings = settings, .parameters = {{"Speed", 0.0f}}});
        rig.process(constant(5000, 1.0f));
        rig->resetVoices();
        rig.set("Engaged", 1.0f);
        // Only the first frame is heard, read where it was just written. Then speed 3 runs ahead
        // of the recording and -1 runs back before its start, where the 5000 ones from before the
        // reset must not sound.
        EXPECT_EQ(rig.process(constant(500, 1.0f)).left, impulse(500)) << settings;
    }
}

} // namespace
