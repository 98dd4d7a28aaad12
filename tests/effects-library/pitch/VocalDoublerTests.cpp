/*
 * Drives the doubler through the effect rig and compares its output with known signals, levels and
 * a step-by-step model. Exact comparisons depend on the order of the float operations, so
 * regrouping an equivalent formula in the model can break them. One test bypasses the rig and
 * works on a shared history and its voices directly, where each frame is pushed before the voices
 * read it. The stepwise test models the pitch walk, splicing, panning and level ramps, and
 * restores the random seed between the effect's run and its own. The remaining tests cover
 * detuning, the delayed tail and changes of voice count.
 */
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/pitch/shifters/DoublerVoice.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Testing {
namespace {

constexpr double kRate = 44100.0;

TEST(VocalDoubler, PutsTheLeadLeftAndASingleDoubleRight) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 0.0f}, {"Spread", 1.0f}, {"Pitch", 0.0f}, {"Delay", 0.0f}});
    const Signal input = noise(8000, 0.5f);
    const StereoSignal output = rig.process(input);
    // The first 220 frames are left out because the pans glide from one to their targets. At a
    // tenth of the gap per frame, 0.9^220 is about 1e-10 by then.
    EXPECT_LT(largestDifference(lastFrames(output.left, 7780), lastFrames(input, 7780)), 1e-4f);
    // An unshifted read in the stepwise model returns 2 x (0.75 x newest + 0.25 x previous). At
    // full spread the right gain is 1.5 x 0.5 = 0.75, which gives the factor of 1.5.
    for (std::size_t frame = 220; frame < input.size(); ++frame)
        ASSERT_NEAR(output.right[frame], 1.5f * (0.75f * input[frame] + 0.25f * input[frame - 1]), 1e-4f);
    EXPECT_EQ(rig.text("Pitch"), "+/- 0% ");
}

TEST(VocalDoubler, ReadsARisingVoiceFromItsDriftInItsFirstFrame) {
    // The tap starts at the newest sample and has drifted a fraction of a frame beyond it when it is first read, so
    // the read weighs the newest sample at 0.75 plus 0.75 times the drift. From position 0 it would be 0.75 alone.
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 0.0f}, {"LeadVol", 0.0f}, {"Pitch", 1.0f}});
    const StereoSignal output = rig.process(constant(4, 0.5f));
    // The hexadecimal floats state the result to the last bit. The pan gains are still moving on
    // this frame, so even their first smoothing step is part of the expected values.
    EXPECT_EQ(output.right[0], 0x1.84b114p-1f);
    EXPECT_EQ(output.left[0], 0x1.6a3d0cp-1f);
}

TEST(VocalDoubler, DetunesACoupleInOppositeDirectionsAtAnyBlockSize) {
    // Applied once to a whole block of 8192 frames, the glide formula of the stepwise model would
    // move 8192 / 1763 = 4.6 times the gap. The large size checks that the pitch stays in its band
    // all the same.
    for (const int blockFrames : {128, 8192}) {
        EffectRig rig("@T7VocalDoubler", {.blockFrames = blockFrames});
        rig.load({{"VoiceNum", 0.25f}, {"Pitch", 0.4f}, {"PitchSpeed", 1.0f}, {"Delay", 0.1f}, {"LeadVol", 0.0f}});
        const StereoSignal output = rig.process(sine(176400, 220.0, kRate, 0.5f));
        // Each wanders between no detuning and a semitone, which is 13 Hz.
        EXPECT_NEAR(toneFrequency(output.right, kRate), 226.5, 5.5);
        // The accepted bands are 208 to 219 Hz here and 221 to 232 Hz on the right, so neither
        // admits the undetuned 220 Hz and swapped voices fail.
        EXPECT_NEAR(toneFrequency(output.left, kRate), 213.5, 5.5);
        EXPECT_LT(peak(output.right), 1.0f);
    }
}

