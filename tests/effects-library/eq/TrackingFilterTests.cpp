/*
 * Plays tones, noise and silence through effects created by type id in an EffectRig, and checks
 * the harmonic EQ, the pitch tracker and the vintage filter. Some tests measure the settled level
 * or frequency of a tone, after the first part of the output is thrown away. Others rebuild the
 * effect's arithmetic in float beside it and compare with EXPECT_EQ, so the order of operations
 * and the places of narrowing in those models are part of the expectation. A rig keeps its
 * settings between calls, which lets one test walk through several modes, while the sample-exact
 * runs each build a new rig to begin from the starting state.
 */
#include "effects-library/eq/PeriodTracker.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace Nimb::T7M {
namespace {

using namespace Testing;

constexpr double kRate = 44100.0;

/// The level at `measuredHz` that a tone leaves once all has settled, against the tone's own.
double toneGain(EffectRig& rig, double hz, double measuredHz, float amplitude = 0.001f) {
    // One second is played and only the last 8820 frames, 0.2 s, are measured, which leaves 0.8 s
    // to settle. That stretch holds whole cycles of any multiple of 5 Hz, such as 44 cycles at 220
    // Hz.
    const Signal output = rig.process(sine(44100, hz, kRate, amplitude)).left;
    return amplitudeAt(lastFrames(output, 8820), measuredHz, kRate) / amplitude;
}

// The quiet default amplitude matters for effects that react to level: the same tone can give
// another gain when it is louder.
double toneGainDb(EffectRig& rig, double hz, float amplitude = 0.001f) {
    return decibels(toneGain(rig, hz, hz, amplitude));
}

TEST(HarmonicEQ, PassesTheSignalInItsFirstFourModes) {
    const Signal input = noise(2000);
    // Modes lie 0.2 apart, and 0.8 and 1.0 are the comb and the carrier tested below. Gain stands
    // at its maximum to show that it has no say in these four.
    for (const float mode : {0.0f, 0.2f, 0.4f, 0.6f}) {
        EffectRig rig("@T7HarmonicEQ");
        rig.load({{"Mode", mode}, {"Gain", 1.0f}});
        EXPECT_EQ(largestDifference(rig.process(input).right, input), 0.0f);
    }
}

TEST(HarmonicEQ, AddsTheCombsEchoAndTheCarriersProductByTheirOwnShares) {
    // A silent left input leaves the first period, 1800 Hz, in place; the right side is shaped by it.
    constexpr float kRateF = 44100.0f;
    // The comb's share runs both ways around 0.5: a gain of 0.1 subtracts 0.8 of the echo, and 0.8
    // adds 0.6 of it, so that 0.3 becomes 0.48.
    for (const float gain : {0.1f, 0.35f, 0.8f, 0.95f}) {
        EffectRig comb("@T7HarmonicEQ");
        comb.load({{"Mode", 0.8f}, {"Harmonic", 0.0f}, {"Gain", gain}});
        // By the last of 200 frames the echo of the constant has long arrived, as a period of 1800
        // Hz is 24.5 frames. Earlier frames would still show the dry level alone.
        const Signal combed = comb.process(Signal(200, 0.0f), constant(200, 0.3f)).right;
        EXPECT_EQ(combed.back(), 0.3f + 0.3f * (gain - 0.5f) * 2.0f) << gain;

        EffectRig ring("@T7HarmonicEQ");
        ring.load({{"Mode", 1.0f}, {"Harmonic", 0.0f}, {"Gain", gain}});
        const Signal input = sine(64, 700.0, kRate, 0.6f);
        const Signal ringed = ring.process(Signal(64, 0.0f), input).right;
        // Taken as the reciprocal of the period in frames, 1 / 24.5, and not as 1800 / 44100,
        // since the two can round differently and the comparison is exact.
        const float cycles = 1.0f / (kRateF / 1800.0f);
        float phase = 0.0f;
        for (std::size_t frame = 0; frame < input.size(); ++frame) {
            // Phase runs from -1 to 1, two units a cycle, and Harmonic 0 halves the pitch. The
            // step is thus about 0.0408, a cycle takes 49 frames, or 900 Hz, and the 64 frames
            // include a wrap.
            phase += 0.5f * 2.0f * cycles;
            if (phase > 1.0f)
                phase -= 2.0f;
            // A sine made of two parabolas: 0 at phases 0 and ±1, and (1 - 0.5) * 0.5 * 4 = 1 at
            // phase 0.5.
            const float carrier = (1.0f - std::abs(phase)) * phase * 4.0f;
            const float x = input[frame];
            // Gain blends from the dry sample at 0 to the sample times the carrier at 1.
            ASSERT_EQ(ringed[frame], x + (carrier * x - x) * gain) << gain << " " << frame;
        }
    }
}

TEST(HarmonicEQ, TunesItsCombAndItsCarrierToThePitch) {
    EffectRig rig("@T7HarmonicEQ");
    for (const double hz : {220.0, 440.0, 880.0}) {
        // Harmonic 1/3 sets the comb to the pitch itself. The echo then lies one period back and
        // in phase with the tone, so full gain doubles the tone and gain 0, which subtracts the
        // echo, cancels it.
        rig.load({{"Mode", 0.8f}, {"Smoothing", 0.25f}, {"Harmonic", 1.0f / 3.0f}, {"Gain", 1.0f}});
        EXPECT_NEAR(toneGain(rig, hz, hz), 2.0, 0.02) << hz;
        rig.set("Gain", 0.0f);
        EXPECT_LT(toneGain(rig, hz, hz), 0.1) << hz;
    }
    // Against a steady right side, the carrier itself comes out.
    rig.load({{"Mode", 1.0f}, {"Harmonic", 1.0f}, {"Gain", 1.0f}});
    // The left tone supplies the pitch and the right side is only shaped by it. A right input of 1
    // at full gain gives 1 + (carrier - 1), and Harmonic 1 puts the carrier at four times the
    // pitch.
    const Signal carrier = rig.process(sine(22050, 440.0, kRate), constant(22050, 1.0f)).right;
    EXPECT_NEAR(toneFrequency(lastFrames(carrier, 8820), kRate), 4.0 * 440.0, 10.0);
}

TEST(HarmonicEQ, MovesEachSideTowardsItselfTimesTheCarrierByTheGain) {
    // A steady input has no pitch, so the carrier keeps its first rate. At full gain a unit input gives the carrier
    // itself wherever it is above 0.5, where nothing rounds.
    const auto play = [](float level, float gain) {
        // A new rig for each call starts the carrier at the same phase, so that frame n of one run
        // can be compared with frame n of the other.
        EffectRig rig("@T7HarmonicEQ");
        rig.load({{"Mode", 1.0f}, {"Gain", gain}});
        return rig.process(constant(8000, level)).left;
    };
    const Signal carrier = play(1.0f, 1.0f);
    const Signal output = play(0.75f, 0.5f);
    int compared = 0;
    for (std::size_t frame = 0; frame < carrier.size(); ++frame) {
        if (carrier[frame] < 0.5f)
            continue;
        ASSERT_EQ(output[frame], 0.75f + (carrier[frame] * 0.75f - 0.75f) * 0.5f) << frame;
        ++compared;
    }
    // Keeps the test from passing on an empty comparison. The parabolic carrier is above 0.5 for
    // about 35 % of its cycle, roughly 2800 of the 8000 frames.
    EXPECT_GT(compared, 2000);
}

/// Its window then holds an energy below the smallest normal float, which still gives a usable normalisation.
TEST(HarmonicEQ, TracksTheFaintestToneThatItsCorrelationResolves) {
    // By the window of the tracker test below, whose weights sum to 43, the energy is about 43 *
    // 1.5e-20² / 2 = 4.8e-39. Its reciprocal, 2.1e38, still fits in a float; a much fainter tone
    // would make it infinite.
    constexpr float kFaint = 1.5e-20f;
    EffectRig rig("@T7HarmonicEQ");
    rig.load({{"Mode", 0.8f}, {"Smoothing", 0.0f}, {"Harmonic", 1.0f / 3.0f}, {"Gain", 1.0f}});
    EXPECT_NEAR(toneGain(rig, 300.0, 300.0, kFaint), 2.0, 0.02);
}

/// Each analysis, worked out in full beside the tracker: the window, the normalised correlation, and the vertex of the
/// parabola through each accepted peak, in its own terms.
TEST(PeriodTracker, RefinesEachPeakByItsParabola) {
    // The analysis works on every sixth sample, so a lag of 10 points means 60 frames, or 735 Hz.
    // The longest lag, 75 points, is 450 frames, or 98 Hz.
    constexpr int kDecimation = 6, kWindowPoints = 85, kLags = 76;
    std::vector<float> window(kWindowPoints);
    // A Hann window over i + 1 of 86 steps, so that neither end point is weighted with zero. The
    // cosine is taken in double and narrowed once, which matters for the exact comparison.
    for (int i = 0; i < kWindowPoints; ++i)
        window[i] = 0.5f - 0.5f * static_cast<float>(std::cos(static_cast<double>(
                                      6.2831855f * static_cast<float>(i + 1) / (kWindowPoints + 1))));
    // Index 0 is the newest point. The highest index read is 75 + 84 = 159, so the caller must
    // hold at least 160 points.
    const auto analyse = [&](const std::vector<float>& newestFirst) -> std::optional<float> {
        float energy = 0.0f, correlation[kLags] = {};
        for (int i = 0; i < kWindowPoints; ++i)
            energy += window[i] * newestFirst[i] * newestFirst[i];
        // Silence leaves the norm at 0 instead of infinity. All correlations are then 0, no peak
        // is accepted and the answer is empty.
        const float norm = energy > 0.0f ? 1.0f / energy : energy;
        // Lags below 3 stay 0 in the array. The peak search below reads lag 2 as the left
        // neighbour of its first candidate.
        for (int j = 3; j < kLags; ++j) {
            float sum = 0.0f;
            for (int i = 0; i < kWindowPoints; ++i)
                sum += window[i] * newestFirst[i] * newestFirst[j + i];
            correlation[j] = sum * norm;
        }
        float best = 0.0f, lag = kLags;
        bool pastFirstDip = false;
        for (int j = 4; j < kLags; ++j) {
            // The candidate is the lag before j, with c0 on its left and d on its right, so a peak
            // is recognised one step after it.
            const float e = correlation[j - 1], d = correlation[j], c0 = correlation[j - 2];
            // The correlation starts high near lag 0 and must first go negative, or that first
            // slope could pass for a pitch. Peaks below 0.7 of the best so far are not refined.
            if (pastFirstDip && e > d && e > c0 && e > 0.7f * best) {
                // The divisor is positive because e exceeds both neighbours. With c0 = 0.5, e =
                // 0.8 and d = 0.7 the vertex lies 0.25 of a lag to the right, at a height of
                // 0.8125.
                const float refined = e + (d - c0) * (d - c0) / (8.0f * (2.0f * e - d - c0));
                const float position = static_cast<float>(j - 1) + (d - c0) / (2.0f * (2.0f * e - d - c0));
                const float h = std::min(1.0f, refined);
                // A later peak must win by a margin that grows with its distance, which favours
                // the short period over its multiples. At twice the lag the factor is 1 - 0.15 *
                // ln 2 = 0.896, so a peak of 1.0 replaces only a best below 0.896.
                if (best > 0.0f ? best < (1.0f - 0.15f * std::log(position / lag)) * h : h > best) {
                    best = h;
                    lag = position;
                }
            }
            // Updated after the peak test, so a dip counts from the next lag on.
            pastFirstDip = pastFirstDip || d < 0.0f;
        }
        // A best peak of 0.1 or less counts as no pitch. Otherwise the lag is turned from points
        // back into frames.
        return best > 0.1f ? std::optional(lag * kDecimation) : std::nullopt;
    };

    PeriodTracker tracker;
    tracker.prepare(44100.0f);
    std::vector<float> points(kWindowPoints + kLags + 1);
    const Signal tones = sine(44100, 171.0, kRate, 0.4f);
    const Signal hiss = noise(44100, 0.2f);
    int compared = 0, countdown = 1;
    for (std::size_t frame = 0; frame < tones.size(); ++frame) {
        // The hiss grows from nothing to its full level over the second, so the peaks are compared
        // in clear and in noisy correlations.
        const float sample = tones[frame] + hiss[frame] * static_cast<float>(frame) / 44100.0f;
        const std::optional<float> period = tracker.process(sample);
        // Points are plain samples from frames 0, 6, 12 and so on, without averaging. The tracker
        // is still fed each frame, and its answer is compared only where an analysis falls due.
        if (frame % kDecimation != 0)
            continue;
        points.insert(points.begin(), sample);
        points.pop_back();
        if (--countdown > 0)
            continue;
        const std::optional<float> expected = analyse(points);
        // The next analysis waits for one period's worth of new points, but at least 43, about
        // half the window. A period of 360 frames gives 60 points.
        countdown = expected ? std::max(static_cast<int>(*expected / kDecimation), 43) : 43;
        EXPECT_EQ(period, expected) << frame;
        compared += expected.has_value();
    }
    EXPECT_GT(compared, 20);
}

TEST(VintageFilter, WalksToEachModeAndHasItsSlope) {
    struct Case {
        float mode;
        double hz, dbPerOctave;
    };
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 0.0f}, {"Fat", 0.0f}, {"Cutoff", 0.4f}});
    // The gain at twice the frequency minus the gain at the frequency is the slope per octave.
    // These three modes are measured above the cutoff, where they fall.
    for (const Case& test : {Case{0.0f, 2000.0, -24.0}, {0.25f, 2000.0, -18.0}, {0.5f, 2000.0, -12.0}}) {
        rig.set("Mode", test.mode);
        EXPECT_NEAR(toneGainDb(rig, 2.0 * test.hz, 0.1f) - toneGainDb(rig, test.hz, 0.1f), test.dbPerOctave, 1.0);
    }
    // The last two modes rise towards the cutoff, so it is moved far above the 200 and 400 Hz at
    // which they are measured.
    rig.set("Cutoff", 0.8f);
    for (const Case& test : {Case{1.0f, 200.0, 12.0}, {0.75f, 200.0, 6.0}}) {
        rig.set("Mode", test.mode);
        EXPECT_NEAR(toneGainDb(rig, 2.0 * test.hz) - toneGainDb(rig, test.hz), test.dbPerOctave, 1.0);
    }
}

