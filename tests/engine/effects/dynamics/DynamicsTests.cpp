/*
 * Checks the compressors and the limiter against their gain laws. A settled level gives the static
 * law in decibels, timed steps give attack and release, and exact float comparisons pin the order
 * of the arithmetic, which differs from equal forms in the last bits. The sidechain test joins two
 * modules: a compressor works out a gain from its input, and a second module that names it by uid
 * applies the gain to another signal.
 */
#include "dsp/dynamics/GainComputer.h"
#include "dsp/dynamics/PeakDetector.h"
#include "engine/base/json/Parser.h"
#include "engine/effects/EngineEffects.h"
#include "engine/effects/dynamics/CompressorBase.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using Mvn::CompressorBase;
using Mvn::registerEngineEffects;

constexpr std::size_t kLong = 96000;
const std::vector<ParameterValue> kFourToOne = {{"Ratio", 1.0f}, {"Autogain", 0.0f}};

float levelOf(double levelDb) {
    return static_cast<float>(std::pow(10.0, levelDb / 20.0));
}

/// For a constant on the left only.
double settledGainDb(ModuleRig& rig, double inputDb) {
    // The detector adds the power of both channels, so with the right one silent it reads the left
    // one's own level; the same constant on both would read 3 dB higher. The length of kLong lets
    // attack and release settle.
    return decibels(rig.process(constant(kLong, levelOf(inputDb)), Signal(kLong)).left.back()) - inputDb;
}

TEST(Compressor, SettlesOnItsLaw) {
    const struct {
        const char* settings;
        std::vector<ParameterValue> changes;
        double inputDb, gainDb;
    } cases[] = {
        {"", {}, -6, -9},
        {"", {}, -20, 0},
        {"{}", {{"Ratio", 0.0f}}, -6, -9},
        {"{}", {}, -6, 0},
        {R"({"legacyRatio": false, "minRange": -4})", {}, -6, -4},
        {"", {{"Knee Width", 0.2f}}, -18, -0.5625},
        {"", {{"Knee Width", 0.2f}}, -15, -2.25},
        {"", {{"Upwards", 1.0f}, {"Range", 1.0f}}, -78, 45},
        {"", {{"Upwards", 1.0f}, {"Knee Width", 0.2f}}, -18, 0.5625},
        {"", {{"Upwards", 1.0f}}, -6, 0},
        {"", {{"Ratio", 0.5f}, {"Autogain", 1.0f}}, -30, 4.5},
        {R"({"legacyRatio": false, "gainScale": 3})", {{"Autogain", 0.5f}}, -30, 6},
        {"", {{"Dry/Wet", 0.0f}}, -6, 0},
    };
    // The threshold is -18 dB. At 4:1 an input of -6 dB lies 12 dB above it and loses three
    // quarters of that, 9 dB. With a knee of 6 dB an input of -18 dB is 3 dB past the lower edge,
    // and -0.75 / 2 / 6 x 9 gives -0.5625 dB. Upwards, -78 dB lies 60 dB below and gains 45 dB.
    // With settings of {} Ratio runs the other way: 0.0 gives the 9 dB and 1.0 nothing.
    for (const auto& each : cases) {
        ModuleRig rig(registerEngineEffects, "@Compressor", {.settings = each.settings, .parameters = kFourToOne},
                      {.inPlace = false});
        for (const ParameterValue& change : each.changes)
            rig.set(change.id, change.value);
        EXPECT_NEAR(settledGainDb(rig, each.inputDb), each.gainDb, 0.03) << "case " << &each - cases;
    }
}

TEST(Compressor, AttacksAndReleasesInItsTimesAndPublishesItsReadings) {
    ModuleRig rig(registerEngineEffects, "@Compressor",
                  {.settings = R"({"legacyRatio": false, "minRange": -18, "maxRange": 0, "minWindow": 0})",
                   .parameters = kFourToOne});
    rig.set("Window", 0.0f);
    rig.set("Attack", 1.0f);
    settledGainDb(rig, -18);
    const auto gainDbAfter = [&](std::size_t frames, double inputDb) {
        return decibels(rig.process(constant(frames, levelOf(inputDb)), Signal(frames)).left.back()) - inputDb;
    };
    // The attack is 150 ms, 7200 frames at 48 kHz. After this one time constant the gain has gone
    // 1 - 1/e of the way to -9 dB, to about -5.7 dB.
    EXPECT_NEAR(gainDbAfter(150 * 48, -6), -9.0 * (1.0 - std::exp(-1.0)), 0.03);
    settledGainDb(rig, -6);
    EXPECT_NEAR(rig.as<CompressorBase>().getQmodValue(CompressorBase::kRmsOutput), 0.5012f, 1e-3f);
    // 9 dB of reduction is half of the range from -18 to 0 dB.
    EXPECT_NEAR(rig.as<CompressorBase>().getQmodValue(CompressorBase::kGainReductionOutput), 0.5f, 2e-3f);
    EXPECT_NEAR(gainDbAfter(155 * 48, -18), -9.0 * std::exp(-1.0), 0.03);

    // One NaN must not stay in the detector or in the smoothed gain, or the samples after it would
    // be NaN as well.
    rig.process(constant(1, std::nanf("")));
    EXPECT_NEAR(settledGainDb(rig, -6), -9.0, 0.03);
}

