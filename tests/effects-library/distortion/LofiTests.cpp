/*
 * Drives the lofi effects through an EffectRig and checks what comes out, by two methods. Some
 * tests measure: the amplitude at one frequency, a peak, a displayed text. The others rebuild the
 * expected output frame by frame in plain float arithmetic and compare it with ASSERT_EQ, so each
 * expression there must keep its order, grouping and float type, since a rounding change in the
 * last bit fails. Where an effect is random, the test saves kvRandom's thread state, runs the rig,
 * puts the state back and draws the same numbers in the same order. An added, dropped or moved
 * draw therefore shifts everything after it.
 */
#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/Meters.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/blocks/generators/WaveTable.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/SharedTypes.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Nimb::T7M {
namespace {

using namespace Testing;

// Serves both as a length of one second in frames and as the sample rate handed to the signal and
// measuring helpers. The frame-exact tests compute their coefficients from it, so it has to equal
// the rate a rig runs at when none is given.
constexpr std::size_t kSecond = 44100;

// The result is as long as the first signal. The transform stops at the shorter of the two, so a
// longer second signal is cut off, and a shorter one leaves the last frames as they were created.
Signal difference(SignalView first, SignalView second) {
    Signal result(first.size());
    std::ranges::transform(first, second, result.begin(), std::minus());
    return result;
}

TEST(LofiEffects, LeaveTheInputAloneAtTheirDefaults) {
    const Signal input = noise(4000, 0.5f);
    // No parameter is set on these rigs, so this pins the defaults. Only the right channel is
    // compared, and the id is printed to tell which effect failed.
    for (const char* id :
         {"@T7DigitalDistortion", "@T7ProfiledDistortion", "@T7ProfiledEQ", "@T7VinylNoise", "@T7VolumeMods"})
        EXPECT_LT(largestDifference(EffectRig(id).process(input).right, input), 1e-6f) << id;
}

TEST(DigitalDistortion, ReadsTypedValuesByItsOwnLaws) {
    EffectRig rig("@T7DigitalDistortion");
    const kvParameterType& bits = rig.type("DigitalBits");
    // With 16 bits at 0 and 2 bits at 1, a straight line would put 8 bits at (16 - 8) / 14 =
    // 0.571. The expected 0.2333 shows that typed text has to pass through a curved law.
    EXPECT_NEAR(bits.fromText("8", 0.0f), 0.2333f, 1e-4f);
    // A value is turned into text and read back. The tolerance leaves room for the digits that the
    // text drops.
    for (const float value : {0.05f, 0.5f, 0.95f})
        EXPECT_NEAR(bits.fromText(bits.getDisplayText(value), 0.0f), value, 1e-3f);

    const kvParameterType& rate = rig.type("DigitalRate");
    EXPECT_EQ(rate.getDisplayText(0.0f), "50.0 kHz");
    // The second argument, 0.5, differs from the expected 0, so returning that argument unchanged
    // would fail. A typed 30000 has to land exactly on the end that is displayed as 50.0 kHz.
    EXPECT_EQ(rate.fromText("30000", 0.5f), 0.0f);
    EXPECT_NEAR(rate.fromText("4472", 0.0f), 0.5f, 1e-3f);
}

TEST(DigitalDistortion, RoundsOutwardsAtTwoBitsAndMakesUpForIt) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 1}, {"DigitalRate", 0}, {"DigitalStutter", 0}, {"DigitalEnv", 0}});
    // One step of 0.5 at a gain of 0.2. The right channel rounds upwards only from 0.26, so it keeps one half-wave.
    const StereoSignal output = rig.process(sine(kSecond, 441, kSecond, 0.25f));
    // The fundamental of a square wave is 4 / pi times its height: 0.1 * 1.273 = 0.127. The height
    // of 0.1 is the step of 0.5 times the gain of 0.2.
    const double square = 0.1 * 4.0 / std::numbers::pi;
    // With one half-wave gone, half of the fundamental is left, about 0.064. At 441 Hz a period is
    // 100 frames, so the last 10000 frames hold 100 whole periods, taken long after the start.
    EXPECT_NEAR(amplitudeAt(lastFrames(output.right, 10000), 441, kSecond), square / 2, 0.004);
    rig.set("DigitalStereo", 0.0f);
    EXPECT_NEAR(amplitudeAt(rig.process(sine(kSecond, 441, kSecond, 0.25f)).left, 441, kSecond), square, 0.004);
}

TEST(DigitalDistortion, AliasesAtTheControlRateWhenHoldsAreLong) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 0}, {"DigitalRate", 1}, {"DigitalStutter", 0}, {"DigitalEnv", 0}});
    const Signal output = rig.process(sine(kSecond, 1000, kSecond, 0.5f)).left;
    // A hold of 32 frames samples at 44100 / 32 = 1378.1 Hz, so the 1000 Hz tone folds down to
    // 378.1 Hz. Holding a value weighs that tone by sin(x) / x with x = pi * 378.1 / 1378.1 =
    // 0.862, which is 0.88, and 0.88 * 0.5 gives the 0.44.
    EXPECT_NEAR(amplitudeAt(output, kSecond / 32.0 - 1000, kSecond), 0.44, 0.02);
}