/// The coefficient moves one tick at a time towards the cutoff swept by the input's level and the LFO.
TEST(VintageFilter, FiltersEachSampleToTheLastBit) {
    struct Case {
        // An envDepth of 0.5 is the middle of its range and works out as 0, so the rows that leave
        // it out have a cutoff that ignores the input level.
        float mode, cutoff, resonance, fat, lfoDepth, lfoRate, lfoSync = 0.0f, envDepth = 0.5f;
        /// Where the song stands at the first frame, in beats.
        double songStart = 0.0;
    };
    // Cycles per beat of the LFO's divisions when synced.
    constexpr float kSyncCycles[] = {0.125f, 0.166667f, 0.2f,     0.25f, 0.333333f, 0.375f,   0.5f, 0.666667f,
                                     0.75f,  1.0f,      1.33333f, 1.5f,  2.0f,      2.66667f, 3.0f, 4.0f};
    for (const Case& test : {Case{0.0f, 0.6f, 0.5f, 0.5f, 0.0f, 0.5f},
                             {0.5f, 0.95f, 0.3f, 1.0f, 0.0f, 0.5f},
                             {0.75f, 0.3f, 1.0f, 0.8f, 0.4f, 0.978f},
                             {1.0f, 0.7f, 0.8f, 0.2f, 0.7f, 0.8f},
                             {0.25f, 0.3f, 0.9f, 0.4f, 1.0f, 0.969f},
                             {0.0f, 0.5f, 0.7f, 0.5f, 0.8f, 1.0f / 15.0f, 1.0f},
                             {0.5f, 0.6f, 0.4f, 0.3f, 0.9f, 13.0f / 15.0f, 1.0f},
                             // The song lies half a cycle away, so that the lock reaches across the LFO's wrap.
                             {0.0f, 0.5f, 0.7f, 0.5f, 0.8f, 14.0f / 15.0f, 1.0f, 0.5f, 0.8},
                             // The level opens the filter, and closes it.
                             {0.0f, 0.4f, 0.6f, 0.5f, 0.3f, 0.7f, 0.0f, 0.85f},
                             {0.25f, 0.7f, 0.5f, 0.6f, 0.0f, 0.5f, 0.0f, 0.15f}}) {
        EffectRig rig("@T7VintageFilter");
        rig.load({{"Mode", test.mode},
                  {"Cutoff", test.cutoff},
                  {"Resonance", test.resonance},
                  {"Fat", test.fat},
                  {"LfoDepth", test.lfoDepth},
                  {"LfoRate", test.lfoRate},
                  {"LfoSync", test.lfoSync},
                  {"EnvDepth", test.envDepth}});
        rig.setSongPosition(test.songStart);
        const auto rate = static_cast<float>(kRate);
        // Rounds the mode to one of five outputs: 0.75 gives 3.
        const int tap = static_cast<int>(test.mode * 4.0f + 0.5f);
        const float linear = rig.effect().getParameterInfo(1)->type->toPlain(test.cutoff) * 0.87271f / rate;
        const float cutoff = linear + 0.426f * (linear * linear);
        // The knob covers 0.05 to 0.95, so some feedback remains even at 0.
        const float resonance = 0.9f * test.resonance + 0.05f;
        const float fat = 8.0f * (test.fat * test.fat * test.fat);
        // A small constant joins each input sample. Near full resonance it rises from 1e-8 to
        // about 9.5e-5, which gives the feedback loop something to ring on when the input is
        // silent.
        const float bias = 1e-8f + (resonance > 0.9f ? resonance * 0.0001f : 0.0f);
        // The control signals are updated every half millisecond: 22.05 rounds to 22 frames at
        // 44100 Hz.
        const int tickLength = static_cast<int>(rate * 0.0005f + 0.5f);
        const float tickInverse = 1.0f / static_cast<float>(tickLength);
        const float lfoDepth = 16.0f * (test.lfoDepth * test.lfoDepth);
        const bool synced = test.lfoSync >= 0.5f;
        // Twice the cycles per beat, because the LFO's phase spans two units a cycle. A setting of
        // 14/15 selects entry 14, 3 cycles, and gives 6 units per beat.
        const float syncRate = 2.0f * kSyncCycles[static_cast<int>(test.lfoRate * 15.0f + 0.5f)];
        const double beatsPerSample = 120.0 / (kRate * 60.0);
        const float lfoIncrement =
            synced ? static_cast<float>(tickLength * (beatsPerSample * syncRate))
                   : static_cast<float>(tickLength) *
                         (rig.effect().getParameterInfo(8)->type->toPlain(test.lfoRate) * 2.0f / rate);
        const float dcCoefficient = 150.0f / rate;
        // A square that keeps its sign: 0.85 gives 0.98 and 0.15 gives -0.98, so the level can
        // open or close the filter.
        const float envDepth = std::abs(test.envDepth - 0.5f) * 8.0f * (test.envDepth - 0.5f);
        // 1 - e^-x, through expm1: in float the plain difference would cancel against 1 for the slow settings.
        const auto envelopeCoefficient = [](float value) {
            return -std::expm1(-std::exp(4.0f - 6.0f * value) * 0.001f);
        };
        // The load above leaves Attack and Release out, so the model asks the rig for the values
        // in force.
        const float attack = envelopeCoefficient(rig.get("Attack"));
        const float release = envelopeCoefficient(rig.get("Release"));
        const float keyBassCoefficient = 3000.0f / rate;
        const auto clip = [](float x) {
            // c is twice x, held within ±0.5, and the cubic then flattens it towards the ends. The
            // result never leaves ±1/3, which bounds the feedback.
            const float c = std::abs(x + 0.25f) - std::abs(x - 0.25f);
            return c - 1.3333334f * (c * c * c);
        };

        struct Side {
            float u = 0.0f;
            std::array<float, 4> stages{};
            float firstInput = 0.0f, firstOutput = 0.0f, secondInput = 0.0f, secondOutput = 0.0f, dc = 0.0f;
        } sides[2];
        const auto pass = [tap](Side& side, float u, float gain) {
            float input = u, previous = side.u;
            side.u = u;
            for (float& stage : side.stages) {
                const float old = stage;
                // A stage that has settled on its input stays put, as x + x - 2x is 0. The old
                // value is kept because it is the next stage's input from the pass before.
                stage = (input + previous - 2.0f * stage) * gain + stage;
                previous = old;
                input = stage;
            }
            const auto& s = side.stages;
            // In mode order: four, three and two stages of low pass, a band between stages one and
            // three, and a two-stage high pass. All four stages run in any mode, since the
            // feedback is taken from the last.
            const float taps[] = {s[3], s[2], s[1], s[2] - s[0], side.u - 2.0f * s[0] + s[1]};
            return taps[tap];
        };

        const StereoSignal input{noise(3000, 0.7f, 1), noise(3000, 0.2f, 2)};
        StereoSignal expected;
        // The first frame is a tick, and the coefficient glides from 0.45 to its first target. The
        // starting energy is that of one frame, not of a whole tick, so the first mean is about
        // 4.5e-6 and the envelope begins by releasing.
        float coefficient = 0.45f, coefficientStep = 0.0f, lfoPhase = 0.0f, increment = lfoIncrement;
        float envelope = 0.0001f, energy = 0.0001f, keyBass = 0.0f;
        double beats = test.songStart;
        int countdown = 1;
        for (std::size_t frame = 0; frame < input.left.size(); ++frame) {
            // Each block of the rig pulls a synced LFO towards the song's place, and the song moves on with it.
            if (synced && frame % 128 == 0) {
                // Folds the song's place into -1 to 1. At beat 0.8 with 6 units per beat, 4.8
                // becomes 0.8.
                auto p = static_cast<float>(std::fmod(beats * syncRate + 1.0, 2.0) - 1.0);
                beats += 128.0 * beatsPerSample;
                // Takes the shorter way round the wrap: from a phase of -0.9 towards 0.9, the
                // target becomes -1.1, a step back of 0.2 instead of 1.8 forward.
                if (p - lfoPhase > 1.0f)
                    p -= 2.0f;
                else if (p - lfoPhase < -1.0f)
                    p += 2.0f;
                // The extra step closes the gap at four times its size per second, about 0.002 of
                // it per tick, so the LFO drifts into place without a jump.
                increment = lfoIncrement + (p - lfoPhase) * 4.0f * static_cast<float>(tickLength) / rate;
            }
            if (--countdown == 0) {
                countdown = tickLength;
                const float mean = energy * tickInverse;
                envelope += (mean - envelope) * (envelope < mean ? attack : release);
                // The floor of 0.0001 per frame keeps the logarithm finite. As ln 0.0001 is about
                // -9.21, silence cancels against the 9.21 below and leaves the cutoff where it is
                // set.
                energy = static_cast<float>(tickLength) * 0.0001f;
                lfoPhase += increment;
                if (lfoPhase > 1.0f)
                    lfoPhase -= 2.0f;
                else if (lfoPhase < -1.0f)
                    lfoPhase += 2.0f;
                const float sweep = std::exp((1.0f - std::abs(lfoPhase)) * lfoPhase * lfoDepth +
                                             (std::log(envelope) + 9.21f) * envDepth);
                // The distance is divided over the tick, so the coefficient reaches its target as
                // the next tick begins. The cap holds it at 0.4535 however far the sweep goes.
                coefficientStep = (std::min(0.4535f, sweep * cutoff) - coefficient) * tickInverse;
            }
            coefficient += coefficientStep;
            const float in[] = {input.left[frame] + bias, input.right[frame] + bias};
            // One key serves both sides, so they share one cutoff. Its slow part is subtracted,
            // which keeps bass and a steady offset from driving the envelope.
            const float key = in[0] + in[1] - keyBass;
            energy += key * key;
            keyBass += key * keyBassCoefficient;
            const float openness = (0.6f - coefficient) * (0.6f - coefficient);
            // Feedback eases off as the filter opens: before the resonance factor it is about 2.22
            // at a coefficient of 0 and 0.75 at the cap.
            const float feedback = (3.5f * (openness * openness) + 3.02f * openness + 0.68f) * resonance;
            // Both sides are saturated before either is filtered, because the shared gain below
            // needs the two values from the same moment.
            const float saturated[] = {clip(sides[0].stages[3] - fat * in[0]), clip(sides[1].stages[3] - fat * in[1])};
            // Below 0.2 the signal itself bends the coefficient. The bend shrinks to nothing at
            // 0.2, so the two branches meet without a step.
            float gain = coefficient >= 0.2f
                             ? coefficient
                             : coefficient * (1.0f - (saturated[0] + saturated[1]) * (0.2f - coefficient));
            gain = gain * ((1.0f - gain) * 0.8f + 1.0f);
            for (int c = 0; c < 2; ++c) {
                Side& side = sides[c];
                const float first = pass(side, in[c] - feedback * saturated[c], gain);
                // The filter runs twice per sample. The second pass gets no input, only feedback
                // worked out again from the stages that the first has just moved.
                const float second = pass(side, -feedback * clip(side.stages[3]), gain);
                // Two first-order all-pass sections, one for each pass, whose sum brings the
                // doubled rate back to one sample. The stored input must be replaced after its use
                // here.
                side.firstOutput = 0.609f * first + side.firstInput - 0.609f * side.firstOutput;
                side.firstInput = first;
                side.secondOutput = 0.155f * second + side.secondInput - 0.155f * side.secondOutput;
                side.secondInput = second;
                const float y = side.firstOutput + side.secondOutput;
                side.dc += (y - side.dc) * dcCoefficient;
                (c == 0 ? expected.left : expected.right).push_back(y - side.dc);
            }
        }
        const StereoSignal output = rig.process(input.left, input.right);
        EXPECT_EQ(output.left, expected.left) << test.cutoff;
        EXPECT_EQ(output.right, expected.right) << test.cutoff;
    }
}

