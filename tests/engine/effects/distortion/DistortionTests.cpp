/*
 * Holds the distortion effects to known output levels: a short constant goes through a module rig,
 * and the last sample, by which time the oversampling filters have settled, is compared with a
 * fixed figure. Other tests take the delay of oversampling from the output of a small impulse,
 * rebuild one shaper in float arithmetic to compare it bit for bit, and check that the curves
 * drawn for display follow the parameters.
 */
#include "engine/base/display/SampleProvider.h"
#include "engine/effects/EngineEffects.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using Mvn::registerEngineEffects;

TEST(Distortion, ShapesASteadyInput) {
    const struct {
        const char* typeId;
        const char* settings;
        std::vector<ParameterValue> parameters;
        float input, expected;
    } cases[] = {
        {"@Bitcrush", "", {{"Bits", 0.0f}}, 0.49f, 0.0f},
        {"@Bitcrush", "", {{"Bits", 0.0f}}, -0.75f, -0.5f},
        {"@Bitcrush", "", {}, 0.3f, 0.268130f},
        {"@Bitcrush", R"({"lowresScaling": true})", {}, 0.3f, 0.215633f},
        {"@Bitcrush", R"({"maxGain": 20})", {{"Bits", 0.0f}, {"Gain", 1.0f}}, 0.33f, 0.3f},
        {"@Bitcrush", R"({"maxGain": 20, "oversample": true})", {{"Bits", 0.0f}, {"Gain", 1.0f}}, 0.33f, 3.0f},
        // A switch may be given as a number.
        {"@Bitcrush", R"({"maxGain": 20, "oversample": 1})", {{"Bits", 0.0f}, {"Gain", 1.0f}}, 0.33f, 3.0f},
        {"@Bitcrush", R"({"maxGain": 20, "oversample": 0})", {{"Bits", 0.0f}, {"Gain", 1.0f}}, 0.33f, 0.3f},
        {"@Bitcrush", R"({"lowresScaling": 0.5})", {}, 0.3f, 0.215633f},
        {"@Bitcrush", R"({"maxGain": 60})", {{"Bits", 1.0f}, {"Gain", 1.0f}}, 0.9f, 0.9f},
        {"@Bitcrush", "", {{"Bits", 0.0f}, {"Dry/Wet", 0.5f}}, 0.75f, 0.625f},
        {"@QRDRV", "", {{"Drive", 1.0f}}, -1.0f, -0.404003f},
        {"@QRDRV", R"({"oversample": 3})", {{"Drive", 1.0f}}, 0.01f, 0.04101f},
        {"@QRDRV", "", {{"Drive", 1.0f}, {"Dry/Wet", 0.5f}}, 1.0f, 0.702f},
        {"@QRDRV", R"({"oversample": 1})", {{"Drive", 0.005f}}, 0.9f, 0.9f},
        {"@DriveShaper", "", {}, 0.5f, 0.963964f},
        {"@DriveShaper", "", {{"Drive", 0.0f}}, 0.5f, 0.666667f},
        {"@DriveShaper", "", {{"Bias", 1.0f}}, 1.0f, 0.025237f},
        {"@DriveShaper", "", {{"Bias", 1.0f}}, 0.0f, 0.0f},
        {"@DriveShaper", "", {{"Bias", 0.0f}}, 1.0f, 1.0f},
        {"@DriveShaper", "", {{"Dry/Wet", 0.0f}}, 0.5f, 0.5f},
    };
    // At Bits 0 the step is 0.5, cut towards zero: 0.49 gives 0 and -0.75 gives -0.5. A Gain of 20
    // dB turns 0.33 into 3.3, which is cut to 3.0 and divided by 10 again; with oversample on, the
    // 3.0 comes out as it is. Dry/Wet at 0.5 averages 0.75 and 0.5 to 0.625.
    for (const auto& each : cases) {
        // Sharing the buffers between input and output must not change the result, so a dry sample
        // has to be read before it is overwritten.
        for (const bool inPlace : {true, false}) {
            ModuleRig rig(registerEngineEffects, each.typeId,
                          {.settings = each.settings, .parameters = each.parameters}, {.inPlace = inPlace});
            const StereoSignal out = rig.process(constant(32, each.input));
            EXPECT_NEAR(out.left.back(), each.expected, 2e-5f) << "case " << &each - cases;
            EXPECT_EQ(out.right, out.left);
        }
    }
}