TEST(DigitalDistortion, MixesTheWetSignalAndTheRestOfTheInputByTheEnvelopesShareOfTheDepth) {
    // Full depth, full envelope, no hold, no glitch, no input high-pass, both smoothers at 20 kHz; at 16 bits, and at
    // fewer bits, where each step is the quantiser's inverse scale times its level correction.
    for (const float bitsValue : {0.0f, 0.63f, 0.9f}) {
        EffectRig rig("@T7DigitalDistortion");
        rig.load({{"DigitalDepth", 1},
                  {"DigitalBits", bitsValue},
                  {"DigitalRate", 0},
                  {"DigitalStutter", 0},
                  {"DigitalInputLP", 1},
                  {"DigitalWetLP", 1},
                  {"DigitalStereo", 0}});
        // The first two coefficients multiply by this inverse, while the DC one below divides by
        // the rate. The two forms can differ in the last bit, so they can't be made alike without
        // risking the exact comparison.
        const float inverseRate = 1.0f / static_cast<float>(kSecond);
        const float lowpass =
            onePoleCoefficient(kvParameterTypeExp(100.0f, 20000.0f, "Hz").toPlain(1.0f) * inverseRate);
        const float smoothing = onePoleCoefficient(kvTypeFreqHigh.toPlain(1.0f) * inverseRate);
        const float dcCoefficient = onePoleCoefficient(5.0f / static_cast<float>(kSecond));
        const float envelopeCoefficient = coefficientForLogRate(4.6f, static_cast<float>(kSecond));
        const float bits = rig.type("DigitalBits").toPlain(bitsValue);
        // Steps per polarity: 2 bits give 2 steps of 0.5 each, 16 bits give 32768.
        const float steps = std::exp2(bits - 1.0f);
        const float inverse = 1.0f / steps;
        // The level correction rises in a line from 0.2 at 2 bits to 1 at 7 bits, with 0.6 halfway
        // at 4.5. Both branches give 1 at 7 bits, so the gain doesn't jump there.
        const float gain = bits < 7.0f ? 1.0f - 0.8f * (1.0f - (bits - 2.0f) * 0.2f) : 1.0f;
        constexpr float kBoost = 3.0f;

        float low = 0.0f, dc = 0.0f, envelopePeak = 0.0f, envelope = 0.0f, smooth = 0.0f;
        const Signal input = noise(3000, 0.4f);
        Signal expected;
        for (const float sample : input) {
            low += (sample - low) * lowpass;
            // Subtracting zero is where an input high-pass would take its share, which is off
            // here. What the filter keeps from the quantiser goes into the rest and is added back
            // unquantised in the final mix.
            const float band = low - 0.0f;
            const float rest = sample - band;
            // The cast cuts towards zero, so adding 0.98 first rounds outwards for nearly all
            // values. At 2 steps, 0.25 gives int(1.48) = 1, while 0.005 gives int(0.99) = 0. The
            // negative branch mirrors this on the magnitude, because a cast of the signed sum
            // would not be symmetrical.
            const float held = band >= 0.0f
                                   ? static_cast<float>(static_cast<int>(band * steps + 0.98f)) * inverse * gain
                                   : -static_cast<float>(static_cast<int>(0.98f - band * steps)) * inverse * gain;
            dc += (held - dc) * dcCoefficient;
            // The slow average is updated before it is subtracted, so it already contains the
            // current sample. Swapping the two steps changes every frame.
            const float y = held - dc;
            const float level = std::max(std::abs(sample) * 6.0f, std::abs(sample) * 6.0f + 1e-8f);
            // The peak jumps to a louder level at once and falls back slowly, and the second
            // smoother then rounds off the jump. With the factor of 6 above, a steady input of 1/6
            // is enough for a full envelope.
            envelopePeak = level > envelopePeak ? level : envelopePeak + (level - envelopePeak) * envelopeCoefficient;
            envelope += (envelopePeak - envelope) * envelopeCoefficient;
            // The constants stand for an envelope amount of 1, where the share is the envelope
            // itself, limited to 1.
            const float share = 1.0f - 1.0f + 1.0f * std::min(1.0f, envelope);
            // While the share is below the full depth of 1 it is tripled and limited: 0.2 becomes
            // 0.6, and from about a third upwards the effect is fully in.
            const float depth = 1.0f > share ? std::min(1.0f, share * kBoost) : share;
            smooth += (y - smooth) * smoothing;
            // At depth 0 this gives back the input, and at depth 1 the smoothed wet signal plus
            // the part that went round the quantiser.
            expected.push_back(sample + depth * (smooth + rest - sample));
        }
        const Signal output = rig.process(input).left;
        // ASSERT rather than EXPECT stops at the first differing frame. The filters carry their
        // state on, so one wrong frame would be followed by thousands more.
        for (std::size_t frame = 0; frame < input.size(); ++frame)
            ASSERT_EQ(output[frame], expected[frame]) << bits << " " << frame;
    }
}

TEST(DigitalDistortion, RepeatsAChunkTwice) {
    EffectRig rig("@T7DigitalDistortion");
    rig.load({{"DigitalDepth", 1}, {"DigitalBits", 0}, {"DigitalRate", 0}, {"DigitalStutter", 1}, {"DigitalEnv", 0}});
    const Signal output = rig.process(impulse(8000, 1.0f, 100)).left;
    // About 45 ms, and 62 whole periods of 32 frames. The impulse at frame 100 has to return at
    // 2084 and 4068. A third return would come at 6052, inside the stretch from 5952 that must be
    // silent.
    constexpr std::size_t kChunk = 1984;
    EXPECT_GT(output[100 + kChunk], 0.6f);
    EXPECT_GT(output[100 + 2 * kChunk], 0.6f);
    EXPECT_LT(peak(SignalView(output).subspan(3 * kChunk)), 0.01f);
}

TEST(VolumeMods, TakesBothSwingsFromTheDepthTwiceAndMultipliesTheGainsInTurn) {
    // Without drift, variation or dropouts nothing random reaches the sound: each frame's gain is the dropout
    // factor times the fast swing times the slow one, the depth taken to the power 1.5 and entering each share and
    // each swing.
    struct Setting {
        float depth, balance, stereo;
    };
    for (const Setting setting : {Setting{0.8f, 0.3f, 0.6f}, Setting{0.55f, 0.8f, 0.2f}}) {
        EffectRig rig("@T7VolumeMods");
        rig.load({{"VolDepth", setting.depth},
                  {"VolVary", 0},
                  {"VolBalance", setting.balance},
                  {"VolFastDrift", 0},
                  {"VolSlowDrift", 0},
                  {"VolStereo", setting.stereo},
                  {"VolDropOuts", 0}});
        const auto sr = static_cast<float>(kSecond);
        const float fastRate = rig.type("VolFastRate").toPlain(rig.get("VolFastRate"));
        const float slowRate = rig.type("VolSlowRate").toPlain(rig.get("VolSlowRate"));
        // This power of 1.5 goes into the shares and then multiplies each swing again, so a full
        // share swings by the cube of the depth.
        const float g = std::pow(setting.depth * rig.get("VolDepthOffset"), 1.5f);
        const float b = setting.balance;
        // Below the middle the fast swing keeps its full share and the slow one fades in; above it
        // the roles change. A balance of 0.3 gives the slow one 0.6 of its share, 0.8 gives the
        // fast one 0.4, and at 0.5 both are full.
        const float fastShare = b < 0.5f ? g : (2.0f - 2.0f * b) * g;
        const float slowShare = b < 0.5f ? 2.0f * b * g : g;
        const float m = slowShare * 1.0f * g;
        const float o = fastShare * 1.0f * g;
        const float offset = 0.5f * setting.stereo;
        // Maps the wave from -1..1 to 0..1. The lower limit stops a table value slightly below -1
        // from turning the gain's target negative.
        const auto lfo = [](float u) { return std::max(0.0f, 0.5f * kSkewedSine.at(u) + 0.5f); };
        // One subtraction is enough, because a phase of at most 1 plus an offset of at most 0.5
        // stays below 2. The test is strict, so a phase of exactly 1 is passed to the table as it
        // is.
        const auto wrap = [](float u) { return u > 1.0f ? u - 1.0f : u; };
        float fastPhase = 0.75f, slowPhase = 0.75f;
        const Signal input = noise(3000, 0.7f);
        StereoSignal expected;
        for (const float sample : input) {
            // The phases move before they are read, so the first frame already lies one step past
            // 0.75.
            fastPhase = wrap(fastPhase + fastRate / sr);
            slowPhase = wrap(slowPhase + slowRate / sr);
            const float dropout = Fendrel::Dsp::blend(1.0f, 1.0f, 1.0f);
            const auto gain = [&](float fast, float slow) {
                return dropout * Fendrel::Dsp::blend(1.0f, lfo(fast), o) * Fendrel::Dsp::blend(1.0f, lfo(slow), m);
            };
            expected.left.push_back(sample * gain(fastPhase, slowPhase));
            // At full stereo the right channel runs half a cycle away from the left, in both the
            // fast and the slow swing.
            expected.right.push_back(sample * gain(wrap(fastPhase + offset), wrap(slowPhase + offset)));
        }
        const StereoSignal output = rig.process(input);
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            ASSERT_EQ(output.left[frame], expected.left[frame]) << setting.depth << " " << frame;
            ASSERT_EQ(output.right[frame], expected.right[frame]) << setting.depth << " " << frame;
        }
    }
}