TEST(Compressor, AddsItsFloorToThePowerOfBothChannelsExactly) {
    // Near the floor the sum of 2 x 9e-30 and 1e-25 rounds differently in single and in double precision.
    constexpr float kLevel = 3e-15f;
    constexpr float kPower = kLevel * kLevel + kLevel * kLevel;
    const float exact = static_cast<float>(static_cast<double>(kPower) + 1e-25);
    // Guards the test itself: if both precisions gave the same float here, the comparison at the
    // end could not tell them apart.
    ASSERT_NE(exact, kPower + 1e-25f);
    // 0.92 ms, 44 frames.
    const float e = -1.0f / 44.0f;
    // The series of the exponential up to the fourth power, 1 + e + e^2/2 + e^3/6 + e^4/24.
    // std::exp may differ in the last bits, and the exact comparison below would then fail.
    const float pole = e * (((e + 4.0f) * e + 12.0f) * (e / 24.0f) + 1.0f) + 1.0f;
    float mean = 1e-25f;
    for (int frame = 0; frame < 2048; ++frame)
        mean = (mean - exact) * pole + exact;

    for (const char* typeId : {"@Compressor", "@SidechainCompressor"}) {
        ModuleRig rig(registerEngineEffects, typeId, {.settings = R"({"minWindow": 0.92})", .parameters = kFourToOne});
        rig.set("Window", 0.0f);
        rig.process(constant(2048, kLevel), constant(2048, kLevel));
        EXPECT_EQ(rig.as<CompressorBase>().getQmodValue(CompressorBase::kRmsOutput), std::sqrt(mean)) << typeId;
    }
}

TEST(Compressor, ReadsBackTheValuesThatItShows) {
    for (const char* typeId : {"@Compressor", "@SidechainCompressor"}) {
        for (const char* settings : {"", "{}"}) {
            for (const float upwards : {0.0f, 1.0f}) {
                // std::stof reads the leading number and stops at a unit such as dB, so the
                // displayed text can go back through normalizeValue as it is.
                const ModuleRig rig(registerEngineEffects, typeId,
                                    {.settings = settings, .parameters = {{"Upwards", upwards}}});
                for (int index = CompressorBase::kAttack; index <= CompressorBase::kKneeWidth; ++index) {
                    if (index != CompressorBase::kUpwards) {
                        EXPECT_NEAR(rig->normalizeValue(index, std::stof(rig.text(index, 0.3f))), 0.3f, 0.01f) << index;
                    }
                }
            }
        }
    }
    const ModuleRig plain(registerEngineEffects, "@Compressor", {.parameters = {{"Upwards", 1.0f}}});
    EXPECT_EQ(plain.text("Ratio", 1.0f), "4.00:1");
    EXPECT_EQ(plain.text("Autogain", 0.0f), "OFF");
    EXPECT_EQ(plain.text("Knee Width", 0.2f), "6.0");
    // The same positions read differently on this type: the ratio shows as 0.25:1 where the plain
    // compressor shows 4.00:1, and the knee carries its unit.
    const ModuleRig key(registerEngineEffects, "@SidechainCompressor", {.parameters = {{"Upwards", 1.0f}}});
    EXPECT_EQ(key.text("Ratio", 1.0f), "0.25:1");
    EXPECT_EQ(key.text("Knee Width", 0.001f), "0.0 dB");
}