TEST(Bitcrush, TakesGainsWhoseFactorAndInverseAreFinite) {
    // 300 dB is a factor of 1e15. 1000 dB would be 1e50, too large for a float, and is held at
    // 626.1 dB, about 2e31, whose inverse is finite too.
    for (const auto& [maxGain, text] : {std::pair{"300", "300.0 dB"}, {"1000", "626.1 dB"}}) {
        for (const char* oversample : {"false", "true"}) {
            ModuleRig rig(
                registerEngineEffects, "@Bitcrush",
                {.settings = std::string(R"({"maxGain": )") + maxGain + R"(, "oversample": )" + oversample + "}",
                 .parameters = {{"Bits", 1.0f}, {"Gain", 1.0f}}});
            EXPECT_EQ(rig.text("Gain", 1.0f), text);
            for (const float sample : rig.process(constant(16, -1.0f)).left)
                EXPECT_TRUE(std::isfinite(sample)) << maxGain << " " << oversample;
        }
    }
    ModuleRig quiet(registerEngineEffects, "@Bitcrush",
                    {.settings = R"({"maxGain": -1000})", .parameters = {{"Gain", 1.0f}}});
    // -1000 dB is a factor of 1e-50, which is 0 in a float and has no finite inverse; the output
    // has to be silence and not NaN.
    EXPECT_EQ(quiet.process(constant(4, 0.5f)).left.back(), 0.0f);
}

TEST(QuarlDrive, ItsOversamplingDelaysTheWetSignal) {
    // Each step up to 3 adds half of what the step before added: 3, then 1.5, then 0.75 frames. A
    // setting of 5 delays nothing.
    for (const auto& [setting, delayFrames] : {std::pair(0, 0.0), {1, 3.0}, {2, 4.5}, {3, 5.25}, {5, 0.0}}) {
        ModuleRig rig(registerEngineEffects, "@QRDRV",
                      {.settings = R"({"oversample": )" + std::to_string(setting) + "}"});
        double sum = 0.0, moment = 0.0, frame = 0.0;
        // The sum of sample times frame, divided by the sum of samples, is the mean delay. The
        // impulse is as small as 0.001 so that the shaper stays almost straight and does not shift
        // that mean.
        for (const float sample : rig.process(impulse(32, 0.001f)).left) {
            sum += sample;
            moment += sample * frame++;
        }
        EXPECT_NEAR(moment / sum, delayFrames, 0.01);
        EXPECT_EQ(sum < 0.0011, setting == 5);
    }
}

TEST(QuarlDrive, LevelsItsOutputWithTheShaperThatItDraws) {
    // The samples meet q times the float nearest 1/24; the output gain and the curve divide q by 24.
    const auto shaper = [](float u, bool inTheSampleLoop) {
        const float q = u * u;
        const float twentyFourth = inTheSampleLoop ? q * 0.041666668f : q / 24.0f;
        return ((q + 70.0f) * q + 600.0f) * u / (((twentyFourth + 11.0f) * q + 270.0f) * q + 600.0f);
    };
    const float drive = 10.0f;
    // At a drive of 10 this comes to 0.404003, the level that a full-scale input reaches in the
    // table of steady inputs; the gain below scales the shaper to meet it.
    const float fullScale = 0.999996f - 0.2979094f * drive + 0.05881076f * (drive * drive) -
                            0.005281829f * (drive * drive * drive) + 0.0001783854f * (drive * drive * drive * drive);
    const float gain = fullScale / shaper(drive, false);

    ModuleRig rig(registerEngineEffects, "@QRDRV", {.parameters = {{"Drive", 1.0f}}});
    // The mix is (y - x) * 1 + x.
    EXPECT_EQ(rig.process(constant(4, 0.5f)).left.back(), (shaper(drive * 0.5f, true) * gain - 0.5f) + 0.5f);

    constexpr int kPoints = 8;
    const auto curve = rig.as<Fendrel::ISampleDataProviderInterface>().getWaveformProvider(0, kPoints, 1);
    // Eight points in steps of 0.25 run from -1 to 0.75; the upper end of 1 is not among them.
    float input = -1.0f;
    for (int i = 0; i < kPoints; ++i, input += 2.0f / kPoints)
        EXPECT_EQ(curve->getSample(static_cast<std::uint64_t>(i)), shaper(drive * input, false) * gain) << i;
}

TEST(Distortion, CurvesFollowTheDrive) {
    const struct {
        const char* typeId;
        Signal gentle, driven;
    } cases[] = {
        {"@QRDRV", {-1.0f, -0.5f, 0.0f, 0.5f}, {-0.404f, -0.4112f, 0.0f, 0.4112f}},
        {"@DriveShaper",
         {0.0f, 0.8148f, 1.0f, 0.8148f, 0.0f, -0.8148f, -1.0f, -0.8148f},
         {0.0f, 0.9955f, 1.0f, 0.9955f, 0.0f, -0.9955f, -1.0f, -0.9955f}},
    };
    for (const auto& each : cases) {
        ModuleRig rig(registerEngineEffects, each.typeId, {.parameters = {{"Drive", 0.0f}}});
        auto& source = rig.as<Fendrel::ISampleDataProviderInterface>();
        const auto curve = source.getWaveformProvider(0, static_cast<int>(each.gentle.size()), 1);
        for (const Signal& expected : {each.gentle, each.driven}) {
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(curve->getSample(i), expected[i], 1e-3f) << each.typeId << " at " << i;
            rig.set("Drive", 1.0f);
            // The provider made before the change serves the second pass too, and shows the driven
            // curve once it has been handed the new change counter.
            curve->setToken(source.getChangeCounter());
        }
    }
}

} // namespace