TEST(VolumeMods, SwingsByTheCubeOfItsDepthInOppositeChannels) {
    EffectRig rig("@T7VolumeMods");
    rig.load({{"VolDepth", 0.8f}, {"VolVary", 0}, {"VolBalance", 0}, {"VolStereo", 1}});
    const StereoSignal gain = rig.process(constant(kSecond, 1.0f));
    // The left starts near phase 0.75, where the wave is at its top and the gain is 1. The right
    // starts at 0.75 + 0.5 - 1 = 0.25, at the bottom, and loses the full swing of 0.8 cubed =
    // 0.512.
    EXPECT_NEAR(gain.left.front(), 1.0f, 1e-3f);
    EXPECT_NEAR(gain.right.front(), 1.0f - 0.512f, 1e-3f);
    // Subtracting the opposite channels cancels the level they share and leaves the swing alone,
    // so its rate can be measured as the frequency of a tone.
    EXPECT_NEAR(toneFrequency(difference(gain.left, gain.right), kSecond), 10.0, 0.05);
}

TEST(VolumeMods, DropsOutOnlyWhenAskedTo) {
    for (const float dropouts : {0.0f, 1.0f}) {
        EffectRig rig("@T7VolumeMods");
        rig.load({{"VolDepth", 0.5f}, {"VolDropOuts", dropouts}});
        const float lowest = std::ranges::min(rig.process(constant(3 * kSecond, 1.0f)).left);
        // At a depth of 0.5 each swing takes off up to 0.5 cubed = 0.125. Both at their lowest
        // leave 0.875 * 0.875 = 0.766, just above the limit of 0.76, while a dropout goes down
        // almost to silence. The three seconds give the random dropouts time to occur.
        EXPECT_TRUE(dropouts > 0.0f ? lowest < 0.02f : lowest > 0.76f) << lowest;
    }
}

