#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/SharedTypes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr std::size_t kSecond = 44100;

Signal difference(SignalView first, SignalView second) {
    Signal result(first.size());
    std::ranges::transform(first, second, result.begin(), std::minus());
    return result;
}

TEST(LofiEffects, LeaveTheInputAloneAtTheirDefaults) {
    const Signal input = noise(4000, 0.5f);
    for (const char* id :
         {"@T7DigitalDistortion", "@T7ProfiledDistortion", "@T7ProfiledEQ", "@T7VinylNoise", "@T7VolumeMods"})
        EXPECT_LT(largestDifference(EffectRig(id).process(input).right, input), 1e-6f) << id;
}

TEST(DigitalDistortion, ReadsTypedValuesByItsOwnLaws) {
    EffectRig rig("@T7DigitalDistortion");
    const kvParameterType& bits = rig.type("DigitalBits");
    EXPECT_NEAR(bits.fromText("8", 0.0f), 0.2333f, 1e-4f);
    for (const float value : {0.05f, 0.5f, 0.95f})
        EXPECT_NEAR(bits.fromText(bits.getDisplayText(value), 0.0f), value, 1e-3f);

    const kvParameterType& rate = rig.type("DigitalRate");
    EXPECT_EQ(rate.getDisplayText(0.0f), "50.0 kHz");
    EXPECT_EQ(rate.fromText("30000", 0.5f), 0.0f);
    EXPECT_NEAR(rate.fromText("4472", 0.0f), 0.5f, 1e-3f);
}

TEST(DigitalDistortion, RoundsOutwardsAtTwoBitsAndMakesUpForIt) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 1}, {"DigitalRate", 0}, {"DigitalStutter", 0}, {"DigitalEnv", 0}});
    // One step of 0.5 at a gain of 0.2. The right channel rounds upwards only from 0.26, so it keeps one half-wave.
    const StereoSignal output = rig.process(sine(kSecond, 441, kSecond, 0.25f));
    const double square = 0.1 * 4.0 / std::numbers::pi;
    EXPECT_NEAR(amplitudeAt(lastFrames(output.right, 10000), 441, kSecond), square / 2, 0.004);
    rig.set("DigitalStereo", 0.0f);
    EXPECT_NEAR(amplitudeAt(rig.process(sine(kSecond, 441, kSecond, 0.25f)).left, 441, kSecond), square, 0.004);
}

TEST(DigitalDistortion, AliasesAtTheControlRateWhenHoldsAreLong) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 0}, {"DigitalRate", 1}, {"DigitalStutter", 0}, {"DigitalEnv", 0}});
    const Signal output = rig.process(sine(kSecond, 1000, kSecond, 0.5f)).left;
    EXPECT_NEAR(amplitudeAt(output, kSecond / 32.0 - 1000, kSecond), 0.44, 0.02);
}

TEST(DigitalDistortion, MixesTheWetSignalAndTheRestOfTheInputByTheEnvelopesShareOfTheDepth) {
    // Full depth, full envelope, 16 bits, no hold, no glitch, no input high-pass, both smoothers at 20 kHz.
    const float inverseRate = 1.0f / static_cast<float>(kSecond);
    const float lowpass = onePoleCoefficient(kvParameterTypeExp(100.0f, 20000.0f, "Hz").toPlain(1.0f) * inverseRate);
    const float smoothing = onePoleCoefficient(kvTypeFreqHigh.toPlain(1.0f) * inverseRate);
    const float dcCoefficient = onePoleCoefficient(5.0f / static_cast<float>(kSecond));
    const float envelopeCoefficient = coefficientForLogRate(4.6f, static_cast<float>(kSecond));
    constexpr float kSteps = 32768.0f;
    constexpr float kBoost = 3.0f;

    float low = 0.0f, dc = 0.0f, envelopePeak = 0.0f, envelope = 0.0f, smooth = 0.0f;
    const Signal input = noise(3000, 0.4f);
    Signal expected;
    for (const float sample : input) {
        low += (sample - low) * lowpass;
        const float band = low - 0.0f;
        const float rest = sample - band;
        const float held = band >= 0.0f
                               ? static_cast<float>(static_cast<int>(band * kSteps + 0.98f)) * (1.0f / kSteps)
                               : -static_cast<float>(static_cast<int>(0.98f - band * kSteps)) * (1.0f / kSteps);
        dc += (held - dc) * dcCoefficient;
        const float y = held - dc;
        const float level = std::max(std::abs(sample) * 6.0f, std::abs(sample) * 6.0f + 1e-8f);
        envelopePeak = level > envelopePeak ? level : envelopePeak + (level - envelopePeak) * envelopeCoefficient;
        envelope += (envelopePeak - envelope) * envelopeCoefficient;
        const float share = 1.0f - 1.0f + 1.0f * std::min(1.0f, envelope);
        const float depth = 1.0f > share ? std::min(1.0f, share * kBoost) : share;
        smooth += (y - smooth) * smoothing;
        expected.push_back(sample + depth * (smooth + rest - sample));
    }
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1},
              {"DigitalBits", 0},
              {"DigitalRate", 0},
              {"DigitalStutter", 0},
              {"DigitalInputLP", 1},
              {"DigitalWetLP", 1},
              {"DigitalStereo", 0}});
    const Signal output = rig.process(input).left;
    for (std::size_t frame = 0; frame < input.size(); ++frame)
        ASSERT_EQ(output[frame], expected[frame]) << frame;
}

