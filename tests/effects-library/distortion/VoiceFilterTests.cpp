/*
 * Checks the vocoder and the talk box, with their band filters and window, in two ways. Some tests
 * run an effect in an EffectRig and measure levels or spectral peaks within a tolerance. Others
 * repeat the arithmetic step by step in single precision and demand equal samples, so even a
 * regrouped sum or product can fail them. A rig keeps its state between process calls, which the
 * tests of release and of vowel movement use; the others mostly build a new rig for each setting
 * so that nothing carries over.
 */
#include "dsp/maths/Units.h"
#include "effects-library/blocks/filters/AllpassSplitter.h"
#include "effects-library/blocks/filters/ChamberlinFilter.h"
#include "effects-library/blocks/filters/Lpc.h"
#include "effects-library/distortion/voices/CrossSynthesis.h"
#include "effects-library/distortion/voices/TalkBox.h"
#include "effects-library/distortion/voices/VocoderBands.h"
#include "effects-library/distortion/voices/VowelShapes.h"
#include "effects-library/framework/ContinuousTypes.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/SteppedTypes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

// Probes rise by 1 % each, so the answer is that coarse: near 1000 Hz neighbouring probes lie 10
// Hz apart. On a tie the lower frequency wins, and 0 comes back if no probe responds at all.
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
        // The formant knob runs from an octave down to an octave up, so a 1000 Hz modulator must
        // peak at 500, 1000 and 2000 Hz. The carrier is noise and has no peak there of its own.
        for (const auto& [formant, expectedHz] : {std::pair{0.0f, 500.0}, {0.5f, 1000.0}, {1.0f, 2000.0}}) {
            EffectRig rig("@T7Vocoder");
            // With Modulator at 1 the second input is the modulator, hence the carrier goes in
            // first. Tests that leave this setting alone pass the modulator first.
            rig.load({{"Mode", mode}, {"Formant", formant}, {"Bands", 1.0f}, {"Modulator", 1.0f}});
            const Signal output = rig.process(carrier, modulator).left;
            // The first half of the output is skipped so that the onset does not blur the peak.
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
    // Two silent outputs would also be equal, so the level is checked before the comparison.
    EXPECT_GT(rms(output), 0.005);
    EXPECT_EQ(largestDifference(output, vocoded(std::nextafter(formant, 1.0f))), 0.0f);
}

TEST(Vocoder, WeighsItsFramesWithAHannWindowOfItsOwnStep) {
    // The step is 2 pi / 721 as a single-precision constant; the quotient taken at each position differs from it.
    const CrossSynthesis synthesis;
    const auto& window = synthesis.analysisWindow();
    // Positions count from 1, so the first weight is not zero but 0.5 - 0.5 cos(0.0087), about
    // 0.000019. The comparison is exact, so the step has to stay this constant.
    for (int slot = 0; slot < CrossSynthesis::kFrameLength; ++slot)
        ASSERT_EQ(window[slot], 0.5f - 0.5f * std::cos(static_cast<float>(slot + 1) * 0.008714543f)) << slot;
}

TEST(Vocoder, FallsSilentWithTheModulatorUnlessTheReleaseHolds) {
    const Signal carrier = noise(22050, 0.3f);
    // Half a second of noise fills the envelopes, then the modulator stops while the carrier plays
    // on. Both calls must use the same rig, since what is measured is the state left by the first.
    const auto levelAfterAWord = [&](float mode, float release) {
        EffectRig rig("@T7Vocoder");
        rig.load({{"Mode", mode}, {"Release", release}});
        rig.process(noise(22050, 0.3f, 2), carrier);
        return rms(lastFrames(rig.process(Signal(22050), carrier).left, 4000));
    };
    EXPECT_LT(levelAfterAWord(0.0f, 0.2f), 1e-4);
    EXPECT_LT(levelAfterAWord(1.0f, 0.2f), 1e-4);
    // With the release at its end the last envelopes stay, so the carrier keeps sounding through
    // them without a modulator.
    EXPECT_GT(levelAfterAWord(1.0f, 1.0f), 0.05);
}

TEST(Vocoder, KeepsVocodingAtARateBelowThatOfItsLowBand) {
    EffectRig rig("@T7Vocoder", {.sampleRate = 21000.0f});
    rig.load({{"VocHigh", 0.0f}});
    const double level = rms(rig.process(noise(8000, 0.3f, 2), noise(8000, 0.3f)).left);
    // Both limits sit in one condition because comparisons with NaN are false: silence, a filter
    // that runs away and NaN all fail here.
    EXPECT_TRUE(level > 0.005 && level < 2.0) << level;
}

