#include "effects-library/reverbs/compact/NonLinearReverb.h"
#include "effects-library/reverbs/compact/SpringReverb.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;
constexpr const char* kNonLinear = "@T7NonLinearReverb";
constexpr const char* kSpring = "@T7SpringReverb";
constexpr const char* kEconomy = "@T7EconomyReverb";

double levelDb(const Signal& signal, double fromSeconds, double toSeconds, double sampleRate = kRate) {
    return decibels(rms(SignalView(signal).subspan(static_cast<std::size_t>(fromSeconds * sampleRate),
                                                   static_cast<std::size_t>((toSeconds - fromSeconds) * sampleRate))));
}

TEST(CompactReverbs, FollowTheirPreDelayWidthAndMix) {
    for (const char* id : {kNonLinear, kSpring, kEconomy}) {
        SCOPED_TRACE(id);
        EffectRig rig(id);
        rig.load({{"Mix", 1.0f}, {"PreDelay", 0.0f}, {"Width", 0.0f}});
        const StereoSignal narrow = rig.process(impulse(30000));
        EXPECT_LT(largestDifference(narrow.left, narrow.right), 1e-6f);

        rig.load({{"PreDelay", 1.0f}, {"Width", 1.0f}});
        const StereoSignal wide = rig.process(impulse(30000));
        EXPECT_NEAR(onset(wide.left, 1e-4f), onset(narrow.left, 1e-4f) + 11025, 3);
        EXPECT_GT(largestDifference(wide.left, wide.right), 1e-3f);

        rig.load({{"Mix", 0.0f}});
        EXPECT_EQ(largestDifference(rig.process(noise(20000)).left, noise(20000)), 0.0f);
    }
}

TEST(CompactReverbs, MuteAroundAJumpButNotForACreep) {
    for (const char* id : {kNonLinear, kSpring, kEconomy}) {
        SCOPED_TRACE(id);
        EffectRig rig(id);
        rig.load({{"Mix", 1.0f}});
        const double steady = rms(lastFrames(rig.process(noise(88200)).left, 4000));
        const auto quietestAfter = [&](float change) {
            rig.set("PreDelay", rig.get("PreDelay") + change);
            double quietest = 1.0;
            for (unsigned seed = 1; seed < 100; ++seed)
                quietest = std::min(quietest, rms(rig.process(noise(256, 1.0f, seed)).left) / steady);
            return quietest;
        };
        EXPECT_LT(quietestAfter(0.1f), 0.2);
        rig.process(noise(88200));
        EXPECT_GT(quietestAfter(0.0005f), 0.5);
    }
}

TEST(CompactReverbs, BecomeFullyWetByDefaultClassByClass) {
    for (const auto& [id, mixDefault] :
         {std::pair{kNonLinear, &NonLinearReverb::mixDefault}, {kSpring, &SpringReverb::mixDefault}}) {
        EffectRig rig(id);
        EXPECT_EQ(rig.get("Mix"), 0.5f);
        EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("PTCC"), nullptr, 0));
        EXPECT_EQ(rig.get("Mix"), 1.0f);
        EXPECT_EQ(EffectRig(id).get("Mix"), 1.0f);
        EXPECT_EQ(EffectRig("@T7StereoReverb").get("Mix"), 0.5f);
        mixDefault->restore();
    }
}

TEST(CompactReverbs, DecayByTheGainOfTheirTank) {
    const auto expectDecay = [](EffectRig& rig, double gain, double meanLineSeconds) {
        const double expected = meanLineSeconds * 60.0 / -decibels(gain);
        EXPECT_NEAR(decayTime(rig.process(impulse(441000)).left, kRate), expected, 0.2 * expected);
    };
    for (const float time : {0.5f, 0.8f}) {
        EffectRig economy(kEconomy);
        economy.load({{"Mix", 1.0f}, {"RevTime", time}, {"Damping", 1.0f}});
        expectDecay(economy, 1.0 - std::exp(-2.5 * time), 0.144);
        EffectRig spring(kSpring);
        spring.load({{"Mix", 1.0f}, {"RevTime", time}, {"LowCut", 0.0f}});
        expectDecay(spring, 0.5 + 0.4 * time, 0.131);
    }
}