TEST(Vinyl, TracesHissesPopsAndClicksInItsOwnOrder) {
    // The whole player step by step on the same random numbers, over loud passages that open the gate and quiet ones
    // where it holds and releases.
    EffectRig rig("@T7Vinyl");
    rig.load({{"Drive", 0.7f},
              {"Reso", 0.35f},
              {"Freq", 0.6f},
              {"Saturation", 0.3f},
              {"Noise", 0.8f},
              {"Density", 0.9f},
              {"Tone", 0.4f},
              {"Pops", 0.9f},
              {"Hold", 0.1f},
              {"Release", 0.2f}});
    // Saved once the rig is set up, right before the input is made. Whatever runs between here and
    // the processing must not draw from this generator, or the replay would begin at another
    // number than the effect did.
    const std::uint32_t seed = kvRandom::threadState();
    Signal input = noise(6000, 0.3f);
    // The gate opens when the two channels sum to more than 0.003. A sample of 0.2 shrinks to
    // 0.001 here and sums to 0.002, so the gate is left to hold and then release.
    for (std::size_t frame = 2000; frame < 4500; ++frame)
        input[frame] *= 0.005f;
    const StereoSignal output = rig.process(input);
    kvRandom::threadState() = seed;

    const auto sr = static_cast<float>(kSecond);
    const auto value = [&](const char* id) { return rig.get(id); };
    const auto plain = [&](const char* id) { return rig.type(id).toPlain(rig.get(id)); };
    // Damping falls as the resonance rises, here to 1 - 0.7 * 0.35 = 0.755. The drive below is
    // turned down along with it, and the filter coefficient is limited to 1 when the frequency is
    // high for the sample rate.
    const float q = 1.0f - 0.7f * value("Reso");
    const float driveGain = (1.0f - 0.3f * value("Reso")) * 16.0f * (value("Drive") * value("Drive"));
    const float k = std::min(1.0f, 2.0f * std::numbers::pi_v<float> * plain("Freq") / sr);
    const float shape = 1.0f - value("Saturation") * value("Saturation");
    const float wide = value("Wide") < 0.5f ? 1.0f : -1.0f;
    const float x = value("Noise");
    // Both branches give 0.25 at the middle, so the curve has no jump. Above it the level climbs
    // faster: 0.8 gives 10 * 0.09 + 0.25 = 1.15.
    const float noiseTarget = x < 0.5f ? x * x : 10.0f * ((x - 0.5f) * (x - 0.5f)) + 0.25f;
    // The longest pause between clicks in seconds, from about 5.4 at density 0 down to 0.05 at
    // density 1. The 0.9 set here gives about 0.08.
    const float longestInterval = std::exp(1.69f - 4.69f * value("Density"));
    const float probability = 0.07f * value("Density") + 0.01f;
    const float clickDamping = 0.35f * value("Tone") + 0.35f;
    const float spread = 0.5f * value("Tone") + 0.16f;
    const float w = plain("Tone") / sr;
    const float base = (6.7f - 8.0f * w) * w;
    const float pops = value("Pops");
    const int holdLength = static_cast<int>(plain("Hold") * sr);
    // A factor per frame. The setting of 0.2 gives exp(4.06), about 58 per second, so the gate
    // falls to 1/e in some 17 ms. The full range of the setting slows this down a thousandfold.
    const float release = std::exp(-std::exp(5.44f - 6.9077f * value("Release")) / sr);
    const float hissCoefficient = 500.0f / sr, popDecay = 32.0f / sr;

    float gate = 0.0f, noiseLevel = 0.25f * noiseTarget, popValue = 0.0f, routing = 0.0f, s1 = 0.0f, s2 = 0.0f;
    float clickCoefficient = 0.0f;
    // The hold starts as already used up, so a gate that has not opened yet goes straight to the
    // release branch.
    int hold = holdLength, mark = -1, clickCountdown = 0;
    // The first pop is timed from the saved state itself, scaled by 2^-23 to seconds, without
    // drawing a number. A state of 4194304 would give half a second.
    auto popCountdown = static_cast<int>(static_cast<float>(seed) * 0x1p-23f * sr);
    float band[2] = {}, low[2] = {}, clickBand[2] = {}, clickLow[2] = {};
    bool changed = true;
    StereoSignal expected;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        if (frame % 128 == 0) {
            // A count of 0 makes a click fire in this same frame, because the count is lowered
            // before it is tested. This happens after a change of settings, or when the pending
            // pause is longer than the current density allows.
            if (changed || static_cast<float>(clickCountdown) > longestInterval * sr)
                clickCountdown = 0;
            changed = false;
            // In the first block the gate is still 0, so the noise level drops to 0. The first
            // loud frame then finds it below a fifth of the target and lifts it to 0.4 of the
            // target.
            noiseLevel = std::min(noiseLevel, 0.4f * gate);
        }
        const float in[2] = {input[frame] + 1e-8f, input[frame] + 1e-8f};
        float out[2] = {in[0], in[1]};
        // Each loud frame restarts the hold from zero. The gate keeps its level while the hold
        // counts up and only then shrinks by the release factor.
        if (std::abs(in[0] + in[1]) > 0.003f) {
            gate = noiseTarget;
            hold = 0;
            if (noiseLevel < 0.2f * noiseTarget)
                noiseLevel = 0.4f * noiseTarget;
        } else if (hold < holdLength) {
            ++hold;
        } else {
            gate *= release;
        }
        float h[2];
        for (int c = 0; c < 2; ++c) {
            // The high-pass uses the band and low values of the previous frame, the band then uses
            // the new high-pass, and the low uses the new band. Another order is another filter.
            h[c] = in[c] - q * band[c] - low[c];
            band[c] += k * h[c];
            low[c] += k * band[c];
        }
        // One number per frame does several jobs below: it sizes the pop, serves as the hiss,
        // decides on a crackle and scales the click. A pop replaces it with a second draw, and the
        // later steps in that frame must use the new one.
        float u = kvRandom::unipolar();
        --popCountdown;
        for (int c = 0; c < 2; ++c) {
            const float e = std::abs(h[c]);
            // The curve depends on the magnitude only, so it rectifies. With full saturation the
            // shape is 0 and the magnitude itself remains; with none it is 4 times the square. The
            // right channel's sign is turned unless Wide is below 0.5.
            out[c] += ((4.0f * (e * e) - e) * shape + e) * driveGain * (c == 1 ? wide : 1.0f);
        }
        // A pop comes when the countdown runs out, and possibly an extra one when it passes the
        // mark. Only the first restarts the countdown, at 0.8 to 1.8 seconds.
        if (popCountdown < 0 || popCountdown == mark) {
            popValue += (u - 0.5f) * 4.0f * (pops * pops) * gate;
            if (popCountdown < 0)
                popCountdown = static_cast<int>((u + 0.8f) * sr);
            u = kvRandom::unipolar();
            if (u > 0.75f) {
                mark = -1;
                routing = 1.0f;
            } else {
                // A number of 0.5 gives 882, so the extra pop comes 882 frames, or 20 ms, before
                // the next regular one. Whether the mark is odd or even also picks the pop's path:
                // odd goes through the hiss filter, even straight to the click filter.
                mark = static_cast<int>(sr * 0.04f * u + 0.02f);
                routing = mark % 2 != 0 ? 1.0f : 0.0f;
            }
        }
        popValue += (1e-8f - popValue) * popDecay;
        s1 += hissCoefficient * (((popValue * routing + (u - 0.5f)) * noiseLevel + 1e-8f) - s1 - s2);
        s2 += hissCoefficient * s1;
        out[0] += s2;
        out[1] += s2;
        float d[2] = {1e-8f, 1e-8f};
        // The factor runs from -40 times the probability at 0 up to nearly 0 at the limit. Adding
        // and subtracting the filter's first stage makes the crackle differ between the channels.
        if (u < probability) {
            const float crackle = (u - probability) * 40.0f;
            d[0] = (s2 + s1) * crackle;
            d[1] = (s2 - s1) * crackle;
        }
        // A click overwrites a crackle of the same frame. It also retunes the click filter and
        // pulls the noise level a third of the way towards a random part of the gate's level.
        if (--clickCountdown < 0) {
            clickCoefficient = ((u - 1.0f) * spread + 1.0f) * base;
            noiseLevel += (0.4f * gate * u - noiseLevel) * 0.33f;
            // The fourth power favours short pauses: a number of 0.5 waits a sixteenth of the
            // longest, here about 219 of 3510 frames.
            clickCountdown = static_cast<int>((u * u) * (u * u) * longestInterval * sr);
            // Two more draws, left before right, made only in frames with a click. Moving them
            // ahead of the pop's second draw would swap the numbers.
            const float a = kvRandom::unipolar();
            const float b = kvRandom::unipolar();
            d[0] = a * a * (u * u) * gate;
            d[1] = b * b * (u * u) * gate;
        }
        // Routing is either 0 or 1, so a pop reaches the output by one path: here directly, or
        // above as part of the hiss.
        const float m = (1.0f - routing) * popValue;
        for (int c = 0; c < 2; ++c) {
            clickBand[c] += (m + d[c] - clickBand[c] * clickDamping - clickLow[c]) * clickCoefficient;
            clickLow[c] += clickCoefficient * clickBand[c];
            out[c] += clickLow[c];
        }
        expected.left.push_back(out[0]);
        expected.right.push_back(out[1]);
    }
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        ASSERT_EQ(output.left[frame], expected.left[frame]) << frame;
        ASSERT_EQ(output.right[frame], expected.right[frame]) << frame;
    }
}

TEST(Vinyl, AddsTheRectifiedSignalInOppositePolarities) {
    EffectRig rig("@T7Vinyl");
    rig.load({{"Drive", 0.25f}, {"Freq", 0}, {"Reso", 0}, {"Saturation", 1}, {"Noise", 0}});
    const Signal input = sine(kSecond, 2000, kSecond, 0.3f);
    const StereoSignal output = rig.process(input);
    // A drive of 0.25 gives 16 * 0.0625 = 1, and full saturation leaves the bare magnitude. A
    // rectified sine of height 0.3 has a second harmonic of 0.3 * 4 / (3 * pi) = 0.127, at twice
    // the 2000 Hz.
    EXPECT_NEAR(amplitudeAt(output.left, 4000, kSecond), 0.3 * 4 / (3 * std::numbers::pi), 0.003);
    // What the left gains over the input, the right has to lose, so the two differences are taken
    // in opposite order.
    EXPECT_LT(largestDifference(difference(output.left, input), difference(input, output.right)), 1e-5f);
}