TEST(DigitalDistortion, RepeatsAChunkTwice) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 0}, {"DigitalRate", 0}, {"DigitalStutter", 1}, {"DigitalEnv", 0}});
    const Signal output = rig.process(impulse(8000, 1.0f, 100)).left;
    constexpr std::size_t kChunk = 1984;
    EXPECT_GT(output[100 + kChunk], 0.6f);
    EXPECT_GT(output[100 + 2 * kChunk], 0.6f);
    EXPECT_LT(peak(SignalView(output).subspan(3 * kChunk)), 0.01f);
}

TEST(VolumeMods, SwingsByTheCubeOfItsDepthInOppositeChannels) {
    EffectRig rig("@T7VolumeMods");
    rig.load({{"VolDepth", 0.8f}, {"VolVary", 0}, {"VolBalance", 0}, {"VolStereo", 1}});
    const StereoSignal gain = rig.process(constant(kSecond, 1.0f));
    EXPECT_NEAR(gain.left.front(), 1.0f, 1e-3f);
    EXPECT_NEAR(gain.right.front(), 1.0f - 0.512f, 1e-3f);
    EXPECT_NEAR(toneFrequency(difference(gain.left, gain.right), kSecond), 10.0, 0.05);
}

TEST(VolumeMods, DropsOutOnlyWhenAskedTo) {
    for (const float dropouts : {0.0f, 1.0f}) {
        EffectRig rig("@T7VolumeMods");
        rig.load({{"VolDepth", 0.5f}, {"VolDropOuts", dropouts}});
        const float lowest = std::ranges::min(rig.process(constant(3 * kSecond, 1.0f)).left);
        EXPECT_TRUE(dropouts > 0.0f ? lowest < 0.02f : lowest > 0.76f) << lowest;
    }
}

TEST(Vinyl, AddsTheRectifiedSignalInOppositePolarities) {
    EffectRig rig("@T7Vinyl");
    rig.load({{"Drive", 0.25f}, {"Freq", 0}, {"Reso", 0}, {"Saturation", 1}, {"Noise", 0}});
    const Signal input = sine(kSecond, 2000, kSecond, 0.3f);
    const StereoSignal output = rig.process(input);
    EXPECT_NEAR(amplitudeAt(output.left, 4000, kSecond), 0.3 * 4 / (3 * std::numbers::pi), 0.003);
    EXPECT_LT(largestDifference(difference(output.left, input), difference(input, output.right)), 1e-5f);
}

TEST(Vinyl, HoldsItsNoiseUntilTheCommandCutsItShort) {
    EffectRig rig("@T7Vinyl");
    rig.load({{"Hold", 1}, {"Release", 1}});
    EXPECT_LT(peak(rig.processSilence(4000).left), 1e-5f);
    rig.process(constant(100, 0.1f));
    for (int block = 0; block < 700; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());
    EXPECT_GT(peak(rig.processSilence(kSecond).left), 1e-3f);

    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
    rig.processSilence(2 * kSecond);
    for (int block = 0; block < 70; ++block)
        rig.tailEndsWithNextBlock();
    EXPECT_TRUE(rig.tailEndsWithNextBlock());
}