TEST(NonLinearReverb, HoldsItsGateOpenAndThenShutsItAtEveryRate) {
    for (const float sampleRate : {44100.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(sampleRate);
        EffectRig rig(kNonLinear, {.sampleRate = sampleRate});
        rig.load({{"Mix", 1.0f}, {"Shape", 1.0f}});
        // The sound of the old layout must not go round the gate's combs for ever.
        rig.process(noise(20000));
        rig.set("Shape", 0.0f);
        rig.set("RevTime", 1.0f);
        const auto threeSeconds = static_cast<std::size_t>(3 * sampleRate);
        rig.processSilence(threeSeconds);
        const Signal response = rig.process(impulse(threeSeconds)).left;
        const double open = levelDb(response, 0.2, 0.4, sampleRate);
        EXPECT_NEAR(levelDb(response, 0.5, 0.7, sampleRate), open, 6.0);
        EXPECT_LT(levelDb(response, 1.8, 3.0, sampleRate), open - 55.0);
    }
}

TEST(NonLinearReverb, LaysOutItsGateAtHalfTheRateAboveTheReferenceUnlessItWouldOverrunTheRing) {
    // After a new layout the gate stays silent until it has filled: for its diffusers and its first four segments,
    // and two frames more. Fully wet, the output is exactly 0 for so long after the layout changes.
    const auto silentAfterALayout = [](float sampleRate, float time) {
        EffectRig rig(kNonLinear, {.sampleRate = sampleRate});
        rig.load({{"Mix", 1.0f}, {"RevTime", time}});
        rig.process(noise(1000, 0.5f));
        rig.set("PreDelay", 0.01f);
        const Signal output = rig.process(noise(400000, 0.5f)).left;
        const auto first = std::ranges::find(output, 0.0f);
        return std::find_if(first, output.end(), [](float sample) { return sample != 0.0f; }) - first;
    };
    const auto gateFilling = [](float sampleRate, float time, int stretch) {
        const float d = time * time * 0.716f * (sampleRate / static_cast<float>(stretch));
        const int multiplier = static_cast<int>(d) / 2520;
        const float scale = std::max(static_cast<float>(multiplier) * 0.1f * sampleRate / 48000.0f, 0.005f);
        int frames = 2;
        for (const int length : {659, 971, 1433, 2113, 3119, 4603})
            frames += static_cast<int>(scale * static_cast<float>(length));
        for (const int length : {2520, 504, 360, 315})
            frames += stretch * length * multiplier;
        return frames;
    };
    // At 192 kHz the layout at half the rate outgrows the 1.65 s ring from a Time of 0.9574 (917 ms) on.
    for (const auto& [sampleRate, time, stretch] :
         {std::tuple{96000.0f, 1.0f, 2}, {192000.0f, 0.9f, 2}, {192000.0f, 0.95f, 2}, {192000.0f, 0.96f, 4}}) {
        EXPECT_EQ(silentAfterALayout(sampleRate, time), gateFilling(sampleRate, time, stretch))
            << sampleRate << " " << time;
    }
}

TEST(NonLinearReverb, StartsEachGatedLayoutAtTheBeginningOfItsRing) {
    // The swell carries on from where the ring stands, and so finds what it left there before a spell of the gate
    // at other ages: the same after a whole turn of the ring more, and other after half a turn more.
    const auto swellAfterAGate = [](std::size_t silentFrames) {
        EffectRig rig(kNonLinear);
        rig.load({{"Mix", 1.0f}, {"Shape", 1.0f}});
        rig.processSilence(silentFrames);
        rig.process(noise(100000, 0.5f));
        rig.set("Shape", 0.0f);
        rig.process(noise(10000, 0.5f, 2));
        rig.set("Shape", 1.0f);
        return rig.process(noise(40000, 0.5f, 3)).left;
    };
    const auto turn = static_cast<std::size_t>(1.65 * 44100.0) + 1;
    const Signal reference = swellAfterAGate(1000);
    EXPECT_EQ(largestDifference(swellAfterAGate(1000 + turn), reference), 0.0f);
    EXPECT_GT(largestDifference(swellAfterAGate(1000 + turn / 2), reference), 0.01f);
}

TEST(NonLinearReverb, GatesSwellsAndWidensToTheLastBit) {
    // Each shape's width, and the swell's louder right side, in the order of their terms; then a gate laid out over
    // what the swell left in the ring, which the layout finds where its first one began. Other orders round otherwise.
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    const auto expectSamples = [](const StereoSignal& output, std::initializer_list<Sample> samples) {
        for (const Sample& expected : samples) {
            EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
            EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
        }
    };
    EffectRig gated(kNonLinear);
    gated.load({{"Width", 0.37f}, {"Mix", 0.8f}});
    Signal left = noise(12000, 0.7f, 3);
    Signal right = noise(12000, 0.7f, 4);
    left.resize(24064, 0.0f);
    right.resize(24064, 0.0f);
    expectSamples(gated.process(left, right), {Sample{2106, -0.0292809047f, -0.215270102f}});

    EffectRig swell(kNonLinear);
    swell.load({{"Shape", 1.0f}, {"RevTime", 0.1f}, {"Width", 0.37f}, {"Mix", 0.8f}});
    left = noise(32768, 0.7f, 3);
    right = noise(32768, 0.7f, 4);
    constexpr std::size_t kSwitch = 12032;
    StereoSignal output = swell.process(SignalView(left).first(kSwitch), SignalView(right).first(kSwitch));
    swell.set("Shape", 0.0f);
    const StereoSignal after = swell.process(SignalView(left).subspan(kSwitch), SignalView(right).subspan(kSwitch));
    output.left.insert(output.left.end(), after.left.begin(), after.left.end());
    output.right.insert(output.right.end(), after.right.begin(), after.right.end());
    expectSamples(output, {Sample{8000, 0.388615787f, 0.236560941f}, Sample{24000, -0.22720325f, 0.0651648194f},
                           Sample{32000, 0.160612956f, 0.33553189f}});
}

TEST(NonLinearReverb, CountsItsPreDelayAsTheRateTimesTheTime) {
    // 10.7483 ms at 44.1 kHz: the rate times the time is 474 frames, where the time in seconds times the rate would
    // round down to 473.
    const auto onsetWith = [](float preDelay) {
        EffectRig rig(kNonLinear);
        rig.load({{"Mix", 1.0f}, {"PreDelay", preDelay}});
        return static_cast<int>(onset(rig.process(impulse(20000)).left, 1e-4f));
    };
    EXPECT_EQ(onsetWith(0.207348f) - onsetWith(0.0f), 474);
}

TEST(NonLinearReverb, SwellsInReverse) {
    EffectRig rig(kNonLinear);
    rig.load({{"Mix", 1.0f}, {"Shape", 1.0f}, {"RevTime", 1.0f}, {"Width", 0.0f}});
    const StereoSignal response = rig.process(impulse(88200));
    EXPECT_GT(levelDb(response.left, 0.7, 0.9), levelDb(response.left, 0.0, 0.2) + 15.0);
    EXPECT_NEAR(levelDb(response.right, 0.7, 0.9) - levelDb(response.left, 0.7, 0.9), decibels(1.155), 0.01);
}

TEST(NonLinearReverb, DelaysTheDrySignal) {
    EffectRig rig(kNonLinear);
    rig.load({{"Mix", 0.0f}});
    rig.set("DryDelay", 0.5f);
    rig.processSilence(44100);
    const StereoSignal output = rig.process(impulse(20000), Signal(20000));
    EXPECT_EQ(onset(output.left), 16537u);
    EXPECT_EQ(peak(output.left), 1.0f);
    EXPECT_EQ(peak(output.right), 0.0f);
}

TEST(SpringChirp, IsTheSameSweepAtEveryRate) {
    for (const auto& [sampleRate, taps, peakTap, energy] :
         {std::tuple{44100.0f, 244u, 16u, 5.49}, {88200.0f, 244u, 16u, 5.49}, {96000.0f, 266u, 18u, 5.98}}) {
        SpringChirp chirp;
        chirp.prepare(sampleRate);
        const SignalView response = chirp.response();
        ASSERT_EQ(response.size(), taps);
        EXPECT_EQ(peakIndex(response), peakTap);
        EXPECT_NEAR(std::pow(rms(response), 2.0) * taps, energy, 0.02);
        EXPECT_NEAR(peak(lastFrames(response, 4)), 0.002f, 0.0005f);
        int crossings = 0;
        for (std::size_t tap = 1; tap < taps; ++tap)
            crossings += response[tap - 1] * response[tap] < 0.0f ? 1 : 0;
        EXPECT_EQ(crossings, 108);

        Signal output = impulse(4000);
        chirp.process(output);
        EXPECT_NEAR(static_cast<double>(peakIndex(output)) / sampleRate, 16 * 3 / kRate, 0.0003);
    }
}

TEST(SpringReverb, ChirpsAtAQuarterOfTheMonoSum) {
    // Until the tank's first tap, the wet signal is the chirp alone, fed with half the sum of the channels.
    EffectRig rig(kSpring);
    rig.load({{"Mix", 1.0f}, {"PreDelay", 0.0f}});
    const auto beforeTank = static_cast<std::size_t>(0.05 * std::pow(0.72, 3) * 0.2 * kRate);
    const Signal output = rig.process(impulse(beforeTank)).left;

    SpringChirp chirp;
    chirp.prepare(static_cast<float>(kRate));
    // The chirp itself passes a steady level at half the sum of its response.
    Signal ones(3000, 1.0f);
    chirp.process(ones);
    const float steady = ones.back();
    const SignalView response = chirp.response();
    EXPECT_NEAR(steady, 0.5 * std::accumulate(response.begin(), response.end(), 0.0), 1e-4);

    chirp.prepare(static_cast<float>(kRate));
    Signal expected = impulse(beforeTank, 2.0f * 0.5f);
    chirp.process(expected);
    for (float& sample : expected)
        sample *= 0.2f;
    EXPECT_LT(largestDifference(output, expected), 1e-6f);
    EXPECT_GT(peak(output), 0.01f);
}

TEST(SpringReverb, ChirpsWhatItHeardThePreDelayEarlierAtEveryBlockStart) {
    // Blocks of noise a little longer than a run of the chirp: each block starts with a run that the chirp heard in
    // earlier blocks, or partly in this one. Until the tank's first tap the wet signal is the chirp of the delayed half
    // sum alone.
    const auto beforeTank = static_cast<std::size_t>(0.05 * std::pow(0.72, 3) * 0.2 * kRate);
    const Signal left = noise(2000, 0.5f, 1);
    const Signal right = noise(2000, 0.5f, 2);
    for (const std::size_t preDelay : {1u, 62u, 63u, 64u, 65u, 130u}) {
        SCOPED_TRACE(testing::Message() << "pre-delay of " << preDelay << " frames");
        EffectRig rig(kSpring, {.blockFrames = 100});
        // 250 ms at full scale, squared.
        const float setting = std::sqrt((static_cast<float>(preDelay) + 0.5f) / (0.25f * static_cast<float>(kRate)));
        rig.load({{"Mix", 1.0f}, {"PreDelay", setting}});
        const std::size_t frames = preDelay + beforeTank;
        const Signal output = rig.process(SignalView(left).first(frames), SignalView(right).first(frames)).left;

        Signal expected(frames);
        for (std::size_t frame = preDelay; frame < frames; ++frame)
            expected[frame] = 0.5f * (left[frame - preDelay] + right[frame - preDelay]);
        SpringChirp chirp;
        chirp.prepare(static_cast<float>(kRate));
        chirp.process(expected);
        for (float& sample : expected)
            sample *= 0.2f;
        EXPECT_LT(largestDifference(output, expected), 1e-6f);
        EXPECT_GT(peak(output), 0.01f);
    }
}

TEST(SpringReverb, ChirpsFeedsBackAndWidensToTheLastBit) {
    // The chirp summed tap after tap, the two undamped lines of the tank read as they are, and each side's chirp, early
    // tap and width in the order of their terms. Other orders round otherwise.
    EffectRig rig(kSpring);
    rig.load({{"Width", 0.37f}, {"Mix", 0.8f}});
    const StereoSignal output = rig.processNoiseThenSilence(12000, 24064, 0.7f, 3, 4);
    for (const StereoSample& expected :
         {StereoSample{8477, -0.203230947f, -0.0318358801f}, StereoSample{16000, -0.00606388459f, -0.0057226331f},
          StereoSample{20000, -0.00988895725f, -0.00944886636f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

TEST(SpringReverb, TiltsItsBass) {
    const auto bassLevel = [](float lowCut) {
        EffectRig rig(kSpring);
        rig.load({{"Mix", 1.0f}, {"LowCut", lowCut}});
        return responseAt(rig.process(impulse(220500)).left, 10.0, kRate);
    };
    EXPECT_NEAR(bassLevel(0.0f) / bassLevel(0.5f), 4.0, 0.1);
    EXPECT_LT(bassLevel(1.0f) / bassLevel(0.5f), 0.05);
}

TEST(EconomyReverb, ShrinksItsLinesWithItsSize) {
    // Without feedback the channels are alike until the earlier of the two taps, at 0.79^4 * 0.72 of the longest line.
    for (const auto& [size, longestLine] : {std::pair{1.0f, 8731.8}, {0.0f, 3969.0}}) {
        EffectRig rig(kEconomy);
        rig.load({{"Mix", 1.0f}, {"RevTime", 0.0f}, {"Width", 1.0f}});
        rig.set("Size", size);
        rig.processSilence(44100);
        StereoSignal output = rig.process(impulse(10000));
        std::ranges::transform(output.left, output.right, output.left.begin(), std::minus{});
        EXPECT_EQ(onset(output.left, 1e-4f), static_cast<std::size_t>(std::pow(0.79, 4) * 0.72 * longestLine) + 1);
    }
}

TEST(EconomyReverb, MixesItsTapsToTheLastBit) {
    // A size that is not a round share of the lines, and a width that lends each side some of the other's taps. The
    // samples pin the order of the side mix's terms: another order rounds differently.
    EffectRig rig(kEconomy);
    rig.load({{"Size", 0.37f}, {"Width", 0.3f}, {"Mix", 0.8f}});
    const StereoSignal output = rig.process(noise(12000, 0.7f, 3));
    struct Sample {
        std::size_t frame;
        float left;
        float right;
    };
    for (const Sample& expected :
         {Sample{3000, -0.236288637f, -0.271858573f}, Sample{6000, -0.147150055f, -0.224264219f},
          Sample{9000, 0.125072464f, 0.274321586f}, Sample{11999, 0.0123976134f, -0.00125750899f}}) {
        EXPECT_EQ(output.left[expected.frame], expected.left) << expected.frame;
        EXPECT_EQ(output.right[expected.frame], expected.right) << expected.frame;
    }
}

} // namespace
} // namespace Nimb::T7M