TEST(Vinyl, HoldsItsNoiseUntilTheCommandCutsItShort) {
    EffectRig rig("@T7Vinyl");
    rig.load({{"Hold", 1}, {"Release", 1}});
    // Silence alone must stay silent. The noise begins only after the short constant below has
    // opened the gate.
    EXPECT_LT(peak(rig.processSilence(4000).left), 1e-5f);
    rig.process(constant(100, 0.1f));
    for (int block = 0; block < 700; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());
    EXPECT_GT(peak(rig.processSilence(kSecond).left), 1e-3f);

    EXPECT_TRUE(rig.effect().handleCommand(fourCharCode("T7zz"), nullptr, 0));
    rig.processSilence(2 * kSecond);
    // The results in this loop are dropped, since the tail may end at any of these blocks. What
    // counts is that it is reported as ended afterwards.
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
    // The start threshold begins ten times as high and relaxes towards its normal value. Without
    // these two seconds the weak burst would be measured against the raised bar.
    rig.processSilence(2 * kSecond);
    rig.effect().handleCommand(fourCharCode(command), nullptr, 0);
    // Only the left channel gets the burst. The half second measured afterwards begins half a
    // second after its end, so a short release has long faded by then.
    rig.process(noise(2000, burstLevel), Signal(2000));
    return amplitudeAt(lastFrames(rig.processSilence(kSecond).left, kSecond / 2), 60, kSecond);
}

TEST(VinylNoise, StartsOnATransientAndLastsForTheRelease) {
    // Twice the hum gain of 0.3, times 0.55 for the first floor of 0.25, of a triangle's fundamental behind a 400 Hz
    // low cut.
    EXPECT_NEAR(humAfterBurst(0.03f, 1.0f, "none"), 0.6 * 0.55 * 0.81 * 0.144, 0.002);
    EXPECT_LT(humAfterBurst(0.03f, 0.0f, "none"), 1e-4);
    // The detector weighs the left channel by 3, so a burst of 0.001 reaches 0.003 at most and
    // stays below the threshold of 0.008. The burst of 0.03 reaches up to 0.09.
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
        // All three event sources are zeroed before the list is loaded. The tested source has to
        // stay last in that list, because for the rumble or the white noise it overrides an
        // earlier 0.
        for (const char* id : events)
            rig.set(id, 0.0f);
        rig.load({{"NoiseRumbleVol", 0},
                  {"NoiseWhiteNoise", 0},
                  {"NoiseHumVol", 0},
                  {"NoiseDepth", 1},
                  {"NoiseCrackleRate", rate},
                  {source, 1}});
        // The effect adds its noise to the input, so subtracting the input leaves the noise alone.
        return peak(difference(rig.process(input).left, input));
    };
    for (const char* source : events) {
        EXPECT_GT(levelOf(source, 1.0f), 0.01f) << source;
        EXPECT_LT(levelOf(source, 0.0f), 1e-5f) << source;
    }
    // Rumble and hiss sound all the time and don't depend on the event rate, so they have to be
    // heard at rate 0 too.
    EXPECT_GT(levelOf("NoiseRumbleVol", 0.0f), 0.1f);
    EXPECT_GT(levelOf("NoiseWhiteNoise", 0.0f), 0.003f);
}

