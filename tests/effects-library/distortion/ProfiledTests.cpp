/*
 * Tests two effects through an EffectRig and one saturation stage on its own, mostly by comparing
 * rendered audio with known numbers or with a reference built here. The effect tests load
 * settings, push impulses, noise, constants or sines through the rig, and read a response, a level
 * or the largest difference between two renders. The stage tests work without the rig: first
 * single points of the curves, then StageFormulas, one object per channel, run beside the stage
 * and matched bit for bit. Rigs, stages and reference filters carry state from call to call, so
 * the order of set and process calls is part of each test.
 */
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/distortion/lofi/profiled/SaturationStage.h"
#include "effects-library/distortion/lofi/profiled/TimbreProfiles.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Nimb::T7M {
namespace {

using namespace Testing;
using Character = SaturationStage::Character;

// Serves both as the sample rate in Hz and as the number of frames in one second.
constexpr std::size_t kSecond = 44100;
// A profile setting is the index in the table over 31, so this selects entry 11.
constexpr float kGramophone2 = 11 / 31.0f;

TEST(ProfiledEQ, HasTheResponseOfItsProfileFromTheFirstFrame) {
    EffectRig rig("@T7ProfiledEQ");
    rig.load({{"EQDepth", 1}, {"EQProfile", kGramophone2}});
    const Signal response = rig.process(impulse(8000)).right;
    // Two high-passes at 200 Hz, 6 dB at 2 kHz, two low-passes at 2.8 kHz, all with a Q of 1, and 2.5 dB.
    EXPECT_NEAR(decibels(responseAt(response, 200, kSecond)), 2.5, 0.2);
    // At a quarter of its corner, a high-pass with a Q of 1 leaves 0.0625 / sqrt(0.9375^2 +
    // 0.25^2) = 0.0644, or -23.8 dB. Two of them give -47.6 dB.
    EXPECT_NEAR(decibels(responseAt(response, 50, kSecond)), -47.6 + 2.5, 0.3);
    // With a Q of 1, each low-pass lifts 2 kHz by about 1.25 dB, since 1 / sqrt(0.49^2 + 0.714^2)
    // = 1.155. The pair adds the first 2.5, and the output gain is the second.
    EXPECT_NEAR(decibels(responseAt(response, 2000, kSecond)), 6.0 + 2.5 + 2.5, 0.2);

    rig.set("EQDepth", 0.0f);
    // Four seconds let the new depth take hold and the old tail die away, so that the second
    // impulse measures the dry path alone.
    rig.processSilence(4 * kSecond);
    EXPECT_NEAR(decibels(responseAt(rig.process(impulse(8000)).left, 50, kSecond)), 0.0, 0.05);
}

// Compares for equality, so the reference must keep the same filters in the same order and the
// same roundings. A formula that is only mathematically equal can fail.
TEST(ProfiledEQ, TakesEachGainAsTenToItsDecibelsOverTwenty) {
    // At full depth "Radio Tube 1" is its table: two high-passes, four peaks whose A is the square root of
    // 10^(dB/20), a low-pass and an output gain of 10^(dB/20). Three of those A and the gain lie an ulp from
    // 10^(dB/40) and 10^(dB x 0.05) in single precision.
    constexpr int kRadioTube1 = 22;
    constexpr float kRate = 44100.0f;
    const TimbreProfile& profile = kTimbreProfiles[kRadioTube1];
    const auto level = [](float decibels) { return std::pow(10.0f, decibels / 20.0f); };
    std::vector<kvBiquad> chain;
    for (const float hz : profile.highpassHz)
        chain.emplace_back().setHighpass(hz, 1.0f, 1.0f, kRate, true);
    for (const TimbreProfile::Band& band : profile.bands)
        chain.emplace_back().setPeak(band.frequencyHz, std::sqrt(level(band.gainDb)), band.q, 1.0f, kRate, true);
    chain.emplace_back().setLowpass(profile.lowpassHz[0], 1.0f, 1.0f, kRate, true);
    // The chain above holds a single low-pass. If the table gained a second one for this profile,
    // the reference would lack a filter, and this stops the test before the samples are compared.
    ASSERT_EQ(profile.lowpassHz[1], TimbreProfile::kNoLowpassHz);

    EffectRig rig("@T7ProfiledEQ");
    rig.load({{"EQDepth", 1.0f}, {"EQProfile", kRadioTube1 / 31.0f}});
    const Signal input = noise(2000, 0.5f);
    const Signal output = rig.process(input).left;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        float y = input[frame];
        // Taken by reference, because each filter must keep its state from frame to frame.
        for (kvBiquad& filter : chain)
            y = filter.process(y);
        // The output gain comes after the last filter. Scaling the input instead would round
        // differently and break the equality.
        ASSERT_EQ(output[frame], level(profile.outputDb) * y) << frame;
    }
}