TEST(Vocoder, MixesInTheDrySignals) {
    EffectRig rig("@T7Vocoder");
    rig.load({{"VocMix", 0.0f}, {"VocHigh", 0.0f}, {"ModMix", 0.5f}, {"CarMix", 1.0f}});
    const StereoSignal output = rig.process(constant(100, 0.1f), constant(100, 0.2f));
    // Dry gains are four times the square of their knob: 0.1 x 4 x 0.25 + 0.2 x 4 x 1 = 0.9.
    EXPECT_NEAR(output.left.back(), 0.9f, 1e-5f);
    EXPECT_EQ(output.right, output.left);
}

TEST(VocoderBands, SpaceTheirBandsAndStepTheirStagesInTheirWrittenForms) {
    // Six bands, across two groups of lanes, spaced partly by ratio and partly by distance.
    const VocoderBands::Layout layout = {.count = 6,
                                         .lowestAngle = 0.005f,
                                         .highestAngle = 1.1f,
                                         .linearWeight = 0.3f,
                                         .damping = 0.3f,
                                         .formantRatio = 1.3f,
                                         .attack = 0.05f,
                                         .release = 0.01f};
    VocoderBands bands;
    bands.reset();
    bands.setLayout(layout);
    bands.beginBlock();

    // The two state variables of one filter stage. Both persist from frame to frame and start at
    // zero, as the bands do after their reset.
    struct Stage {
        float band = 0.0f;
        float low = 0.0f;
    };
    struct Band {
        float carrierCoefficient = 0.0f;
        float modulatorCoefficient = 0.0f;
        Stage carrier[2] = {};
        Stage modulator[2] = {};
        float envelope = 0.0f;
    };
    std::vector<Band> expected;
    // Six bands have five gaps. Here the ratio is 220^(1/5), about 2.94, so band 1 lies at 0.0147
    // by ratio and 0.224 by distance; a linear weight of 0.3 puts it at 0.0775. The outer bands
    // get the same angle either way, apart from rounding.
    const float ratioPerBand = std::pow(layout.highestAngle / layout.lowestAngle, 1.0f / 5.0f);
    for (int index = 0; index < layout.count; ++index) {
        const auto band = static_cast<float>(index);
        const float byRatio = layout.lowestAngle * std::pow(ratioPerBand, band);
        const float byDistance = layout.lowestAngle + band * (layout.highestAngle - layout.lowestAngle) / 5.0f;
        const float angle = byRatio + (byDistance - byRatio) * layout.linearWeight;
        Band& added = expected.emplace_back();
        added.carrierCoefficient = chamberlinCoefficient(angle, layout.damping);
        // The formant shift moves the modulator's filters alone; the carrier's stay where the
        // layout puts them. The cap is not reached in this layout, whose top angle is 1.1 x 1.3 =
        // 1.43.
        added.modulatorCoefficient = chamberlinCoefficient(std::min(6.0f, angle * layout.formantRatio), layout.damping);
    }
    // Each stage updates its band value first and feeds the new value into its low value; swapping
    // the two lines gives another filter. The second stage takes the first one's fresh band output
    // and runs at a coefficient 5 % lower. The grouping of the products matters too, because the
    // result is compared bit for bit.
    const auto step = [&](Stage(&stages)[2], float input, float coefficient) {
        const float damping = layout.damping;
        stages[0].band += (input - damping * stages[0].band - stages[0].low) * coefficient;
        stages[0].low += stages[0].band * coefficient;
        const float lowered = 0.95f * coefficient;
        stages[1].band += ((stages[0].band - stages[1].band) * damping - stages[1].low) * lowered;
        stages[1].low += stages[1].band * lowered;
    };

    const Signal modulator = noise(2000, 0.7f, 2);
    const Signal carrier = noise(2000, 0.5f);
    float previousModulator = 0.0f;
    float previousCarrier = 0.0f;
    float antiDenormal = 1e-8f;
    for (std::size_t frame = 0; frame < modulator.size(); ++frame) {
        // Each input is summed with its previous frame, which cancels a component at half the
        // sample rate. The tiny offset flips its sign every frame, so it adds no lasting level.
        const float modulatorSum = modulator[frame] + previousModulator + antiDenormal;
        const float carrierSum = carrier[frame] + previousCarrier;
        previousModulator = modulator[frame];
        previousCarrier = carrier[frame];
        antiDenormal = -antiDenormal;
        float sum = 1e-8f;
        for (Band& band : expected) {
            // The envelope reads the modulator's band as the previous frame left it, because the
            // modulator's filters step further down. Stepping them first would move the envelope
            // one frame earlier.
            const float level = std::abs(band.modulator[1].band);
            band.envelope += (level - band.envelope) * (band.envelope < level ? layout.attack : layout.release);
            step(band.carrier, carrierSum, band.carrierCoefficient);
            step(band.modulator, modulatorSum, band.modulatorCoefficient);
            // Subtracting the running sum gives neighbouring bands opposite signs: six bands end
            // as x5 - x4 + x3 - x2 + x1 - x0 + 1e-8.
            sum = band.carrier[1].band * band.envelope - sum;
        }
        ASSERT_EQ(bands.step(modulator[frame], carrier[frame]), sum) << frame;
    }
}