TEST(Compressor, TakesWideSettingsAsTheyAre) {
    const ModuleRig wide(registerEngineEffects, "@Compressor",
                         {.settings = R"({"minThreshold": -300, "maxKneeDb": 300})"});
    EXPECT_EQ(wide.text("Threshold", 1.0f), "-300.0 dB");
    EXPECT_EQ(wide.text("Knee Width", 1.0f), "300.0");

    // A negative ratio turns the law over: 12 dB above the threshold, a slope of -0.5 takes 18 dB off.
    ModuleRig negative(registerEngineEffects, "@Compressor",
                       {.settings = R"({"minRatio": -2})", .parameters = kFourToOne});
    EXPECT_NEAR(settledGainDb(negative, -6.0), -18.0, 0.05);
    // So does one too small to have an inverse: it is held at the smallest one that has, on its own side of 0.
    ModuleRig tiny(registerEngineEffects, "@Compressor",
                   {.settings = R"({"minRatio": -1.0e-39})", .parameters = kFourToOne});
    EXPECT_NEAR(settledGainDb(tiny, -6.0), -100.0, 0.05); // The deepest reduction of the range.
    // A ratio of 0 has no inverse; it is held at the smallest one that has.
    ModuleRig none(registerEngineEffects, "@Compressor", {.settings = R"({"minRatio": 0})", .parameters = kFourToOne});
    EXPECT_TRUE(std::isfinite(settledGainDb(none, -6.0)));

    // Upwards, 320 dB below a threshold of +300 dB at 4:1: 240 dB of boost.
    ModuleRig boost(registerEngineEffects, "@Compressor",
                    {.settings = R"({"minThreshold": 300})",
                     .parameters = {{"Threshold", 1.0f}, {"Ratio", 0.0f}, {"Autogain", 0.0f}, {"Upwards", 1.0f}}});
    EXPECT_NEAR(settledGainDb(boost, -20.0), 240.0, 0.05);

    // Written back as they were read.
    const ModuleRig quiet(registerEngineEffects, "@Compressor", {.settings = R"({"gainScale": -300})"});
    EXPECT_EQ(quiet.state().get("pluginSettings").getFloat("gainScale"), -300.0f);
}

TEST(Compressor, StaysFiniteAtTheLargestSettings) {
    // Settings are read from outside; the largest finite floats must not make the output non-finite.
    const char* settings[] = {
        R"({"minThreshold": -3.0e38, "gainScale": 3.0e38})",
        R"({"minThreshold": 3.0e38, "maxKneeDb": 3.0e38, "minRange": -3.0e38})",
        R"({"minThreshold": -3.0e38, "minMakeupGain": 3.0e38, "maxMakeupGain": 3.0e38})",
        R"({"minRatio": 3.0e38, "maxRatio": -3.0e38, "gainScale": -3.0e38})",
    };
    // Sums and products of such values pass the largest float of about 3.4e38 and become infinite,
    // and infinity less infinity is NaN; the loops look for either at three amounts of autogain
    // and in both directions.
    for (const char* each : settings) {
        for (const float autogain : {0.0f, 0.5f, 1.0f}) {
            for (const float upwards : {0.0f, 1.0f}) {
                ModuleRig rig(registerEngineEffects, "@Compressor",
                              {.settings = each,
                               .parameters = {{"Threshold", 1.0f},
                                              {"Ratio", 0.0f},
                                              {"Autogain", autogain},
                                              {"Upwards", upwards},
                                              {"Knee Width", 1.0f}}});
                const auto out = rig.process(noise(4096, 0.7f), Signal(4096));
                for (const float sample : out.left)
                    ASSERT_TRUE(std::isfinite(sample)) << each << " autogain " << autogain << " upwards " << upwards;
            }
        }
    }
}