/// The hum a while after a burst in the left channel.
double humAfterBurst(float burstLevel, float release, const char (&command)[5]) {
    EffectRig rig("@T7VinylNoise");
    rig.load({{"NoiseDepth", 1},
              {"NoiseEnvFollow", 0.5f},
              {"NoiseRelease", release},
              {"NoiseRumbleVol", 0},
              {"NoiseCrackleRate", 0}});
    rig.processSilence(2 * kSecond);
    rig.effect().handleCommand(fourCharCode(command), nullptr, 0);
    rig.process(noise(2000, burstLevel), Signal(2000));
    return amplitudeAt(lastFrames(rig.processSilence(kSecond).left, kSecond / 2), 60, kSecond);
}

TEST(VinylNoise, StartsOnATransientAndLastsForTheRelease) {
    // Twice the hum gain of 0.3, times 0.55 for the first floor of 0.25, of a triangle's fundamental behind a 400 Hz
    // low cut.
    EXPECT_NEAR(humAfterBurst(0.03f, 1.0f, "none"), 0.6 * 0.55 * 0.81 * 0.144, 0.002);
    EXPECT_LT(humAfterBurst(0.03f, 0.0f, "none"), 1e-4);
    EXPECT_LT(humAfterBurst(0.001f, 1.0f, "none"), 1e-4);
    EXPECT_LT(humAfterBurst(0.03f, 1.0f, "redu"), 1e-4);
    EXPECT_LT(humAfterBurst(0.03f, 1.0f, "red2"), 1e-4);
    EXPECT_EQ(EffectRig("@T7VinylNoise").type("NoiseRelease").getDisplayText(1.0f), "Inf s");
}

TEST(VinylNoise, MakesEachSourceAloneAndStopsEventsAtTheLowestRate) {
    const Signal input = noise(5 * kSecond, 0.5f);
    const char* const events[] = {"NoiseCrackleVol", "NoiseClickVol", "NoisePopsVol"};
    const auto levelOf = [&](const char* source, float rate) {
        EffectRig rig("@T7VinylNoise");
        for (const char* id : events)
            rig.set(id, 0.0f);
        rig.load({{"NoiseRumbleVol", 0},
                  {"NoiseWhiteNoise", 0},
                  {"NoiseHumVol", 0},
                  {"NoiseDepth", 1},
                  {"NoiseCrackleRate", rate},
                  {source, 1}});
        return peak(difference(rig.process(input).left, input));
    };
    for (const char* source : events) {
        EXPECT_GT(levelOf(source, 1.0f), 0.01f) << source;
        EXPECT_LT(levelOf(source, 0.0f), 1e-5f) << source;
    }
    EXPECT_GT(levelOf("NoiseRumbleVol", 0.0f), 0.1f);
    EXPECT_GT(levelOf("NoiseWhiteNoise", 0.0f), 0.003f);
}

/// The generator's state after `count` more draws.
std::uint32_t stateAfterDraws(std::uint32_t state, int count) {
    kvRandom::threadState() = state;
    for (int draw = 0; draw < count; ++draw)
        kvRandom::unipolar();
    return kvRandom::threadState();
}

// Without events a frame draws six numbers: the chance, the rumble's and the crackle's noise, the two hiss channels
// and the click's scale. The first frame also draws the depth's and the tone's wander and the rate's; the depth and
// tone draw again every 0.2 s (8820 frames) and the rate every 0.35 s (15435 frames).
TEST(VinylNoise, DrawsItsNumbersInAFixedOrderAndWandersOnTime) {
    EffectRig rig("@T7VinylNoise");
    rig.load({{"NoiseCrackleRate", 0}});
    constexpr std::uint32_t kSeed = 1;
    kvRandom::threadState() = kSeed;
    rig.processSilence(15435);
    const std::uint32_t before = kvRandom::threadState();
    EXPECT_EQ(before, stateAfterDraws(kSeed, 3 + 6 * 15435 + 2));
    kvRandom::threadState() = before;
    rig.processSilence(1);
    const std::uint32_t after = kvRandom::threadState();
    EXPECT_EQ(after, stateAfterDraws(before, 6 + 1));

    // The left hiss follows the fourth number of each frame, not the third.
    EffectRig hiss("@T7VinylNoise");
    hiss.load({{"NoiseDepth", 1},
               {"NoiseCrackleRate", 0},
               {"NoiseRumbleVol", 0},
               {"NoiseHumVol", 0},
               {"NoiseWhiteNoise", 1},
               {"NoiseEnvFollow", 0.5f},
               {"NoiseRelease", 1}});
    hiss.process(noise(2000, 0.5f), Signal(2000));
    constexpr int kFrames = 4096;
    kvRandom::threadState() = kSeed;
    std::vector<Signal> draws(6, Signal(kFrames));
    for (int frame = 0; frame < kFrames; ++frame)
        for (Signal& draw : draws)
            draw[frame] = kvRandom::bipolar();
    kvRandom::threadState() = kSeed;
    const Signal left = hiss.processSilence(kFrames).left;
    const auto strongestLink = [&](const Signal& draw) {
        double best = 0.0;
        for (int lag = 0; lag < 8; ++lag) {
            double product = 0.0, drawEnergy = 0.0, outputEnergy = 0.0;
            for (int frame = lag; frame < kFrames; ++frame) {
                product += double(left[frame]) * draw[frame - lag];
                drawEnergy += double(draw[frame - lag]) * draw[frame - lag];
                outputEnergy += double(left[frame]) * left[frame];
            }
            best = std::max(best, std::abs(product) / std::sqrt(drawEnergy * outputEnergy));
        }
        return best;
    };
    EXPECT_GT(strongestLink(draws[3]), 0.2);
    EXPECT_LT(strongestLink(draws[2]), 0.1);
}