TEST(VocalDoubler, FadesAVoiceInByItsPanGainTimesItsLevelAndThenTheSample) {
    // Two undetuned voices on one history: one at full level with unit gains reads the samples themselves, the other
    // starts again from silence with other gains and fades in over a grain.
    Nimb::T7M::DoublerSource source;
    source.prepare(static_cast<float>(kRate));
    Nimb::T7M::DoublerVoice reading;
    Nimb::T7M::DoublerVoice fading;
    reading.reset(source, true);
    fading.reset(source, true);
    fading.restart();
    // Setting current along with target keeps pan smoothing out of the comparison.
    fading.pan.target = fading.pan.current = Fendrel::Dsp::Stereo(0.3f, 0.7f);
    const Signal input = noise(4096, 0.5f);
    float level = 0.0f;
    for (std::size_t frame = 0; frame < input.size(); ++frame) {
        if (frame % 128 == 0) {
            reading.beginBlock(source, 128);
            fading.beginBlock(source, 128);
        }
        source.push(input[frame]);
        const float sample = reading.next(source).left();
        const Fendrel::Dsp::Stereo faded = fading.next(source);
        // The level rises before the comparison, so the first frame is already heard at 1 /
        // grainLength and not at zero.
        level = std::min(level + 1.0f / source.grainLength, 1.0f);
        ASSERT_EQ(faded.left(), 0.3f * level * sample) << frame;
        ASSERT_EQ(faded.right(), 0.7f * level * sample) << frame;
    }
    // Shows that the input outlasted the fade, so both the ramp and the full level were compared.
    // The clamp makes exact equality valid.
    EXPECT_EQ(level, 1.0f);
}

