#include "effects-library/blocks/filters/Lpc.h"
#include "effects-library/distortion/voices/CrossSynthesis.h"
#include "effects-library/distortion/voices/TalkBox.h"
#include "effects-library/distortion/voices/VowelShapes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

double strongestFrequency(SignalView signal, double lowestHz, double highestHz, double sampleRate = kRate) {
    double strongestHz = 0.0;
    double strongest = 0.0;
    for (double hz = lowestHz; hz <= highestHz; hz *= 1.01) {
        if (const double level = responseAt(signal, hz, sampleRate); level > strongest) {
            strongest = level;
            strongestHz = hz;
        }
    }
    return strongestHz;
}

TEST(Vocoder, PutsTheModulatorsPeakOnTheCarrierAndShiftsIt) {
    const Signal modulator = sine(12000, 1000.0, kRate, 0.3f);
    const Signal carrier = noise(12000, 0.3f);
    for (const float mode : {0.0f, 1.0f}) {
        for (const auto& [formant, expectedHz] : {std::pair{0.0f, 500.0}, {0.5f, 1000.0}, {1.0f, 2000.0}}) {
            EffectRig rig("@T7Vocoder");
            rig.load({{"Mode", mode}, {"Formant", formant}, {"Bands", 1.0f}, {"Modulator", 1.0f}});
            const Signal output = rig.process(carrier, modulator).left;
            const double peakHz = strongestFrequency(lastFrames(output, 6000), 200.0, 5000.0);
            EXPECT_NEAR(peakHz, expectedHz, 0.15 * expectedHz) << "mode " << mode;
            EXPECT_GT(rms(output), 0.005) << "mode " << mode;
        }
    }
}

TEST(Vocoder, TakesTheFormantShiftFromTheSinglePrecisionExponentOfItsSemitones) {
    // Two neighbouring settings near -11.9 semitones whose exponentials of s ln 2 / 12 round to the same ratio.
    const auto vocoded = [](float formant) {
        EffectRig rig("@T7Vocoder");
        rig.load({{"Formant", formant}, {"Modulator", 1.0f}});
        return rig.process(noise(4000, 0.3f), sine(4000, 1000.0, kRate, 0.3f)).left;
    };
    const float formant = 0.00417f;
    const Signal output = vocoded(formant);
    EXPECT_GT(rms(output), 0.005);
    EXPECT_EQ(largestDifference(output, vocoded(std::nextafter(formant, 1.0f))), 0.0f);
}

TEST(Vocoder, WeighsItsFramesWithAHannWindowOfItsOwnStep) {
    // The step is 2 pi / 721 as a single-precision constant; the quotient taken at each position differs from it.
    const CrossSynthesis synthesis;
    const auto& window = synthesis.analysisWindow();
    for (int slot = 0; slot < CrossSynthesis::kFrameLength; ++slot)
        ASSERT_EQ(window[slot], 0.5f - 0.5f * std::cos(static_cast<float>(slot + 1) * 0.008714543f)) << slot;
}

TEST(Vocoder, FallsSilentWithTheModulatorUnlessTheReleaseHolds) {
    const Signal carrier = noise(22050, 0.3f);
    const auto levelAfterAWord = [&](float mode, float release) {
        EffectRig rig("@T7Vocoder");
        rig.load({{"Mode", mode}, {"Release", release}});
        rig.process(noise(22050, 0.3f, 2), carrier);
        return rms(lastFrames(rig.process(Signal(22050), carrier).left, 4000));
    };
    EXPECT_LT(levelAfterAWord(0.0f, 0.2f), 1e-4);
    EXPECT_LT(levelAfterAWord(1.0f, 0.2f), 1e-4);
    EXPECT_GT(levelAfterAWord(1.0f, 1.0f), 0.05);
}

TEST(Vocoder, KeepsVocodingAtARateBelowThatOfItsLowBand) {
    EffectRig rig("@T7Vocoder", {.sampleRate = 21000.0f});
    rig.load({{"VocHigh", 0.0f}});
    const double level = rms(rig.process(noise(8000, 0.3f, 2), noise(8000, 0.3f)).left);
    EXPECT_TRUE(level > 0.005 && level < 2.0) << level;
}