/// The generator's state after `count` more draws.
std::uint32_t stateAfterDraws(std::uint32_t state, int count) {
    // Leaves the thread's generator at the new state. A caller that goes on processing has to set
    // the state again first, as the test below does.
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
    // Three draws at the first frame, six in each of the 15435 frames and two more for the depth
    // and tone at frame 8820. The next rate draw falls on the frame after these.
    EXPECT_EQ(before, stateAfterDraws(kSeed, 3 + 6 * 15435 + 2));
    kvRandom::threadState() = before;
    rig.processSilence(1);
    const std::uint32_t after = kvRandom::threadState();
    // The 15436th frame draws its usual six and one for the rate. Depth and tone are not due again
    // before frame 17640.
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
    // Starts the noise, which the full release then keeps going. These 2000 frames and the 4096
    // below end before frame 8820, so no wander draw slips in and the groups of six stay aligned.
    hiss.process(noise(2000, 0.5f), Signal(2000));
    constexpr int kFrames = 4096;
    kvRandom::threadState() = kSeed;
    std::vector<Signal> draws(6, Signal(kFrames));
    // Deals the generator's numbers out in turn, so each of the six signals holds the draws of one
    // position within the frame.
    for (int frame = 0; frame < kFrames; ++frame)
        for (Signal& draw : draws)
            draw[frame] = kvRandom::bipolar();
    kvRandom::threadState() = kSeed;
    const Signal left = hiss.processSilence(kFrames).left;
    // A correlation scaled so that 1 means a scaled copy, whatever the sign. The best of eight
    // lags is taken because the filters delay the hiss. A silent output divides zero by zero,
    // which std::max passes over, so the result stays 0 and the first expectation fails.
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

TEST(VinylNoise, TracesItsSurfaceNoiseInItsOwnOrder) {
    // The whole surface step by step on the same random numbers, through a loud passage that starts the noise and a
    // quiet one with a click now and then: with the tone to either side, the noise following and ducking, a release
    // that ends and one that never does, and wandering settings.
    struct Setting {
        float sampleRate, vary, tone, follow, stereo, release;
    };
    for (const Setting setting :
         {Setting{44100.0f, 0.0f, 0.77f, 0.83f, 0.3f, 0.6f}, Setting{44100.0f, 0.0f, 0.23f, 0.17f, 0.6f, 1.0f},
          Setting{192000.0f, 0.7f, 0.6f, 1.0f, 1.0f, 0.8f}}) {
        EffectRig rig("@T7VinylNoise", {.sampleRate = setting.sampleRate});
        rig.load({{"NoiseDepth", 0.9f},
                  {"NoiseVary", setting.vary},
                  {"NoiseCrackleVol", 0.8f},
                  {"NoiseClickVol", 0.9f},
                  {"NoiseCrackleRate", 0.9f},
                  {"NoisePopsVol", 0.8f},
                  {"NoiseRumbleVol", 0.6f},
                  {"NoiseWhiteNoise", 0.9f},
                  {"NoiseTone", setting.tone},
                  {"NoiseStereo", setting.stereo},
                  {"NoiseHumVol", 0.7f},
                  {"NoiseEnvFollow", setting.follow},
                  {"NoiseRelease", setting.release},
                  {"NoiseDepthOffset", 0.9f}});
        const std::uint32_t seed = kvRandom::threadState();
        Signal left = noise(40000, 0.6f, 11), right = noise(40000, 0.05f, 12);
        for (std::size_t frame = 6000; frame < left.size(); ++frame) {
            // After frame 6000 only frames 16000 and 32000 carry a click of 0.3, on the left. The
            // rest is silent, so the release can be followed in between.
            left[frame] = frame % 16000 == 0 ? 0.3f : 0.0f;
            right[frame] = 0.0f;
        }
        const StereoSignal output = rig.process(left, right);
        kvRandom::threadState() = seed;

        const float sr = setting.sampleRate;
        const auto value = [&](const char* id) { return rig.get(id); };
        const auto onePole = [&](float hz) { return onePoleCoefficient(hz / sr); };
        const auto square = [](float x) { return x * x; };
        const float depth = value("NoiseDepth") * value("NoiseDepthOffset");
        const float crackleGain = 0.05f * square(value("NoiseCrackleVol"));
        const float clickGain = 2.5f * square(value("NoiseClickVol"));
        const float popGain = 0.3f * square(value("NoisePopsVol"));
        const float rumbleGain = 8.0f * square(value("NoiseRumbleVol"));
        const float hissGain = 0.015f * square(value("NoiseWhiteNoise"));
        const float humGain = 1.2f * square(value("NoiseHumVol"));
        const float a = 2.0f * setting.follow - 1.0f;
        // Bends the setting around its middle: 0.83 gives 0.884, 0.17 gives -0.884 and 0.5 gives
        // 0. A positive value makes the noise follow the input, a negative one ducks it.
        const float follow = a > 0.0f ? 1.0f - square(1.0f - a) : square(a + 1.0f) - 1.0f;
        const float release =
            setting.release > 0.99f ? 1.0f : std::exp(-std::exp(5.44f - 6.9077f * setting.release) / sr);
        const float peakRelease = coefficientForLogRate(3.4f, sr);
        // Keeps the same glide in seconds at each rate: 0.0001 per frame at 48 kHz, about 0.000025
        // at 192 kHz. The powers are taken in double, because so small a distance from 1 would
        // lose most of its digits in float.
        const auto depthSlew = static_cast<float>(1.0 - std::pow(std::pow(0.9999, 48000.0), 1.0 / double(sr)));
        const float grainCoefficient = onePole(8000.0f), slowCoefficient = onePole(50.0f);
        const float relaxCoefficient = onePole(0.5f), humCoefficient = onePole(400.0f), dcCoefficient = onePole(20.0f);
        const auto history = static_cast<int>(0.1f * sr), echo = static_cast<int>(0.09f * sr);
        const int depthPeriod = static_cast<int>(0.2f * sr), ratePeriod = static_cast<int>(0.35f * sr);
        // Truncated to whole frames: 1.82 becomes 1 at 44.1 kHz, and 7.92 becomes 7 at 192 kHz.
        const auto clickLength = static_cast<int>(sr / 48000.0f * 6.0f * 0.33f);

        kvBiquad presence, rumbleLowpass, crackleLowpass, resonator, highShelf, lowShelf;
        presence.setPeak(2500.0f, std::pow(10.0f, 0.35f), 0.15f, 1.0f, sr, true);
        rumbleLowpass.setLowpass(70.0f, 0.7f, 1.0f, sr, true);
        crackleLowpass.setLowpass(500.0f, 0.7f, 1.0f, sr, true);
        resonator.setPeak(2500.0f, 2.0f, 2.0f, 1.0f, sr, true);
        highShelf.setHighShelf(1500.0f, 1.0f, 0.2f, 1.0f, sr, true);
        lowShelf.setLowShelf(1500.0f, 1.0f, 0.2f, 1.0f, sr, true);

        float target = depth * depth, smoothed = target, noiseLevel = 0.25f * target;
        float slow = 0.0f, peak = 0.0f, envelope = 0.0f, gate = 0.0f, threshold = 0.008f, scale = 10.0f;
        float longest = 0.0f, probability = 0.0f, clickRateScale = 0.0f, popScale = 0.0f, spread = 0.0f;
        bool active = false, changed = true;
        float popValue = 0.0f, routing = 0.0f, dc = 0.0f, phase = 0.0f, humLow = 0.0f;
        int popCountdown = static_cast<int>(static_cast<float>(seed) * 0x1p-23f * sr), mark = -1;
        // Both wander countdowns start at 1, so they run out in the first frame and set the
        // shelves, the click spacing and the crackle chance before these are used.
        int clickCountdown = 0, hold = 0, depthCountdown = 1, rateCountdown = 1, write = 0;
        float clickSmoothing = onePole(2500.0f), c = 0.0f, held[2] = {}, grain[2] = {}, smooth[2] = {};
        Signal echoes(static_cast<std::size_t>(history));
        StereoSignal expected;
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            if (frame % 128 == 0) {
                // In frame 0 the rate has not been drawn yet, so nothing is active and the change
                // stays pending until frame 128. The click gain is also still 0 in the first
                // block, which makes a click there silent.
                if ((active && changed) || static_cast<float>(clickCountdown) > longest * sr) {
                    clickCountdown = 0;
                    changed = false;
                }
                c = clickGain * clickRateScale;
                noiseLevel = std::min(noiseLevel, 0.4f * smoothed);
            }
            const float inL = left[frame] + 1e-8f, inR = right[frame] + 1e-8f;
            if (--depthCountdown == 0) {
                depthCountdown = depthPeriod;
                const float h = std::min(1.0f, (kvRandom::bipolar() * (0.3f * setting.vary) + 1.0f) * depth);
                // The target goes only halfway to each newly drawn depth. Without variation the
                // drawn value is the depth itself and the target stays put, but the number is
                // drawn all the same.
                target += (h * h - target) * 0.5f;
                const float m = std::min(1.0f, (kvRandom::bipolar() * (0.05f * setting.vary) + 1.0f) * setting.tone);
                // One shelf boosts at a time, and both are given this level. A tone of 0.77 boosts
                // the highs by 10^0.324 = 2.11, with a level of 0.689 for each shelf; the two
                // levels multiply to 0.474, the inverse of the boost.
                const float g = std::pow(10.0f, -0.6f * std::abs(m - 0.5f));
                highShelf.setHighShelf(1500.0f, m > 0.5f ? std::pow(10.0f, 1.2f * (m - 0.5f)) : 1.0f, 0.2f, g, sr,
                                       false);
                lowShelf.setLowShelf(1500.0f, m < 0.5f ? std::pow(10.0f, 1.2f * (0.5f - m)) : 1.0f, 0.2f, g, sr, false);
            }
            if (--rateCountdown == 0) {
                rateCountdown = ratePeriod;
                const float m =
                    std::min(1.0f, (kvRandom::bipolar() * (0.6f * setting.vary) + 1.0f) * value("NoiseCrackleRate"));
                active = m > 0.005f;
                longest = std::exp(1.69f - 4.69f * m);
                spread = m < 0.01f ? 0.0f : 0.22f;
                clickRateScale = 1.0f - 0.6f * m;
                // Never 0, even at rate 0, so the crackle's strength can be divided by it.
                probability = 0.097f * m + 0.003f;
                popScale = 0.8f - 0.5f * m;
            }
            smoothed += (target - smoothed) * depthSlew;
            const float level = 3.0f * std::abs(inL) + std::abs(inR) + 1e-8f;
            slow += (level - slow) * slowCoefficient;
            // Taking off the slow average leaves only what rises above the recent level, so a
            // steady tone soon stops counting as a transient.
            float t = level - slow;
            if (!(t > peak))
                t = peak + (t - peak) * peakRelease;
            peak = t;
            envelope += (t - envelope) * peakRelease;
            scale += (1.0f - scale) * relaxCoefficient;
            const float v = std::min(1.0f, envelope);
            // With the follow value of 0.884 the noise goes from 0.116 in silence to 1 at a full
            // envelope. At -0.884 it goes the other way.
            const float w = follow > 0.0f ? follow * v + (1.0f - follow) : 1.0f + follow * v;
            // The threshold halves while the gate is open, so an envelope that hovers near it
            // doesn't switch the gate on and off.
            if (envelope > scale * threshold) {
                gate = 1.0f;
                if (noiseLevel < 0.2f * smoothed)
                    noiseLevel = 0.4f * smoothed;
                threshold = 0.004f;
            } else {
                gate *= release;
                threshold = 0.008f;
            }
            const float l = smoothed * gate;
            // The first three of the six numbers drawn in each frame. They are taken whether or
            // not an event follows, so the count per frame stays fixed until a pop or a click adds
            // its own.
            float u = kvRandom::unipolar();
            const float z1 = kvRandom::bipolar(), z2 = kvRandom::bipolar();
            --popCountdown;
            // The countdown runs on while events are off, but a pop then neither sounds nor draws
            // a number.
            if (active && (popCountdown < 0 || popCountdown == mark)) {
                popValue += (u - 0.5f) * 4.0f * popGain * l;
                if (popCountdown < 0)
                    popCountdown = static_cast<int>(popScale * sr * (u + 0.8f));
                u = kvRandom::unipolar();
                mark = u > 0.75f ? -1 : static_cast<int>(sr * 0.04f * u + 0.02f);
                // In C++ -1 % 2 is -1, so a mark of -1 also counts as odd and needs no branch of
                // its own.
                routing = mark % 2 != 0 ? 1.0f : 0.0f;
            }
            popValue += (1e-8f - popValue) * (32.0f / sr);
            const float e = rumbleLowpass.process((popValue * 0.25f * routing + z1) * noiseLevel);
            dc += (e * rumbleGain - dc) * dcCoefficient;
            const float rumble = e * rumbleGain - dc;
            const float k = crackleLowpass.process((popValue * 0.25f * routing + z2) * noiseLevel);
            echoes[static_cast<std::size_t>(write)] = k;
            // The position moves on before the echo is read, so the delay is one frame less than
            // the echo length: 3968 frames at 44.1 kHz. Adding the history length keeps the index
            // from going negative.
            write = (write + 1) % history;
            float crackle[2] = {1e-8f, 1e-8f};
            if (active && u < probability) {
                const float s = u * 40.0f / probability;
                crackle[0] = crackleGain * k * s +
                             crackleGain * echoes[static_cast<std::size_t>((write + history - echo) % history)] * s;
                // Left is the echo plus the current noise, right the echo minus it. The right is
                // formed by subtracting from the left, which can round differently from writing it
                // out.
                crackle[1] = crackle[0] - 2.0f * crackleGain * k * s;
            }
            for (int side = 0; side < 2; ++side)
                grain[side] +=
                    (crackle[side] + kvRandom::bipolar() * l * noiseLevel * hissGain - grain[side]) * grainCoefficient;
            float click[2] = {};
            if (active) {
                if (--clickCountdown < 0) {
                    // Smooths the whole surface from 1950 to 2500 Hz until the next click sets it
                    // anew. The rumble and the hum join after that smoothing and are not dulled by
                    // it.
                    clickSmoothing = onePole(((u - 1.0f) * spread + 1.0f) * 2500.0f);
                    resonator.setPeak(500.0f + 3000.0f * u, 2.0f, 2.0f, 1.0f, sr, true);
                    noiseLevel += (0.4f * l * u - noiseLevel) * 0.33f;
                    clickCountdown = static_cast<int>(square(u * u) * longest * sr);
                    const float size = u * u * l * c;
                    held[0] = square(kvRandom::unipolar()) * size;
                    held[1] = square(kvRandom::unipolar()) * size;
                    // The click's value is held for this many further frames, by the square of its
                    // size. At 44.1 kHz the length is 1, so a click smaller than 1 lasts a single
                    // frame.
                    hold = static_cast<int>(size * size * static_cast<float>(clickLength));
                    click[0] = held[0];
                    click[1] = held[1];
                } else if (hold != 0) {
                    click[0] = held[0];
                    click[1] = held[1];
                    --hold;
                }
            }
            // The last of the six numbers, drawn after a click's own two. It scales the ringing
            // anew in each frame, which roughens it.
            const float s = kvRandom::unipolar();
            const float direct = (1.0f - routing) * popValue;
            float ringing[2], surface[2];
            resonator.processStereo(click[0], click[1], ringing[0], ringing[1]);
            presence.processStereo(s * ringing[0] + grain[0] + direct, s * ringing[1] + grain[1] + direct, surface[0],
                                   surface[1]);
            // Runs from -1 at phase 0 to 1 at 0.5 and back. It is read before the phase moves on,
            // so the hum starts at -1.
            const float triangle = phase > 0.5f ? 1.0f - (phase - 0.5f) * 4.0f : 4.0f * phase - 1.0f;
            phase += 60.0f / sr;
            humLow += (triangle - humLow) * humCoefficient;
            if (phase > 1.0f)
                phase -= 1.0f;
            const float hum = (noiseLevel * 0.6f + 0.4f) * l * humGain * (triangle - humLow);
            float toned[2], shaped[2];
            for (int side = 0; side < 2; ++side)
                smooth[side] += (surface[side] - smooth[side]) * clickSmoothing;
            lowShelf.processStereo(smooth[0] + rumble + hum, smooth[1] + rumble + hum, toned[0], toned[1]);
            highShelf.processStereo(toned[0], toned[1], shaped[0], shaped[1]);
            // At full stereo the outputs are twice their own side, and at 0 both are the sum of
            // the sides.
            const float d = (shaped[0] - shaped[1]) * setting.stereo;
            // The input is added after the follow weight, so ducking lowers the noise and never
            // the input.
            expected.left.push_back((shaped[0] + shaped[1] + d) * w + inL);
            expected.right.push_back((shaped[0] + shaped[1] - d) * w + inR);
        }
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            ASSERT_EQ(output.left[frame], expected.left[frame]) << setting.tone << " " << frame;
            ASSERT_EQ(output.right[frame], expected.right[frame]) << setting.tone << " " << frame;
        }
    }
}