// Near 0.9 floats lie eight times further apart than near 0.1, so 1 - d rounds to the same value
// for both neighbours, and the morph with it. A depth of 0.1 morphs by 1 - 0.9^2 = 0.19.
TEST(ProfiledEQ, MorphsByOneLessTheSquareOfWhatTheDepthLeaves) {
    // Each depth and the next float above it give the same 1 - (1 - d)^2, where d (2 - d) parts them by an ulp.
    for (const float depth : {0.1f, 0.105f}) {
        const auto render = [](float setting) {
            EffectRig rig("@T7ProfiledEQ");
            rig.load({{"EQDepth", setting}, {"EQProfile", 22 / 31.0f}});
            return rig.process(noise(2000, 0.5f)).left;
        };
        const Signal output = render(depth);
        // Shows that the depth is heard at all; without this, the equality below would also hold
        // for a setting that does nothing.
        EXPECT_GT(largestDifference(output, render(0.5f)), 0.01f) << depth;
        EXPECT_EQ(largestDifference(output, render(std::nextafter(depth, 1.0f))), 0.0f) << depth;
    }
}

// A constant input of 1 makes the fade readable as a level. After the switch the output stands
// near 0.5 at frame 498, and from frame 1000 on it must be back at 1 within a millionth.
TEST(ProfiledEQ, SwitchesProfilesWhileDry) {
    EffectRig rig("@T7ProfiledEQ");
    rig.load({{"EQDepth", 1}, {"EQProfile", 7 / 31.0f}});
    rig.process(constant(4000, 1.0f));
    rig.set("EQProfile", 0.0f);
    const Signal output = rig.process(constant(3000, 1.0f)).left;
    EXPECT_NEAR(output[498], 0.5f, 0.003f);
    EXPECT_LT(largestDifference(lastFrames(output, 2000), constant(2000, 1.0f)), 1e-6f);
}

// The callers read the very first frame, so the gains must have arrived by then: settings and
// softness go in first, then the gains are aimed, then the stage is reset. Settings not named here
// keep their defaults.
SaturationStage stageWith(Character character, float drive, float softness) {
    SaturationStage stage;
    stage.settings = {.character = character, .drive = drive, .isStereo = true, .integratorLeak = 1.0f};
    stage.setSoftness(softness);
    stage.aimGains(1.0f);
    stage.reset();
    return stage;
}

template <Character character>
Stereo shaped(float drive, float softness, float input) {
    // The character goes in twice, as a setting for the gains and as the template argument for the
    // curve, and the two must agree. Each call builds a fresh stage, so no memory carries over
    // between expectations.
    return stageWith(character, drive, softness).process<character>(input, 1.0f);
}