TEST(Vocoder, MixesInTheDrySignals) {
    EffectRig rig("@T7Vocoder");
    rig.load({{"VocMix", 0.0f}, {"VocHigh", 0.0f}, {"ModMix", 0.5f}, {"CarMix", 1.0f}});
    const StereoSignal output = rig.process(constant(100, 0.1f), constant(100, 0.2f));
    EXPECT_NEAR(output.left.back(), 0.9f, 1e-5f);
    EXPECT_EQ(output.right, output.left);
}

TEST(TalkBox, HasTheFormantsOfTheVowelThatItNames) {
    const struct {
        float vowel;
        const char* name;
        double firstHz;
        double secondHz;
    } vowels[] = {
        {0.0f, "OO", 210, 870}, {0.25f, "AH", 730, 1090}, {7.0f / 12, "EE", 270, 2290}, {1.0f, "OO", 210, 870}};
    for (const float sampleRate : {44100.0f, 88200.0f}) {
        for (const auto& [vowel, name, firstHz, secondHz] : vowels) {
            SCOPED_TRACE(name);
            EffectRig rig("@T7TalkBox", {.sampleRate = sampleRate});
            rig.load({{"Vowel", vowel}});
            EXPECT_EQ(rig.type("Vowel").getValueText(vowel), name);
            rig.processSilence(20000);
            const Signal response = rig.process(impulse(4096)).left;
            const double between = 0.5 * (firstHz + secondHz);
            EXPECT_NEAR(strongestFrequency(response, 100.0, between, sampleRate), firstHz, 50.0);
            EXPECT_NEAR(strongestFrequency(response, between, 1.2 * secondHz, sampleRate), secondHz, 90.0);
        }
    }
}

TEST(TalkBox, EveryVowelHasAUsableLevel) {
    for (int step = 0; step < kVowelShapeCount; ++step) {
        EffectRig rig("@T7TalkBox");
        rig.load({{"Vowel", (static_cast<float>(step) + 0.01f) / kVowelShapeCount}});
        const Signal input = noise(8000, 0.3f);
        EXPECT_NEAR(decibels(rms(rig.process(input).left) / rms(input)), -4.0, 8.0) << step;
    }
}

TEST(TalkBox, WeighsItsWetSignalByTwiceTheMixLessTheMixSquared) {
    // The first vowel held still (no LFO or envelope depth, no formant shift), so that the wet signal is that vowel's
    // lattice on its own; the mixes are ones where 2x - x^2 and (2 - x) x round apart.
    for (const float x : {0.29f, 0.8f}) {
        EffectRig rig("@T7TalkBox");
        rig.load({{"Vowel", 0.0f}, {"Formant", 0.5f}, {"LfoDepth", 0.5f}, {"EnvDepth", 0.5f}, {"Mix", x}});
        VowelShape shape = kVowelShapes[0];
        kvLpc lattice;
        lattice.configure(shape.reflections.data(), VowelShape::kOrder, &shape.gain, 3);
        lattice.clear();
        const float mix = 2.0f * x - x * x;
        const Signal input = sine(4000, 220.0, kRate, 0.3f);
        const Signal output = rig.process(input).left;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            const float dry = input[frame] + 1e-8f;
            const float wet = lattice.tick(dry);
            ASSERT_EQ(output[frame], dry + (wet - dry) * mix) << x << " " << frame;
        }
    }
}

TEST(TalkBox, ReportsTheVowelThatTheLfoAndThePausesMove) {
    EffectRig rig("@T7TalkBox");
    const auto positionAfter = [&](std::size_t frames, float level) {
        rig.process(constant(frames, level));
        return rig.query(TalkBox::kVowelPositionQuery);
    };
    rig.load({{"LfoSync", 1.0f}, {"LfoRate", 0.6f}, {"LfoWave", 0.4f}, {"LfoDepth", 1.0f}});
    EXPECT_NEAR(positionAfter(11025, 0.5f), 0.8f, 0.01f);
    rig.setTempo(60.0);
    EXPECT_NEAR(positionAfter(13230, 0.5f), 0.1f, 0.01f);

    rig.load({{"LfoDepth", 0.5f}, {"EnvDepth", 0.75f}});
    EXPECT_NEAR(positionAfter(22050, 0.0f), 0.55f, 0.001f);
    EXPECT_NEAR(positionAfter(22050, 0.5f), 0.3f, 0.001f);
}

} // namespace
} // namespace Nimb::T7M