TEST(Compressor, TakesItsLawAndItsMakeupInTheirWrittenOrder) {
    // The law as the level that the slope gives less the level, and the knee as a parabola from its lower edge;
    // both orders differ from a factored form in the last bits.
    const auto law = [](float env, float t, float k, float slope, float range, bool upwards) {
        const float lo = t - k / 2.0f, hi = t + k / 2.0f;
        // Without a knee both edges equal the threshold, and the parabola is reached only by a
        // level that equals it too, where edge is 0; the 1 just avoids a division by 0.
        const float inverseKnee = k > 0.0f ? 1.0f / k : 1.0f;
        if (upwards ? env > hi : env < lo)
            return 0.0f;
        // Downwards at -10 dB, with a slope of 0.25 and no knee, this is 10.3 x 0.25 - 20.3 + 10 =
        // -7.725 dB. The range is a lower bound on the gain and does not limit a boost.
        if (upwards ? env < lo : env > hi)
            return std::max(range, (env - t) * slope + t - env);
        // Measured from the edge where the law starts to act, so the curve leaves 0 smoothly and
        // meets the straight part at the other edge: for a knee of 6 and a slope of 0.25 both give
        // -2.25 dB there.
        const float edge = env - (upwards ? hi : lo);
        const float bent = (slope - 1.0f) * 0.5f * inverseKnee * (edge * edge);
        return std::max(range, upwards ? -bent : bent);
    };
    for (const bool upwards : {false, true}) {
        for (const float knee : {0.0f, 6.0f, 12.5f}) {
            for (const float slope : {0.25f, 0.6f, 1.7f}) {
                Fendrel::Dsp::GainComputer computer;
                computer.thresholdDb = -20.3f;
                computer.rangeDb = -60.0f;
                computer.upwards = upwards;
                computer.setKnee(knee);
                for (float env = -80.0f; env < 10.0f; env += 0.37f)
                    ASSERT_EQ(computer.gainDb(env, slope), law(env, -20.3f, knee, slope, -60.0f, upwards))
                        << env << " knee " << knee << " slope " << slope << " upwards " << upwards;
            }
        }
    }

    // Above an upward threshold the law leaves a full-scale input alone, so the output is the makeup gain itself.
    // These settings give a makeup in decibels whose two forms differ in the last bit.
    for (const auto& [threshold, ratio] :
         {std::pair{0.01f, 0.77f}, {0.02f, 0.47f}, {0.03f, 0.7f}, {0.04f, 0.51f}, {0.05f, 0.3f}}) {
        ModuleRig rig(registerEngineEffects, "@Compressor",
                      {.settings = R"({"legacyRatio": true})",
                       .parameters = {{"Threshold", threshold}, {"Ratio", ratio}, {"Upwards", 1.0f}}});
        const float t = -36.0f * threshold;
        // Ratio runs from a slope of 0.5 to one of 1. A threshold of 0.02 and a ratio of 0.47 give
        // t = -0.72 dB, m = 0.735 and a makeup of about 0.19 dB.
        const float m = 0.5f + 0.5f * ratio;
        // 0.115129255 is ln(10) / 20, which turns decibels into an exponent for exp.
        const float makeup = std::exp((t * m - t + 0.0f) * 1.0f * 0.115129255f);
        EXPECT_EQ(rig.process(constant(64, 1.0f), Signal(64)).left.back(), makeup)
            << "threshold " << threshold << " ratio " << ratio;
    }
}

TEST(Compressor, TakesTheGainOfTheSampleTimesTheMakeupInItsMix) {
    // Far above a threshold of -36 dB the law holds at a range of -10 dB, and the make-up is 18 dB; the output is
    // (gain l makeup - l) wet + l, which differs in the last bit from l times the product of the two gains.
    const float gain = std::exp(-10.0f * 0.115129255f);
    const float makeup = std::exp((-36.0f * 0.5f + 36.0f) * 0.115129255f);
    for (const float wet : {1.0f, 0.37f, 0.8f}) {
        ModuleRig rig(registerEngineEffects, "@Compressor",
                      {.settings = R"({"legacyRatio": true, "maxRange": -10})",
                       .parameters = {{"Threshold", 1.0f}, {"Ratio", 0.0f}, {"Range", 1.0f}, {"Dry/Wet", wet}}});
        // Even the quietest level is deep enough in the law: 0.3 on both channels reads about -7.4
        // dB, 28.6 dB above the threshold, and a slope of 0.5 asks for 14.3 dB off, more than the
        // range of 10 dB allows.
        for (const float level : {0.3f, 0.45f, 0.6f, 0.77f, 0.9f}) {
            const float out = rig.process(constant(64, level), constant(64, level)).left.back();
            EXPECT_EQ(out, (gain * level * makeup - level) * wet + level) << "wet " << wet << " level " << level;
        }
    }
}

TEST(Compressor, DrawsItsLaw) {
    ModuleRig rig(registerEngineEffects, "@Compressor", {.parameters = kFourToOne});
    auto& compressor = rig.as<CompressorBase>();
    const auto curve = compressor.getWaveformProvider(0, 91, 1); // One point for each decibel from -90.
    // The height is the output level plus 90, divided by the 91 points. Point 84 stands for -6 dB,
    // which the law takes to -15 dB, hence 75 / 91.
    EXPECT_NEAR(curve->getSample(30), 30.0f / 91.0f, 1e-5f);
    EXPECT_NEAR(curve->getSample(84), 75.0f / 91.0f, 1e-5f);
    EXPECT_EQ(curve->getSample(91), 0.0f);

    rig.set("Attack", 1.0f);
    // setToken reports whether the curve has to be drawn again: Attack does not shape the law,
    // while Upwards does.
    EXPECT_FALSE(curve->setToken(compressor.getChangeCounter()));
    rig.set("Upwards", 1.0f);
    EXPECT_TRUE(curve->setToken(compressor.getChangeCounter()));
    // Point 32 is -58 dB, 40 dB below the threshold; upwards at 4:1 that gains 30 dB and ends at
    // -28 dB, or 62 / 91.
    EXPECT_NEAR(curve->getSample(32), 62.0f / 91.0f, 1e-5f);
}