TEST(ProfiledEQ, FadesToTheDrySignalByTheSharesOfTheTwo) {
    // Until the fade reaches the dry signal, the profile that is leaving is still heard, as in a rig that keeps it.
    const Signal input = noise(3000, 0.5f);
    const auto play = [&](bool switching) {
        EffectRig rig("@T7ProfiledEQ");
        rig.load({{"EQDepth", 0.8f}, {"EQProfile", 9 / 31.0f}});
        Signal output = rig.process(SignalView(input).first(1024)).left;
        if (switching)
            rig.set("EQProfile", 0.0f);
        const Signal rest = rig.process(SignalView(input).subspan(1024)).left;
        output.insert(output.end(), rest.begin(), rest.end());
        return output;
    };
    const Signal kept = play(false);
    const Signal switched = play(true);
    float position = 0.001f;
    for (std::size_t frame = 1024; frame < 1990; ++frame) {
        position += 0.001f;
        ASSERT_EQ(switched[frame], (1.0f - position) * kept[frame] + position * input[frame]) << frame;
    }
}

TEST(LofiChain, ListsTheParametersOfItsStages) {
    EffectRig rig("@T7ZudizorMKII");
    T7Effect& chain = rig.effect();
    EXPECT_EQ(chain.getParameterCount(false), 64);
    const std::pair<const char*, int> positions[] = {{"GloablLP", 9},      {"VibDepth", 11},   {"DistMasterDrive", 21},
                                                     {"DigitalDepth", 28}, {"NoiseDepth", 39}, {"VolDepth", 52},
                                                     {"EQProfile", 63}};
    for (const auto& [id, index] : positions)
        EXPECT_EQ(chain.findParameter(id), index);

    rig.set("EQProfile", 1.0f);
    EXPECT_EQ(rig.text("EQProfile"), "Studio Tiny ");
    rig.set("GlobalWidth", 0.0f);
    chain.resetParameters();
    EXPECT_EQ(rig.get("EQProfile"), 0.0f);
    EXPECT_EQ(rig.get("GlobalWidth"), 0.0f);
}

TEST(LofiChain, IsTransparentWithEveryStageOffOrWithoutIntensity) {
    EffectRig rig("@T7ZudizorMKII");
    const Signal input = noise(4000, 0.5f);
    const Signal expected = noise(4000, 0.5f * 0.9997f);
    EXPECT_LT(largestDifference(rig.process(input).left, expected), 1e-5f);
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.94f, 1e-3f);
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.88f, 1e-3f);

    for (const char* id : {"VibOn", "DistOn", "DigitalOn", "NoiseOn", "VolOn", "EQOn", "VibDepth", "DistMasterDrive",
                           "DigitalDepth", "NoiseDepth", "VolDepth", "EQDepth"})
        rig.set(id, 1.0f);
    rig.load({{"GlobalDepth", 0}});
    EXPECT_LT(largestDifference(rig.process(input).left, expected), 1e-5f);
}