TEST(SaturationStage, FollowsTheCurveOfEachCharacter) {
    EXPECT_NEAR(shaped<Character::biTube>(0, 0, -1.5f).left(), -1.0f, 1e-6f);
    // Full softness gives a width of 1 and a span of 3, so 1/3 becomes 1, which the knee maps to
    // -0.25 + 1 + 0 = 0.75.
    EXPECT_NEAR(shaped<Character::biTube>(0, 1, 1 / 3.0f).left(), 0.75f, 1e-6f);
    // A drive of 0.1 gives a gain of 2.2.
    EXPECT_NEAR(shaped<Character::sine>(0.1f, 0, 3 / 2.2f).left(), -1 / 2.2f, 1e-3f);
    // Without drive the gain is 1 and the shaped share is gain - 1 = 0, so the input passes
    // unchanged.
    EXPECT_NEAR(shaped<Character::sine>(0, 0, 0.4f).left(), 0.4f, 1e-6f);
    // The curve is 4a^2 on the magnitude: 4 x 0.0625 = 0.25. The sign is dropped, so a negative
    // input comes out positive.
    EXPECT_NEAR(shaped<Character::vinyl>(1, 0, -0.25f).left(), 0.25f, 1e-6f);
    // Full drive lowers the ceiling to 200 - 198 = 2, so the running sum of 1 is looked up at half
    // scale and gives 0.69196. The ceiling of 2 and a boost of 2 make the factor 4.
    EXPECT_NEAR(shaped<Character::integrate>(1, 0, 1.0f).left(), 4 * 0.69196f, 1e-3f);
    // The jump of 1 is beyond the slope limit, so the limit itself comes out: 1 - 0.75 x 0.999 =
    // 0.25075.
    EXPECT_NEAR(shaped<Character::differentiate>(0.5f, 0, 1.0f).left(), 0.25075f, 1e-5f);
    // Here e is 4, so an input of 1 reaches 2.5, is held at 1 and gives 2 / 4 - 1 = -0.5. The next
    // line reaches -1.5, which is not held, and gives -3 / 4 - 1 = -1.75.
    EXPECT_NEAR(shaped<Character::uniTube>(1, 0, 1.0f).left(), -0.5f, 1e-6f);
    EXPECT_NEAR(shaped<Character::uniTube>(1, 0, -1.0f).left(), -1.75f, 1e-6f);
    // The left wraps at 2, so 2.1 leaves 0.1 - 1 = -0.9. The right wraps at 1.95 and leaves 0.15 -
    // 1 = -0.85.
    EXPECT_NEAR(shaped<Character::wrapped>(0, 0, 1.1f).left(), -0.9f, 1e-6f);
    EXPECT_NEAR(shaped<Character::wrapped>(0, 0, 1.1f).right(), -0.85f, 1e-6f);
    // This is not the curve fed with its own result, which would stay at 1.0.
    EXPECT_NEAR(stageWith(Character::biTube, 0, 0).processTwice<Character::biTube>(1.2f, 1.0f).left(), 0.8f, 1e-6f);
}