TEST(VocalDoubler, TracesItsVoicesInTheirOwnOrder) {
    // The whole doubler step by step on the same random numbers: one voice, and two couples of rising and falling
    // voices that splice, wander and glide, at two rates and three block sizes, over a tone in noise.
    struct Setting {
        float sampleRate;
        int blockFrames;
        float voices, pitch, speed, timing, spread;
        std::uint32_t seed;
    };
    for (const Setting setting : {Setting{44100.0f, 100, 0.5f, 0.37f, 0.07f, 0.3f, 0.22f, 1},
                                  Setting{96000.0f, 300, 0.0f, 0.86f, 0.17f, 0.2f, 0.36f, 1},
                                  Setting{44100.0f, 96, 0.5f, 0.37f, 0.8f, 0.6f, 0.22f, 154}}) {
        EffectRig rig("@T7VocalDoubler", {.sampleRate = setting.sampleRate, .blockFrames = setting.blockFrames});
        rig.load({{"VoiceNum", setting.voices},
                  {"Pitch", setting.pitch},
                  {"PitchSpeed", setting.speed},
                  {"Delay", setting.timing},
                  {"Spread", setting.spread},
                  {"LeadVol", 0.6f},
                  {"DoubVol", 0.8f}});
        Signal left = noise(30000, 0.5f, 11);
        for (std::size_t frame = 0; frame < left.size(); ++frame)
            left[frame] += 0.5f * std::sin(static_cast<float>(frame) * 0.0256f);
        const Signal& right = left;
        // Seeding comes after the load, so numbers drawn while loading cannot shift the sequence
        // that the model repeats.
        Nimb::T7M::kvRandom::threadState() = setting.seed;
        const StereoSignal output = rig.process(left, right);
        Nimb::T7M::kvRandom::threadState() = setting.seed;

        const float sr = setting.sampleRate;
        const auto plain = [&](const char* id) { return rig.type(id).toPlain(rig.get(id)); };
        const int length = static_cast<int>(sr);
        const auto oldest = static_cast<float>(length - 1);
        const float grain = 0.058f * sr, glideFrames = 0.04f * sr - 1.0f, maxDelay = 0.04f * sr - 1.0f;
        const float coefficient = (0.4f * 1225.0f + 175.0f) / sr, minPeriod = 0.002f * sr;
        const int pitchPeriod = static_cast<int>(0.4f * sr), delayPeriod = static_cast<int>(0.2f * sr);
        // The first term is the smaller for all three settings. The second takes over for blocks
        // longer than a 32nd of a second and keeps a ramp from passing its target within one
        // block.
        const float rampFactor = std::min(32.0f / sr, 1.0f / static_cast<float>(setting.blockFrames));
        const float semitones = plain("Pitch") / 100.0f;
        // A shift is the change of delay per frame: one semitone up is 2^(1/12) - 1 = 0.0595, one
        // down is -0.0561.
        const float upShift = std::exp2(semitones / 12.0f) - 1.0f, downShift = std::exp2(-semitones / 12.0f) - 1.0f;
        const float walkRange = 1.0f - setting.speed, walkFactor = 1.0f - 0.9f * (1.0f - setting.speed);
        const float timing = plain("Delay") * 0.001f;
        // The control is bent so that low settings already spread noticeably: 0.22 becomes 1 -
        // 0.78^2 = 0.39.
        const float spread = 1.0f - (1.0f - setting.spread) * (1.0f - setting.spread);
        const float voiceScale = spread * 0.5f + 1.0f;

        // A zero shift means that no target has been taken yet. A non-zero fadeIncrement marks a
        // splice in progress, in which delay is the old tap and nextDelay the new one. A fadePhase
        // of one means that a single tap is heard.
        struct Voice {
            bool up;
            float shiftTarget, minDelay, shift = 0.0f, delay = 0.0f, nextDelay = 0.0f, fadeIncrement = 0.0f,
                                         fadePhase = 1.0f, gain[2] = {}, smoothed[2] = {1.0f, 1.0f};
            int pitchCounter, delayCounter;
        };
        const int count = setting.voices == 0.0f ? 1 : 4;
        std::vector<Voice> voices;
        for (int slot = 0; slot < count; ++slot) {
            // Slots 0 and 3 rise, 1 and 2 fall. Even slots are the louder ones on the right, so
            // the first couple rises on the right and the second on the left.
            const bool up = slot % 4 == 0 || slot % 4 == 3;
            // Counters start at a full period and are tested with a strict comparison, so the
            // first block draws both random values at once.
            voices.push_back({.up = up,
                              .shiftTarget = up ? upShift : downShift,
                              .minDelay = timing * sr,
                              .pitchCounter = pitchPeriod,
                              .delayCounter = delayPeriod});
        }
        float leadPan[2] = {1.0f, 1.0f}, leadPanTarget[2] = {1.0f, 1.0f};
        if (count == 1) {
            leadPanTarget[1] = 1.0f - spread;
            voices[0].gain[0] = voiceScale * 0.5f * (1.0f - spread);
            voices[0].gain[1] = voiceScale * 0.5f;
        } else {
            const float e = 16.0f * (spread * spread * spread);
            for (int couple = 0; couple < 2; ++couple) {
                // For a spread setting of 0.22, e is about 0.96, so the far side of the first
                // couple drops to 0.04 of the near side and that of the second to 0.46. The clamp
                // stops wide spreads from inverting the signal.
                const float h = std::max(0.0f, 1.0f - (1.0f - static_cast<float>(couple * 7) / 16.0f) * e);
                const float near = voiceScale * 0.5f * 0.7f;
                voices[2 * couple].gain[0] = voices[2 * couple + 1].gain[1] = near * h;
                voices[2 * couple].gain[1] = voices[2 * couple + 1].gain[0] = near;
            }
        }

        // The ring proper has length + 1 slots. Two more mirror slots 0 and 1, so a read at the
        // last index can reach two slots further without wrapping.
        Signal ring(static_cast<std::size_t>(length + 3));
        int writeIndex = 0;
        const auto read = [&](float position, float window) {
            int index = writeIndex + static_cast<int>(position);
            if (index > length)
                index -= length + 1;
            const float a = position - static_cast<float>(static_cast<int>(position));
            const auto at = [&](int offset) { return ring[static_cast<std::size_t>(index + offset)]; };
            // Both branches weigh the samples by a total of 2 and agree where a + window is 1.
            // With a = 0.25 and a window of 0.5, the first two samples get a weight of 1 each. A
            // longer window reaches a third sample.
            return a + window <= 1.0f ? 2.0f * (at(0) + (a + window / 2.0f) * (at(1) - at(0)))
                                      : (1.0f - a) * at(0) + (2.0f - window) * at(1) + (a + window - 1.0f) * at(2);
        };
        const auto rampStep = [&](float& current, float target) {
            const float step = (target - current) * rampFactor;
            if (std::abs(static_cast<double>(step)) < 1e-6f) {
                current = target;
                return 0.0f;
            }
            return step;
        };
        const auto voiceOutput = [&](Voice& v, float period, float since) {
            const float f = v.shift, b = 0.5f + 0.5f * f;
            v.delay -= f;
            v.fadePhase += v.fadeIncrement;
            const bool outOfRoom = v.up ? v.delay < 0.0f : v.delay > oldest;
            // An old tap that runs out of history ends the fade early. The new tap was last moved
            // on the previous frame, so this frame's shift is taken off as it becomes the main
            // one.
            if (v.fadeIncrement != 0.0f && (v.fadePhase >= 1.0f || outOfRoom)) {
                v.delay = v.nextDelay - f;
                v.fadeIncrement = 0.0f;
                v.fadePhase = 1.0f;
            }
            const auto splice = [&](float next, float fade) {
                v.nextDelay = next;
                v.fadeIncrement = v.fadePhase = 1.0f / fade;
            };
            // Jumps back by whole periods so that the waveforms line up at the splice. The added f
            // cancels the shift that the fade subtracts from the new tap later in the same frame.
            const auto later = [&](float by) {
                float next = v.delay + by + f;
                for (int more = 0; more < 4 && next < v.minDelay; ++more)
                    next += by;
                return next;
            };
            if (v.fadeIncrement == 0.0f) {
                if (v.up && ((f > 0.0f && v.delay < (f + 0.01f) * grain) || v.delay < v.minDelay)) {
                    float next = later(period);
                    // A rising tap has delay / f frames before it meets the newest sample, and the
                    // fade uses at most 90% of them. With a delay of 50 and a shift of 0.05 that
                    // is 900 frames.
                    const float k = f > 0.0f && v.delay < f * grain ? std::max(v.delay / f * 0.9f, 1.0f) : grain;
                    while (2.0f * k * f > next)
                        next += period;
                    splice(std::min(next, oldest), k);
                } else if (v.up) {
                    // Without a recent zero crossing, the time since the last one exceeds the
                    // stored period and is used instead.
                    const float p = std::max(period, since), limit = std::max(0.01f * sr, p) + v.minDelay;
                    if (v.delay > limit) {
                        float next = v.delay - p + f;
                        for (int more = 0; more < 4 && next > limit; ++more)
                            next -= p;
                        splice(next, grain);
                    }
                } else if (v.delay >= maxDelay - grain && v.delay >= v.minDelay) {
                    // The grain (0.058 s) is longer than maxDelay (0.04 s), so the first condition
                    // holds for any delay from zero up. A falling voice therefore splices forward
                    // as soon as it reaches minDelay.
                    float next = v.delay - period + f;
                    for (int more = 0; more < 4 && next >= v.minDelay; ++more)
                        next -= period;
                    splice(next <= 0.0f ? minPeriod : next, grain);
                } else if (v.delay < v.minDelay) {
                    splice(std::min(later(period), oldest), grain);
                }
            }
            float y = read(v.delay, b);
            if (v.fadePhase < 1.0f) {
                v.nextDelay -= f;
                const float z = read(v.nextDelay, b), s = 1.0f - v.fadePhase;
                // The old tap follows a smooth curve: a quarter of the way through, s is 0.75 and
                // its weight 0.84.
                y = z + (y - z) * (s * s) * (3.0f - 2.0f * s);
            }
            for (int side = 0; side < 2; ++side)
                v.smoothed[side] += (v.gain[side] - v.smoothed[side]) * 0.1f;
            return y;
        };

        float band = 0.0f, low = 0.0f, high = 0.0f, period = 500.0f, since = 500.0f;
        float lead = 2.0f * (0.6f * 0.6f), doubler = 2.0f * (0.8f * 0.8f), leadStep = 0.0f, doublerStep = 0.0f;
        StereoSignal expected;
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            if (frame % static_cast<std::size_t>(setting.blockFrames) == 0) {
                const int n = static_cast<int>(std::min<std::size_t>(setting.blockFrames, left.size() - frame));
                doublerStep = rampStep(doubler, 2.0f * (0.8f * 0.8f));
                leadStep = rampStep(lead, 2.0f * (0.6f * 0.6f));
                // The order of the draws is part of the result: voice by voice, pitch before
                // delay. Both are drawn before any test for zero, so a zero setting uses up the
                // same numbers.
                for (Voice& v : voices) {
                    const float w = v.up ? upShift : downShift;
                    if ((v.pitchCounter += n) > pitchPeriod) {
                        v.pitchCounter -= pitchPeriod;
                        const float goal = Nimb::T7M::kvRandom::unipolar() * (walkRange + 1.0f) * w;
                        v.shiftTarget = w == 0.0f ? 0.0f : v.shiftTarget + (goal - v.shiftTarget) * walkFactor;
                    }
                    // The first target is taken at once. Later ones are approached by n /
                    // glideFrames of the gap per block, about 5.7% for 100 frames at 44.1 kHz.
                    if (v.shift == 0.0f)
                        v.shift = v.shiftTarget;
                    else
                        v.shift += (v.shiftTarget - v.shift) * static_cast<float>(n) / glideFrames;
                    if ((v.delayCounter += n) > delayPeriod) {
                        v.delayCounter -= delayPeriod;
                        const float r = Nimb::T7M::kvRandom::unipolar();
                        v.minDelay = timing == 0.0f ? 0.0f : (r * 0.99f + 0.01f) * sr * timing;
                    }
                }
            }
            const float m = (left[frame] + right[frame]) / 2.0f;
            const float h = m + 1e-8f - band - low;
            band += coefficient * h;
            const float previous = high;
            high += (h - high) * coefficient;
            low += coefficient * band;
            // Only upward crossings more than 2 ms apart count, which keeps the period above that
            // length.
            if (previous < 0.0f && previous * high < 0.0f && since > minPeriod) {
                // Interpolates the crossing between two frames: from -1 to 3 it lies at 0.25. The
                // period gains that fraction and the new count starts at -0.25, so no time is lost
                // between periods.
                const float crossing = previous / (previous - high);
                period = since + crossing;
                since = -crossing;
            }
            // The index runs downwards, so higher offsets are older samples. Slots 1 and 0 are
            // written just before the wrap, which is why refreshing their mirrors here is enough.
            if (--writeIndex < 0) {
                writeIndex = length;
                ring[static_cast<std::size_t>(length + 1)] = ring[0];
                ring[static_cast<std::size_t>(length + 2)] = ring[1];
            }
            since += 1.0f;
            ring[static_cast<std::size_t>(writeIndex)] = m;
            float doubled[2] = {};
            for (Voice& v : voices) {
                const float y = voiceOutput(v, period, since);
                doubled[0] += v.smoothed[0] * 1.0f * y;
                doubled[1] += v.smoothed[1] * 1.0f * y;
            }
            for (int side = 0; side < 2; ++side)
                leadPan[side] += (leadPanTarget[side] - leadPan[side]) * 0.1f;
            expected.left.push_back(lead * leadPan[0] * left[frame] + doubler * doubled[0]);
            expected.right.push_back(lead * leadPan[1] * right[frame] + doubler * doubled[1]);
            // Steps are added after the output, so a block's first frame uses the level it began
            // with. Both levels start at their targets here, so the steps are zero.
            doubler += doublerStep;
            lead += leadStep;
        }
        for (std::size_t frame = 0; frame < left.size(); ++frame) {
            ASSERT_EQ(output.left[frame], expected.left[frame]) << setting.sampleRate << " " << frame;
            ASSERT_EQ(output.right[frame], expected.right[frame]) << setting.sampleRate << " " << frame;
        }
    }
}