TEST(LofiChain, FadesAStageInAndOutOverTwentyMillisecondsAtAnyOffset) {
    EffectRig rig("@T7ZudizorMKII", {.offset = 4000});
    // This profile lets next to nothing of a constant through.
    rig.load({{"EQDepth", 1}, {"EQProfile", 7 / 31.0f}});
    for (int round = 0; round < 2; ++round) {
        rig.set("EQOn", 1.0f);
        const Signal fadeIn = rig.process(constant(1000, 1.0f)).left;
        EXPECT_NEAR(fadeIn[440], 0.5f, 0.002f);
        EXPECT_NEAR(fadeIn[881], 0.0f, 0.002f);
        rig.set("EQOn", 0.0f);
        const Signal fadeOut = rig.process(constant(1000, 1.0f)).left;
        EXPECT_NEAR(fadeOut[440], 0.5f, 0.002f);
        EXPECT_NEAR(fadeOut[881], 1.0f, 0.002f);
    }
}

TEST(LofiChain, PassesItsInputOnThroughAStageWhoseTailHasEnded) {
    EffectRig rig("@T7ZudizorMKII");
    rig.load({{"VibOn", 1}});
    const Signal silence(128);
    StereoSignal output{constant(128, 1.0f), constant(128, 1.0f)};
    int flags = kvProcessInputSilent;
    rig.effect().processBlock({silence.data(), silence.data(), output.left.data(), output.right.data(), 128, flags});
    EXPECT_LT(peak(output.left), 1e-6f);
}

TEST(LofiChain, KeepsItsFiltersStableWhenTheirSettingsPassTheNyquistFrequency) {
    for (const float sampleRate : {22050.0f, 32000.0f}) {
        EffectRig rig("@T7ZudizorMKII", {.sampleRate = sampleRate});
        rig.load({{"DistOn", 1},
                  {"DistMasterDrive", 0.5f},
                  {"DigitalOn", 1},
                  {"DigitalDepth", 0.5f},
                  {"DigitalWetLP", 1},
                  {"EQOn", 1},
                  {"EQProfile", 1 / 31.0f}});
        const Signal output = rig.process(noise(8000, 0.3f)).left;
        EXPECT_TRUE(allFinite(output) && peak(output) < 2.0f) << sampleRate;
    }
}

TEST(LofiChain, CrossfadesItsHighPassFiltersAndMixesThemInByTheirShares) {
    // A mono input at gain 0.5 with the low-pass off: each channel is the crossfade of the two high-pass filters,
    // which take turns every 10 ms, each weighed by its share.
    EffectRig rig("@T7ZudizorMKII");
    rig.load({{"GlobalGain", 0.5f}, {"GlobalHP", 0.5f}});
    const float frequency = rig.type("GlobalHP").toPlain(0.5f);
    const Signal input = noise(2 * kSecond / 10, 0.5f);
    const Signal output = rig.process(input).left;

    kvBiquad outgoing;
    outgoing.setHighpass(frequency, 0.7f, 1.0f, 44100.0f, true);
    kvBiquad incoming = outgoing;
    const float step = 1.0f / (0.01f * 44100.0f);
    float position = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        position += step;
        if (position > 1.0f) {
            outgoing = incoming;
            incoming.setHighpass(frequency, 0.7f, 1.0f, 44100.0f, true);
            position = 0.0f;
        }
        const float signal = 0.5f * input[frame];
        float older = 0.0f;
        float newer = 0.0f;
        float unused = 0.0f;
        outgoing.processStereo(signal, signal, older, unused);
        incoming.processStereo(signal, signal, newer, unused);
        ASSERT_EQ(output[frame], (1.0f - position) * older + position * newer) << frame;
    }
}

TEST(LofiChain, FiltersAndNarrowsItsOutput) {
    EffectRig rig("@T7ZudizorMKII");
    rig.load({{"GlobalHP", 1}, {"GloablLP", 0}, {"GlobalWidth", 0}});
    const StereoSignal output = rig.process(sine(kSecond, 1000, kSecond), Signal(kSecond));
    EXPECT_EQ(largestDifference(output.left, output.right), 0.0f);
    // The slopes of 12 dB per octave, from 6 kHz and 200 Hz, on half of the one channel.
    EXPECT_NEAR(decibels(amplitudeAt(lastFrames(output.left, kSecond / 2), 1000, kSecond)), -32.2 - 28.0 - 6.0, 1.0);
}

} // namespace
} // namespace Nimb::T7M