/// Each character written out sample by sample, in the order of its terms, for one channel.
struct StageFormulas {
    // Reads the table of 10000 points at a phase in cycles, with linear interpolation: 0.625 reads
    // point 6250 and 1.25 wraps to 2500. The phase must not be negative, as the index would be
    // too; the callers here start from 0.5.
    static float lookup(float cycles) {
        const float scaled = 10000.0f * cycles;
        const auto whole = static_cast<int>(scaled);
        const float fraction = scaled - static_cast<float>(whole);
        return (1.0f - fraction) * kSkewedSine.point(whole % 10000) + fraction * kSkewedSine.point((whole + 1) % 10000);
    }
    static float signOf(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

    // Works out everything that stays fixed for a run. The right channel differs in two characters
    // only: sine takes the gain of a drive 5% higher, and wrapped a shorter range.
    StageFormulas(Character character, SaturationStage::Settings settings, float soft, float compensation, bool right)
        : character(character), settings(settings), soft(soft) {
        const float drive = settings.drive;
        const float rightDrive = 1.05f * drive;
        gain = 1.0f + 1200.0f * (drive * drive * drive);
        rightGain = 1.0f + 1200.0f * (rightDrive * rightDrive * rightDrive);
        if (character == Character::wrapped)
            gain = rightGain = 1.0f + 50.0f * drive;
        if (right && settings.isStereo && character == Character::sine)
            gain = rightGain;
        // Above the threshold the plain inverse of the gain stands; below it, the root pulls it up
        // towards the threshold. With a compensation of 0.02 the root is 95.1, so a drive of 0.3
        // turns 1 / 33.4 = 0.030 into 0.293. A compensation of 1 makes the root 1 and changes
        // nothing.
        const float rest = 1.0f - compensation;
        const float root = rest * rest * rest * 100.0f + 1.0f;
        float g =
            1.0f / (character == Character::wrapped ? 1.0f + 50.0f * drive : 1.0f + 1200.0f * (drive * drive * drive));
        const float threshold = settings.compensationThreshold;
        if (threshold > g)
            g = threshold * std::pow(g / threshold, 1.0f / root);
        outputGain = g * settings.outputVolume;
        wrapRange = right && settings.isStereo ? 1.95f : 2.0f;
        // Below a softness of 0.01 there is no knee, which also keeps the divisions by the width
        // away from zero.
        hard = soft < 0.01f;
        width = hard ? 0.0f : soft * soft;
        if (!hard) {
            // A parabola that leaves the straight line at 1 - width with a slope of 1 and arrives
            // at 1 + width level, with a value of 1, so the curve has no corner.
            k1 = -0.25f / width;
            k2 = 0.5f * (1.0f / width + 1.0f);
            k3 = 0.25f * (2.0f - width - 1.0f / width);
        }
        span = 2.0f * width + 1.0f;
    }

    // Call it once per frame and in order, since integrate and differentiate advance their state
    // here. The wet share grows with the depth and is full from 0.2: a depth of 0.13 mixes in
    // 0.65.
    float operator()(float x, float depth) {
        const float mixD = depth > 0.2f ? 1.0f : 5.0f * depth;
        const float drive = settings.drive;
        const float volume = settings.outputVolume;
        switch (character) {
        case Character::biTube: {
            const float a = std::abs(x * gain) * span;
            float y = a;
            if (a > width + 1.0f)
                y = 1.0f;
            else if (a > 1.0f - width && !hard)
                y = k1 * (a * a) + k2 * a + k3;
            return (1.0f - mixD) * x + mixD * outputGain * (signOf(x) * y);
        }
        case Character::sine: {
            // Fades the shaped signal in while the gain goes from 1 to 2; a drive of 0.07 gives a
            // gain of 1.41 and so a share of 0.41. The depth plays no part in this character.
            const float f = gain > 2.0f ? 1.0f : gain - 1.0f;
            return signOf(x) * outputGain * lookup(0.25f * std::abs(gain * x) + 0.5f) * f + (1.0f - f) * x;
        }
        case Character::vinyl: {
            const float a = std::abs(x);
            // Softness blends from 4a^2 at 0 to the plain magnitude at 1. The clamp matters for
            // magnitudes above a half when the curve is at its steepest.
            const float c = std::clamp((1.0f - soft * soft) * (4.0f * (a * a) - a) + a, -1.0f, 1.0f);
            return c * drive * depth * volume + (1.0f - drive * depth) * x;
        }
        case Character::integrate: {
            integrator = (integrator + x) * settings.integratorLeak;
            const float e = drive * depth;
            const float rest = (1.0f - e) * (1.0f - e);
            const float g = 200.0f - (1.0f - rest * rest) * 198.0f;
            const float a = std::abs(integrator) / g;
            const float u = 0.25f * a + 0.5f;
            const float h = a > 1.0f ? 1.0f : (1.0f - soft) * lookup(u) + soft * lookup(0.25f * lookup(u) + 0.5f);
            const float flux = h * g * signOf(integrator);
            const float boost = 1.0f + (e > 0.5f ? 2.0f * (e - 0.5f) : 0.0f);
            // Takes the difference between this flux and the last, which undoes the summing, so
            // the last one may be replaced only after this line.
            const float result = (1.0f - mixD) * x + mixD * boost * (flux - previous) * volume;
            previous = flux;
            return result;
        }
        case Character::differentiate: {
            const float coefficient = settings.differentiatorCoefficient;
            // Splits off the lows with a one-pole filter, so that only the highs meet the slope
            // limit; the lows are added back in the result.
            inputLows += (x - inputLows) * coefficient;
            const float highs = x - inputLows;
            const float slope = highs - previous;
            previous = highs;
            const float rest = 1.0f - depth * drive;
            // Falls from 1 to 0.001 as drive times depth goes from 0 to 1, so the division below
            // never meets zero in that range.
            const float g = 1.0f - (1.0f - rest * rest) * 0.999f;
            const float a = std::abs(slope) / g;
            const float l = a > 1.0f ? 1.0f : (1.0f - soft) * lookup(0.25f * a + 0.5f) + soft * a;
            // Sums the limited slopes back into a signal. The integrator still holds the leaked
            // sum of the frame before and is updated only after this.
            const float m = l * signOf(slope) * g + integrator;
            outputLows += (m - outputLows) * coefficient;
            integrator = m * settings.integratorLeak;
            return (m - outputLows + inputLows) * volume;
        }
        case Character::uniTube: {
            const float e = 3.9f * ((drive * depth) * (drive * depth)) + 0.1f;
            float f = 0.5f * e * x + 0.5f;
            // Only values from 0 to 1 take the sine; larger ones are held at 1 and negative ones
            // pass straight through, which makes the curve one-sided.
            f = f > 1.0f ? 1.0f : f >= 0.0f ? lookup(0.25f * f + 0.5f) : f;
            return (1.0f - mixD) * x + mixD * (2.0f * volume * f / e - 1.0f);
        }
        case Character::wrapped: {
            const float a = std::abs(x * gain);
            // The shorter range applies only above 1. Otherwise 0.97 on the right would wrap
            // already, as 1.97 exceeds 1.95.
            const float range = a > 1.0f ? wrapRange : 2.0f;
            return (1.0f - mixD) * x + mixD * ((std::fmod(a + 1.0f, range) - 1.0f) * signOf(x) * outputGain);
        }
        case Character::diodes:
            break;
        }
        return x;
    }

    Character character;
    SaturationStage::Settings settings;
    float soft;
    float gain = 1.0f, rightGain = 1.0f, outputGain = 1.0f, wrapRange = 2.0f;
    bool hard = true;
    float width = 0.0f, k1 = 0.0f, k2 = 0.0f, k3 = 0.0f, span = 1.0f;
    // State of one channel. For integrate, previous is the last flux; for differentiate, it is the
    // last value of the highs.
    float integrator = 0.0f, previous = 0.0f, inputLows = 0.0f, outputLows = 0.0f;
};

template <Character character>
void expectFormulasOf(float drive, float soft, float depth) {
    const SaturationStage::Settings settings{.character = character,
                                             .drive = drive,
                                             .outputVolume = 0.7f,
                                             .compensationThreshold = 0.3f,
                                             .isStereo = true,
                                             .integratorLeak = 0.999f,
                                             .differentiatorCoefficient = 0.05f};
    // Where the root of the compensation is large enough for its cube to be rounded.
    constexpr float kCompensation = 0.02f;
    SaturationStage stage;
    stage.settings = settings;
    stage.setCompensation(kCompensation);
    stage.setSoftness(soft);
    stage.aimGains(1.0f);
    stage.reset();
    // One object per channel, made outside the loop, because each holds the memory of its own
    // channel.
    StageFormulas left(character, settings, soft, kCompensation, false);
    StageFormulas right(character, settings, soft, kCompensation, true);
    const Signal input = noise(2000, 1.5f, 5);
    // Takes the noise in pairs, left then right, so 2000 samples make 1000 frames and the channels
    // get different input.
    for (std::size_t frame = 0; frame + 1 < input.size(); frame += 2) {
        const Stereo output = stage.process<character>({input[frame], input[frame + 1]}, depth);
        // A failure here leaves only this helper; the calling test goes on with the next
        // character.
        ASSERT_EQ(output.left(), left(input[frame], depth)) << frame;
        ASSERT_EQ(output.right(), right(input[frame + 1], depth)) << frame;
    }
}

TEST(SaturationStage, TakesEachTermOfItsCharacterInTurn) {
    // The values reach both sides of the branches. For most characters 0.07 keeps the gain below 2
    // and its inverse, 0.71, above the threshold of 0.3, while the larger drives do neither. A
    // softness of 0 is the hard curve, and a depth of 0.13 mixes in some of the dry signal.
    for (const float drive : {0.07f, 0.3f, 0.85f}) {
        for (const float soft : {0.0f, 0.35f, 1.0f}) {
            for (const float depth : {0.13f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << drive << " " << soft << " " << depth);
                expectFormulasOf<Character::biTube>(drive, soft, depth);
                expectFormulasOf<Character::sine>(drive, soft, depth);
                expectFormulasOf<Character::vinyl>(drive, soft, depth);
                expectFormulasOf<Character::integrate>(drive, soft, depth);
                expectFormulasOf<Character::differentiate>(drive, soft, depth);
                expectFormulasOf<Character::uniTube>(drive, soft, depth);
                expectFormulasOf<Character::wrapped>(drive, soft, depth);
            }
        }
    }
}

TEST(ProfiledDistortion, AddsHarmonicsWithEveryModelAtASaneLevel) {
    const char* const characters[] = {"BiTube",        "BiTube", "Uni-Tube+", "Integrate", "Vinyl",
                                      "Differentiate", "Diodes", "Sine",      "Wrapped"};
    // Nine models share the range from 0 to 1 in steps of an eighth. Choosing one also sets
    // DistTube3Mode, whose text is checked against the list, where the first two models have the
    // same character.
    for (int model = 0; model < 9; ++model) {
        EffectRig rig("@T7ProfiledDistortion");
        rig.load({{"DistMasterDrive", 1}, {"DistModel", static_cast<float>(model) / 8}});
        SCOPED_TRACE(rig.text("DistModel"));
        EXPECT_EQ(rig.type("DistTube3Mode").getValueText(rig.get("DistTube3Mode")), characters[model]);
        const Signal output = rig.process(sine(2 * kSecond, 220, kSecond, 0.7f)).left;
        const SignalView settled = lastFrames(output, kSecond / 2);
        // Adds the second and third harmonics of 220 Hz, so that a curve making mainly even or
        // mainly odd ones can pass.
        EXPECT_GT(amplitudeAt(settled, 440, kSecond) + amplitudeAt(settled, 660, kSecond), 0.003);
        EXPECT_LT(peak(output), 4.0f);
    }
}

TEST(ProfiledDistortion, OnlyLowPassesTheBandWhileItsHighPassIsAtTheBottom) {
    // With no gain after the stages the output is the input less the band, which here has not been high-passed.
    EffectRig rig("@T7ProfiledDistortion");
    rig.load({{"DistMasterDrive", 1}});
    rig.set("DistOutGain", 0.0f);
    rig.set("DistAddLPGain", 0.0f);
    const Signal input = noise(kSecond / 4, 0.7f, 9);
    const Signal output = rig.process(input).left;
    kvBiquad lowpass;
    lowpass.setLowpass(rig.type("DistSplitLP").toPlain(1.0f), 0.5f, 1.0f, static_cast<float>(kSecond), true);
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        // Runs from the first frame although the comparison starts at frame 4410, since its state
        // depends on all the input before.
        const float band = lowpass.process(input[frame]);
        // Once the depth has passed a tenth and the first fade is over.
        if (frame >= kSecond / 10) {
            ASSERT_EQ(output[frame], input[frame] - band) << frame;
        }
    }
}