TEST(Vocoder, MixesItsBandsAndItsDrySignalsInTheirWrittenOrder) {
    // Analog mode at 44.1 kHz: the bands step every other frame. The carrier's highs are left out.
    constexpr float kBands = 0.3f, kResonance = 0.3f, kLogLin = 0.5f, kVocMix = 0.8f;
    constexpr float kModMix = 0.3f, kModHigh = 0.6f, kCarMix = 0.4f;
    EffectRig rig("@T7Vocoder");
    rig.load({{"Mode", 1.0f},
              {"Bands", kBands},
              {"Resonance", kResonance},
              {"LogLin", kLogLin},
              {"VocMix", kVocMix},
              {"VocHigh", 0.0f},
              {"ModMix", kModMix},
              {"ModHigh", kModHigh},
              {"CarMix", kCarMix}});
    const Signal modulator = noise(3000, 0.7f, 2);
    const Signal carrier = noise(3000, 0.5f);
    const Signal output = rig.process(modulator, carrier).left;

    const float rate = static_cast<float>(kRate);
    // Settings that the test does not load are read back from the rig, so the reference follows
    // their defaults if those change.
    const float highBand = rig.get("HighBand");
    const int count = kvParameterTypeInt(4, 20).toStep(kBands);
    // The factor 2 is there because the bands advance once in two frames and must turn twice as
    // far each time. 100 Hz becomes 0.0285 radians per step at 44.1 kHz.
    const auto perStep = [&](float hz) { return hz * Fendrel::Dsp::kTwoPi / rate * 2.0f; };
    VocoderBands bands;
    bands.reset();
    // The knobs enter squared: LogLin 0.5 gives a linear weight of 0.25, and Resonance 0.3 gives a
    // damping of 0.4 x 0.49 + 0.05 = 0.246. Attack and release are worked out from the full rate,
    // not from the halved one.
    bands.setLayout({.count = count,
                     .lowestAngle = perStep(kvParameterTypeExp(50.0f, 800.0f, "Hz").toPlain(rig.get("LowBand"))),
                     .highestAngle = perStep(kvParameterTypeExp(2.0f, 8.0f, "kHz").toPlain(highBand) * 1000.0f),
                     .linearWeight = kLogLin * kLogLin,
                     .damping = 0.4f * ((1.0f - kResonance) * (1.0f - kResonance)) + 0.05f,
                     .attack = coefficientForLogRate(9.0f - 6.0f * rig.get("Attack"), rate),
                     .release = coefficientForLogRate(6.0f - 6.0f * rig.get("Release"), rate)});
    // Makes up for the number and width of the bands: here (0.8 x 0.49 + 0.75) x 28 is about 32,
    // shared among the bands.
    const float norm =
        ((kBands + 0.5f) * ((1.0f - kResonance) * (1.0f - kResonance)) + 0.75f) * 28.0f / static_cast<float>(count);
    const float level = 1.2f * (kVocMix * kVocMix);
    // Each signal needs a splitter of its own, since a tick advances the filter's state. The
    // modulator's splitter keeps the frequency it is constructed with; the other two follow the
    // HighBand knob from 11 to 18 kHz.
    kvAllpassSplitter modulatorSplit;
    kvAllpassSplitter carrierSplit;
    kvAllpassSplitter interpolator;
    carrierSplit.setFrequency((7000.0f * highBand + 11000.0f) / rate);
    interpolator.setFrequency((7000.0f * highBand + 11000.0f) / rate);
    const float lowCut = onePoleCoefficient(300.0f / rate);
    float modulatorLow = 0.0f;
    // Holds the last band output between steps. It is 0 at frame 0, is first computed at frame 1
    // and is repeated at frame 2; the interpolator ticks on every frame to smooth these stairs.
    float vocoded = 0.0f;
    for (std::size_t frame = 0; frame < output.size(); ++frame) {
        if (frame % 128 == 0)
            bands.beginBlock();
        const float m = modulator[frame];
        const float c = carrier[frame];
        // The low part is updated before it is subtracted, so what reaches the splitter has this
        // frame's low end removed already.
        modulatorLow += (m - 1e-6f - modulatorLow) * lowCut;
        const auto modulatorBands = modulatorSplit.tick(m - modulatorLow);
        const auto carrierBands = carrierSplit.tick(c + 1e-6f);
        if (frame % 2 == 1)
            vocoded = bands.step(modulatorBands.low, carrierBands.low) * level * norm;
        // The terms must be added in this order, as floating-point sums depend on it. The gains
        // are 40 x 0.36 = 14.4 for the modulator's highs, 0.36 for the dry modulator and 0.64 for
        // the carrier.
        const float expected = (modulatorBands.high + 1e-8f) * (40.0f * (kModHigh * kModHigh)) +
                               m * (4.0f * (kModMix * kModMix)) + interpolator.tick(vocoded).low +
                               c * (4.0f * (kCarMix * kCarMix));
        ASSERT_EQ(output[frame], expected) << frame;
    }
}