TEST(VocalDoubler, FallsBehindWithTheTimingVariation) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"Pitch", 0.0f}, {"Delay", 0.5f}, {"LeadVol", 0.0f}});
    rig.process(sine(88200, 220.0, kRate));
    const Signal tail = rig.processSilence(22050).left;
    // The input has stopped, so what sounds beyond the first 1000 frames comes from delayed
    // voices. The exact zero below shows that nothing recirculates.
    EXPECT_GT(peak(SignalView(tail).subspan(1000)), 0.1f);
    EXPECT_EQ(peak(lastFrames(tail, 11025)), 0.0f);
}

TEST(VocalDoubler, EndsWithTheLastVoiceCountHoweverFastItChanges) {
    EffectRig rig("@T7VocalDoubler");
    rig.load({{"VoiceNum", 1.0f}, {"Spread", 0.0f}, {"LeadVol", 0.0f}});
    // With a constant input the output is the number of voices times their level.
    const auto levelAfter = [&](std::size_t frames) { return rig.process(constant(frames, 1.0f)).left.back(); };
    EXPECT_NEAR(levelAfter(20000), 8 * 0.5f, 1e-3f);
    rig.set("VoiceNum", 0.25f);
    // 1279 frames is half of the 0.058 s grain, so the six voices that are leaving stand at half
    // of their 0.5 while the two that stay have reached 0.9.
    EXPECT_NEAR(levelAfter(1279), 2 * 0.9f + 6 * 0.25f, 0.01f);
    // Voices are called back in the middle of their fade. The 3000 frames that follow outlast a
    // grain of 2558, so each later level is a settled one.
    rig.set("VoiceNum", 1.0f);
    EXPECT_NEAR(levelAfter(3000), 8 * 0.5f, 1e-3f);
    rig.set("VoiceNum", 0.25f);
    EXPECT_NEAR(levelAfter(3000), 2 * 0.9f, 1e-3f);
    rig.set("VoiceNum", 0.75f);
    EXPECT_NEAR(levelAfter(3000), 6 * 0.6f, 1e-3f);
}

} // namespace
} // namespace Testing