TEST(ProfiledDistortion, TakesItsLowShelfGainAsTenToItsDecibelsOverTwenty) {
    // With no link the shelves take their whole gain. Each setting and the next float above give the same
    // 10^(dB/20), where 10^(dB x 0.05) parts them by an ulp.
    for (const float setting : {0.054f, 0.174f, 0.195f}) {
        const auto render = [](float gain) {
            EffectRig rig("@T7ProfiledDistortion");
            rig.load({{"DistMasterDrive", 1}});
            rig.set("DistLowShelfMasterLink", 0.0f);
            rig.set("DistTube3PreLoShelfGain", gain);
            return rig.process(noise(kSecond / 4, 0.7f, 9)).left;
        };
        const Signal output = render(setting);
        // Guards the equality below: the shelf gain must be audible in this setup.
        EXPECT_GT(largestDifference(output, render(0.5f)), 0.01f) << setting;
        EXPECT_EQ(largestDifference(output, render(std::nextafter(setting, 1.0f))), 0.0f) << setting;
    }
}

TEST(ProfiledDistortion, ChangesItsModelWhileDry) {
    EffectRig rig("@T7ProfiledDistortion");
    rig.load({{"DistMasterDrive", 1}});
    // 8832 frames are 69 blocks of 128, long enough for the fade-out after the change to end
    // within them.
    const Signal input = noise(8832, 0.5f);
    rig.process(input);
    rig.set("DistModel", 1.0f);
    const Signal fadeOut = rig.process(input).left;
    EXPECT_GT(largestDifference(fadeOut, input), 0.1f);
    // The next two blocks must equal the input exactly, and the mode still reads 0 after them: the
    // new character is taken over only while nothing of the effect is heard.
    const SignalView twoBlocks = lastFrames(input, 256);
    EXPECT_EQ(largestDifference(rig.process(twoBlocks).left, twoBlocks), 0.0f);
    EXPECT_EQ(rig.get("DistTube3Mode"), 0.0f);
    EXPECT_GT(largestDifference(rig.process(input).left, input), 0.1f);
    // The new model has now arrived with the character Wrapped, whose setting is 6/7.
    EXPECT_NEAR(rig.get("DistTube3Mode"), 6 / 7.0f, 1e-5f);
}