TEST(Sidechain, DucksAnotherSignalWhileItsSourceRuns) {
    ModuleRig rig(registerEngineEffects, "@SidechainCompressor", {.parameters = kFourToOne, .uid = "key"},
                  {.inPlace = false});
    // The sidechain compressor passes its own signal on unreduced; the reduction shows on the
    // module that names its uid.
    EXPECT_NEAR(settledGainDb(rig, -6), 0.0, 1e-5);
    Mvn::MvnPlugin& ducked = rig.add("@SidechainGain", {.state = R"({"sidechainUid": "key"})", .uid = "ducked"});
    const auto gain = [&] {
        float input = 0.25f, left = 0.0f, right = 0.0f;
        float* inputs[] = {&input, &input};
        float* outputs[] = {&left, &right};
        ducked.controlRateTick();
        ducked.processBlock(inputs, outputs, 0, 1);
        return right / input;
    };
    const auto savedUid = [&] {
        mvnjson::value state;
        ducked.getState(state);
        return state.getString("sidechainUid", "none");
    };

    EXPECT_NEAR(gain(), levelOf(-9), 1e-3f);
    EXPECT_EQ(savedUid(), "key");
    ducked.setParameter(Mvn::MvnEffect::kDryWet, 0.5f);
    EXPECT_NEAR(gain(), 0.5f + 0.5f * levelOf(-9), 1e-3f);
    rig.set("Bypass", 0.0f);
    EXPECT_EQ(gain(), 1.0f);
    rig.set("Bypass", 1.0f);
    EXPECT_LT(gain(), 1.0f);

    // A state without a uid is refused, but its source is taken all the same.
    EXPECT_FALSE(ducked.setState(mvnjson::parseOrNull(R"({"sidechainUid": "key"})")));
    // The uid is stored by now, but the source is not found until afterStateRestored runs, and
    // without a source the gain is 1.
    EXPECT_EQ(gain(), 1.0f);
    ducked.afterStateRestored(1);
    EXPECT_LT(gain(), 1.0f);

    // Losing its source also clears the uid that the ducked module saves, so a new compressor
    // under the same uid is not taken up, even after afterStateRestored.
    rig.remove(rig.module());
    rig.add("@SidechainCompressor", {.uid = "key"});
    ducked.afterStateRestored(1);
    EXPECT_EQ(gain(), 1.0f);
    EXPECT_EQ(savedUid(), "");
}

TEST(Limiter, HoldsTheMeanOfBothChannelsAtItsThreshold) {
    ModuleRig rig(registerEngineEffects, "@QRLMT", {.parameters = {{"Threshold", 0.5f}}}, {.inPlace = false});
    EXPECT_EQ(rig.text("Threshold", 0.9375f), "-1.5 dB");
    // 0.2 is about -14 dB, under the threshold of -12 dB, and passes unchanged to the last bit.
    EXPECT_EQ(rig.process(constant(4800, 0.2f)).left.back(), 0.2f);
    EXPECT_NEAR(rig.process(constant(4800, 1.0f)).left.back(), levelOf(-12), 2e-3f);
    // The level falls by exp(-2.2) in the release time.
    EXPECT_NEAR(rig.process(constant(2400, 0.1f)).left.back(), 0.1f * levelOf(-12) * std::exp(1.1f), 1e-3f);
    // 1 and -1 have a mean of 0, so the limiter sees silence and lets full scale through on each
    // side.
    EXPECT_EQ(rig.process(constant(4800, 1.0f), constant(4800, -1.0f)).left.back(), 1.0f);
}

TEST(Limiter, ItsDetectorClimbsInEqualSteps) {
    Quarl::LogPeakDetector<float> detector;
    // The factor 0.04866 below is 1 - exp(-2.2 / 44.1), the share taken per sample by an attack of
    // 1 ms at 44.1 kHz. The first call still returns the floor of -96 dB, and -1.0 counts like
    // 1.0.
    detector.setAttack(0.001f, 44100.0f);
    EXPECT_EQ(detector.process(1.0f), -96.0f);
    EXPECT_NEAR(detector.process(1.0f), decibels(0.2 * 0.04866), 0.01);
    EXPECT_NEAR(detector.process(-1.0f), decibels((0.4 + 0.16) * 0.04866), 0.01);
}

} // namespace