TEST(VintageFilter, RingsNearItsCutoffAtFullResonanceAndKeepsItsTailAlive) {
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 1.0f}});
    // Two seconds of silence: any tone at the end comes from the loop itself, which is also why
    // the tail must not be reported as finished.
    const Signal output = rig.processSilence(88200).left;
    EXPECT_GT(peak(lastFrames(output, 4410)), 0.01f);
    EXPECT_NEAR(toneFrequency(lastFrames(output, 4410), kRate), 632.0, 30.0);
    for (int block = 0; block < 200; ++block)
        ASSERT_FALSE(rig.tailEndsWithNextBlock());
}

TEST(VintageFilter, OpensWithTheInputLevel) {
    EffectRig rig("@T7VintageFilter");
    rig.load({{"Resonance", 0.0f}, {"Fat", 0.0f}, {"EnvDepth", 0.8f}});
    // Both gains are relative to the tone played, so a filter that ignored level would give the
    // same figure twice.
    EXPECT_LT(toneGainDb(rig, 3000.0), -45.0);
    EXPECT_GT(toneGainDb(rig, 3000.0, 0.3f), -6.0);
}

TEST(VintageFilter, LocksItsLfoToTheSong) {
    EffectRig rig("@T7VintageFilter");
    // A rate of 0.2 selects entry 3, 0.25 cycles per beat, so one cycle lasts four beats.
    rig.load({{"LfoSync", 1.0f}, {"LfoRate", 0.2f}, {"LfoDepth", 0.5f}, {"Resonance", 0.0f}});
    EXPECT_EQ(rig.text("LfoRate"), "4/4 ");
    EXPECT_EQ(EffectRig("@T7VintageFilter").text("LfoRate"), "1.00 Hz");

    // From the second beat of a bar at 240 BPM, the third bar starts 1.75 s on. The cutoff peaks a beat later.
    rig.setTempo(240.0);
    rig.host.songPositionBeats = 1.0;
    // 77175 frames are seven beats of 11025 frames, from beat 1 to beat 8. They also give the LFO
    // time to close its distance to the song before the peak is looked for.
    rig.process(sine(77175, 4000.0, kRate, 0.1f));
    EXPECT_NEAR(peakIndex(rig.process(sine(44100, 4000.0, kRate, 0.1f)).left), 11025.0, 500.0);
}

} // namespace

} // namespace Nimb::T7M