/// The left output of a rig that takes `change` after `landing` frames of `input`.
template <typename Change>
Signal renderWithChangeAt(EffectRig& rig, SignalView input, std::size_t landing, Change change) {
    // Both parts go through the same rig, so the only break is the change itself. The landing must
    // not exceed the length of the input.
    Signal output = rig.process(input.first(landing)).left;
    change(rig);
    const Signal rest = rig.process(input.subspan(landing)).left;
    output.insert(output.end(), rest.begin(), rest.end());
    return output;
}

// Model 7, whose character is Sine.
constexpr float kSynth = 7 / 8.0f;

TEST(ProfiledDistortion, GlidesItsDriveTowardsTheDepthOfThePreviousFrame) {
    // The drive glides every 32 frames, here on the first frame of each block. The sine character and a depth above
    // 0.1 hear nothing of the depth but the drive, so a change just before a glide sounds as one just after it.
    const Signal input = sine(kSecond, 220, kSecond, 0.5f);
    const auto render = [&](std::size_t landing) {
        EffectRig rig("@T7ProfiledDistortion", {.blockFrames = 32});
        rig.load({{"DistMasterDrive", 0.5f}, {"DistModel", kSynth}});
        return renderWithChangeAt(rig, input, landing, [](EffectRig& changed) { changed.set("DistMasterDrive", 1); });
    };
    constexpr std::size_t kLanding = 32 * 1000;
    // The glide at frame 32000 uses the depth of frame 31999, which neither change has touched, so
    // the two renders must be identical.
    EXPECT_EQ(largestDifference(render(kLanding), render(kLanding + 1)), 0.0f);
}