TEST(ProfiledEQ, FadesToTheDrySignalByTheSharesOfTheTwo) {
    // Until the fade reaches the dry signal, the profile that is leaving is still heard, as in a rig that keeps it.
    const Signal input = noise(3000, 0.5f);
    const auto play = [&](bool switching) {
        EffectRig rig("@T7ProfiledEQ");
        // The profile is chosen as a step out of 31, here the ninth, written as a fraction of the
        // full range.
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
    // The fade would reach 1 after 999 frames. The loop covers 966 and ends at a position of about
    // 0.967, while the leaving profile can still be heard.
    for (std::size_t frame = 1024; frame < 1990; ++frame) {
        // The position is raised before it is used, so the first frame weighs the input by 0.002.
        // It has to be summed up step by step, since a product would round differently.
        position += 0.001f;
        ASSERT_EQ(switched[frame], (1.0f - position) * kept[frame] + position * input[frame]) << frame;
    }
}

TEST(LofiChain, ListsTheParametersOfItsStages) {
    EffectRig rig("@T7ZudizorMKII");
    T7Effect& chain = rig.effect();
    // The last index checked below, 63, is also the last of the 64.
    EXPECT_EQ(chain.getParameterCount(false), 64);
    const std::pair<const char*, int> positions[] = {{"GloablLP", 9},      {"VibDepth", 11},   {"DistMasterDrive", 21},
                                                     {"DigitalDepth", 28}, {"NoiseDepth", 39}, {"VolDepth", 52},
                                                     {"EQProfile", 63}};
    for (const auto& [id, index] : positions)
        EXPECT_EQ(chain.findParameter(id), index);

    rig.set("EQProfile", 1.0f);
    // The trailing space belongs to the name, and the comparison is exact.
    EXPECT_EQ(rig.text("EQProfile"), "Studio Tiny ");
    rig.set("GlobalWidth", 0.0f);
    chain.resetParameters();
    EXPECT_EQ(rig.get("EQProfile"), 0.0f);
    EXPECT_EQ(rig.get("GlobalWidth"), 0.0f);
}

TEST(LofiChain, IsTransparentWithEveryStageOffOrWithoutIntensity) {
    EffectRig rig("@T7ZudizorMKII");
    const Signal input = noise(4000, 0.5f);
    // Relies on the noise helper giving the same sequence on each call, so a scaled amplitude
    // stands for the effect's gain of 0.9997.
    const Signal expected = noise(4000, 0.5f * 0.9997f);
    EXPECT_LT(largestDifference(rig.process(input).left, expected), 1e-5f);
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.94f, 1e-3f);
    // Reading the meter changes it: each query here finds it 0.06 lower. A further query in
    // between would break this expectation.
    EXPECT_NEAR(rig.query(kInputLeftQuery), 0.88f, 1e-3f);

    for (const char* id : {"VibOn", "DistOn", "DigitalOn", "NoiseOn", "VolOn", "EQOn", "VibDepth", "DistMasterDrive",
                           "DigitalDepth", "NoiseDepth", "VolDepth", "EQDepth"})
        rig.set(id, 1.0f);
    // All stages are on and at full depth by now, so only the zero global depth can keep the
    // signal unchanged.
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
        // Twenty milliseconds are 882 frames, so frame 440 is the 441st and lies halfway, and
        // frame 881 is the last. Each pass is 1000 frames long, so a fade is over before the next
        // switch.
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
    // The output starts full of ones. A chain that skips the stage and forgets to write its output
    // would leave them there and fail.
    StereoSignal output{constant(128, 1.0f), constant(128, 1.0f)};
    int flags = kvProcessInputSilent;
    rig.effect().processBlock({silence.data(), silence.data(), output.left.data(), output.right.data(), 128, flags});
    EXPECT_LT(peak(output.left), 1e-6f);
}