TEST(TalkBox, HasTheFormantsOfTheVowelThatItNames) {
    // The knob's two ends name the same vowel, so a sweep closes on itself.
    const struct {
        float vowel;
        const char* name;
        double firstHz;
        double secondHz;
    } vowels[] = {
        {0.0f, "OO", 210, 870}, {0.25f, "AH", 730, 1090}, {7.0f / 12, "EE", 270, 2290}, {1.0f, "OO", 210, 870}};
    // Formants are given in Hz and must not move when the sample rate doubles.
    for (const float sampleRate : {44100.0f, 88200.0f}) {
        for (const auto& [vowel, name, firstHz, secondHz] : vowels) {
            SCOPED_TRACE(name);
            EffectRig rig("@T7TalkBox", {.sampleRate = sampleRate});
            rig.load({{"Vowel", vowel}});
            EXPECT_EQ(rig.type("Vowel").getValueText(vowel), name);
            // The impulse comes after a stretch of silence so that its response belongs to the
            // settled vowel and not to the effect's first frames.
            rig.processSilence(20000);
            const Signal response = rig.process(impulse(4096)).left;
            // The midpoint gives each formant its own search range. For OO it is 540 Hz: the first
            // is sought from 100 to 540 Hz and the second from there to 1044 Hz, which stops short
            // of higher peaks.
            const double between = 0.5 * (firstHz + secondHz);
            EXPECT_NEAR(strongestFrequency(response, 100.0, between, sampleRate), firstHz, 50.0);
            EXPECT_NEAR(strongestFrequency(response, between, 1.2 * secondHz, sampleRate), secondHz, 90.0);
        }
    }
}

TEST(TalkBox, EveryVowelHasAUsableLevel) {
    for (int step = 0; step < kVowelShapeCount; ++step) {
        EffectRig rig("@T7TalkBox");
        // The 0.01 lands just inside each vowel's share of the knob, where rounding cannot slip
        // back into the one before.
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
            // The small offset belongs to the dry signal as well, so it appears in the expected
            // output and not just in the lattice's input.
            const float dry = input[frame] + 1e-8f;
            const float wet = lattice.tick(dry);
            ASSERT_EQ(output[frame], dry + (wet - dry) * mix) << x << " " << frame;
        }
    }
}

TEST(TalkBox, ReportsTheVowelThatTheLfoAndThePausesMove) {
    EffectRig rig("@T7TalkBox");
    // Each call resumes where the last one stopped, LFO phase included, so the expected positions
    // hold for this order and these lengths alone.
    const auto positionAfter = [&](std::size_t frames, float level) {
        rig.process(constant(frames, level));
        return rig.query(TalkBox::kVowelPositionQuery);
    };
    rig.load({{"LfoSync", 1.0f}, {"LfoRate", 0.6f}, {"LfoWave", 0.4f}, {"LfoDepth", 1.0f}});
    EXPECT_NEAR(positionAfter(11025, 0.5f), 0.8f, 0.01f);
    rig.setTempo(60.0);
    EXPECT_NEAR(positionAfter(13230, 0.5f), 0.1f, 0.01f);

    // At 0.5 the LFO has no depth, which leaves the envelope as the mover. Silence lifts the
    // position by 0.25, from 0.3 to 0.55, and sound brings it back; half a second is enough to
    // settle each way.
    rig.load({{"LfoDepth", 0.5f}, {"EnvDepth", 0.75f}});
    EXPECT_NEAR(positionAfter(22050, 0.0f), 0.55f, 0.001f);
    EXPECT_NEAR(positionAfter(22050, 0.5f), 0.3f, 0.001f);
}

} // namespace
} // namespace Nimb::T7M