TEST(ProfiledDistortion, RampsItsDepthInEveryDryBlockOfAModelChange) {
    // A change of model rests for a few blocks within the 60th to the 75th. Wherever the depth changes, it is heard:
    // below 0.1 the sine character sets the wet level by the depth, as far as it has ramped.
    const Signal input = sine(2 * kSecond, 220, kSecond, 0.5f);
    const auto render = [&](std::size_t landingBlock) {
        EffectRig rig("@T7ProfiledDistortion");
        rig.load({{"DistMasterDrive", 0.02f}, {"DistModel", 1}});
        // Half a second at the low depth lets the first model settle before the change of model
        // starts.
        rig.process(lastFrames(input, kSecond / 2));
        rig.set("DistModel", kSynth);
        return renderWithChangeAt(rig, input, 128 * landingBlock,
                                  [](EffectRig& changed) { changed.set("DistMasterDrive", 0.08f); });
    };
    Signal previous = render(60);
    // Compares each landing with the one a block earlier. If the depth stood still during a dry
    // block, two neighbouring landings would sound the same.
    for (std::size_t block = 61; block <= 75; ++block) {
        Signal output = render(block);
        EXPECT_GT(largestDifference(output, previous), 0.0f) << block;
        previous = std::move(output);
    }
}

TEST(ProfiledDistortion, SurvivesAQOrALinkOfZero) {
    // The parameters are addressed by position, so this list depends on their order in the effect.
    for (const int index : {35, 38, 41, 44, 48, 57}) {
        EffectRig rig("@T7ProfiledDistortion");
        rig.setAt(index, 0.0f);
        EXPECT_TRUE(allFinite(rig.process(noise(1000)).left)) << index;
    }
}

TEST(ProfiledDistortion, ShapesWithEveryPositiveQ) {
    const auto outputWithQ = [](int index, float q) {
        EffectRig rig("@T7ProfiledDistortion");
        rig.set("DistMasterDrive", 1.0f);
        rig.setAt(index, q);
        return rig.process(noise(4000, 0.5f)).left;
    };
    for (const int index : {35, 41}) {
        const Signal lower = outputWithQ(index, 0.005f);
        EXPECT_TRUE(allFinite(lower)) << index;
        // A lower limit on Q above 0.005 would bring the two renders together; they must differ,
        // and the lower one must stay finite.
        EXPECT_GT(largestDifference(lower, outputWithQ(index, 0.01f)), 1e-4f) << index;
    }
}

} // namespace
} // namespace Nimb::T7M