TEST(LofiChain, KeepsItsFiltersStableWhenTheirSettingsPassTheNyquistFrequency) {
    for (const float sampleRate : {22050.0f, 32000.0f}) {
        EffectRig rig("@T7ZudizorMKII", {.sampleRate = sampleRate});
        // Half of these rates is 11025 and 16000 Hz, and DigitalWetLP at 1 asks for 20 kHz, above
        // both.
        rig.load({{"DistOn", 1},
                  {"DistMasterDrive", 0.5f},
                  {"DigitalOn", 1},
                  {"DigitalDepth", 0.5f},
                  {"DigitalWetLP", 1},
                  {"EQOn", 1},
                  {"EQProfile", 1 / 31.0f}});
        const Signal output = rig.process(noise(8000, 0.3f)).left;
        // A peak taken as a maximum can pass over NaN, so the samples are also tested for being
        // finite.
        EXPECT_TRUE(allFinite(output) && peak(output) < 2.0f) << sampleRate;
    }
}

TEST(LofiChain, CrossfadesItsHighPassFiltersAndMixesThemInByTheirShares) {
    // A mono input at gain 0.5 with the low-pass off: each channel is the crossfade of the two high-pass filters,
    // which take turns every 10 ms, each weighed by its share.
    EffectRig rig("@T7ZudizorMKII");
    rig.load({{"GlobalGain", 0.5f}, {"GlobalHP", 0.5f}});
    const float frequency = rig.type("GlobalHP").toPlain(0.5f);
    // Lasts 8820 frames, 0.2 seconds, which covers about twenty turns of the filters.
    const Signal input = noise(2 * kSecond / 10, 0.5f);
    const Signal output = rig.process(input).left;

    kvBiquad outgoing;
    outgoing.setHighpass(frequency, 0.7f, 1.0f, 44100.0f, true);
    // Both filters start alike, so the first crossfade has no audible effect.
    kvBiquad incoming = outgoing;
    const float step = 1.0f / (0.01f * 44100.0f);
    float position = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        position += step;
        if (position > 1.0f) {
            // At the end of a fade only the incoming filter is heard. Copying it with its state
            // before it is set again lets the next fade begin from the same sound, without a jump.
            outgoing = incoming;
            incoming.setHighpass(frequency, 0.7f, 1.0f, 44100.0f, true);
            position = 0.0f;
        }
        const float signal = 0.5f * input[frame];
        float older = 0.0f;
        float newer = 0.0f;
        float unused = 0.0f;
        // Both filters run in every frame, even when one hardly counts, because their states have
        // to follow the input.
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
