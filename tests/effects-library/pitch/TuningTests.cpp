/*
 * Exercises pitch detection and correction from the inside out: the input filters, the period
 * search, the note and glide arithmetic, a single voice, then two whole effects run through
 * `EffectRig`, and chord naming last. Samples are pushed into a `VoiceHistory`, from which an
 * `AutoTuneVoice` works, asking its `AutoTuneVoiceUser` what frequency to sing; the users defined
 * here record or count those calls. Many expectations compare floats exactly, so their formulas
 * depend on single-precision types and on the order of operations, and regrouping a term can fail
 * a test. Several tests that demand identical renders also check that the output is audible or
 * that the setting matters, since two silent renders would agree too.
 */
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/pitch/tuning/AutoTuneVoice.h"
#include "effects-library/pitch/tuning/HeldNotes.h"
#include "effects-library/pitch/tuning/PeriodSearch.h"
#include "effects-library/pitch/tuning/Tuning.h"
#include "effects-library/pitch/tuning/VoiceHistory.h"
#include "tests/support/effects-library/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Testing {
namespace {

using namespace Nimb::T7M;

constexpr std::size_t kSecond = 44100;

// One second of a voice-like tone: four harmonics whose levels fall with the square of their
// number, 0.3, 0.075, 0.033 and 0.019. The fundamental stays the strongest, so detectors and
// `pitchNear` have a clear pitch to find.
Signal sung(double hz) {
    Signal tone(kSecond);
    for (int harmonic = 1; harmonic <= 4; ++harmonic) {
        const Signal partial = sine(kSecond, hz * harmonic, kSecond, 0.3f / static_cast<float>(harmonic * harmonic));
        std::ranges::transform(tone, partial, tone.begin(), std::plus());
    }
    return tone;
}

/// The strongest frequency at the end of the signal, within three semitones of `aroundHz`.
double pitchNear(const Signal& signal, double aroundHz) {
    double bestHz = 0.0;
    double strongest = 0.0;
    // The bounds are three semitones either way, 2^(-3/12) = 0.841 and 2^(3/12) = 1.189. A silent
    // signal never beats the initial level of 0, so the result stays 0 Hz and fails the caller's
    // tolerance.
    for (double hz = aroundHz * 0.84; hz < aroundHz * 1.19; hz += 0.5) {
        if (const double level = amplitudeAt(lastFrames(signal, 8192), hz, kSecond); level > strongest) {
            strongest = level;
            bestHz = hz;
        }
    }
    return bestHz;
}

// The text is built from the pointer and the size, so it does not rely on a terminating zero.
std::string noteOf(EffectRig& rig) {
    const kvData answer = rig.effect().getData(fourCharCode("note"));
    return {static_cast<const char*>(answer.data), static_cast<std::size_t>(answer.size)};
}

TEST(VoiceHistory, ClearsTheDecimatedLowPassOnlyAfterBothPolesHaveRun) {
    constexpr float kRate = 44100.0f;
    const float highPass = onePoleCoefficient(25.0f / kRate);
    // The low-pass runs once in four frames, so its coefficient is reckoned at a quarter of the
    // rate, 11025 Hz.
    const float lowPass = onePoleCoefficient(1200.0f / (kRate * 0.25f));
    const auto clearIfTiny = [](float& value) { value = std::abs(value) < 1e-8f ? 0.0f : value; };
    VoiceHistory history;
    history.reset(kRate, 0.1);

    // A click dies away through both filters, down to where the tiny states are cleared.
    float highLow = 0.0f, highBand = 0.0f, sum = 0.0f, first = 0.0f, second = 0.0f;
    for (int frame = 0; frame < 40000; ++frame) {
        const float input = frame < 8 ? 0.5f : 0.0f;
        history.push(input, input);
        // `highLow` must be updated before `highBand`, which follows what the first pole leaves
        // over. What both leave is summed over four frames and averaged by the 0.25 below.
        highLow += (input - highLow) * highPass;
        highBand += (input - highLow - highBand) * highPass;
        sum += input - highLow - highBand;
        if (frame % 4 != 3)
            continue;
        // The sum is cleared before the poles read it, but the poles themselves only after both
        // have run. Clearing `first` any earlier would feed `second` a zero in place of a tiny
        // value, and the exact comparison would fail.
        clearIfTiny(sum);
        first += (sum * 0.25f - first) * lowPass;
        second += (first - second) * lowPass;
        clearIfTiny(first);
        clearIfTiny(second);
        sum = 0.0f;
        ASSERT_EQ(history.decimated.from(0)[0], second) << frame;
    }
    // An exact zero shows that the tail did fall below 1e-8 within the 40000 frames, so the
    // clearing was really put to the test.
    EXPECT_EQ(second, 0.0f);
}

/// A ring of two harmonics of the given period.
UnwrappedRing harmonicRing(int frames, double period) {
    // The ring is sized to the number of samples pushed, so it ends up exactly full. The period
    // may be fractional, which lets a test place a peak between two whole lags.
    UnwrappedRing ring;
    ring.resize(frames);
    for (int frame = 0; frame < frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * frame / period;
        ring.push(static_cast<float>(0.3 * std::sin(phase) + 0.1 * std::sin(2.0 * phase + 0.5)));
    }
    return ring;
}

TEST(PeriodSearch, InterpolatesItsPeakFromScoresRaisedByTen) {
    // The peak lies a hair from halfway between two decimated lags; on scores raised by 10 it rounds up.
    PeriodSearch search;
    search.reset(44100.0f);
    search.setRange(55.0f, 300.0f);
    const UnwrappedRing ring = harmonicRing(1102, 201.988 / 4.0);
    // The true period is 201.988 / 4 = 50.497 decimated lags. Rounded up that is 51, or 204 frames
    // at the full rate; rounded down it would be 200.
    EXPECT_EQ(search.search(ring, 400.0f, 0, 0.12f, true).period, 204);
}

TEST(PeriodSearch, RefinesAPeriodFromTheLikenessesOfItsNeighbours) {
    struct Case {
        double period;
        int found;
        float factor;
    };
    // Each difference is taken from 10 before the tip of the triangle is found, which sets how the factor rounds.
    for (const Case& c : {Case{60.3, 60, 0.995011866f}, Case{67.15, 67, 0.997649312f}}) {
        const UnwrappedRing ring = harmonicRing(4410, c.period);
        // The starting guess is a multiple of four, as a decimated search would give: 60.3 starts
        // at 60 and 67.15 at 68, from where the refinement has to move to 67. The factor comes
        // close to the whole period over the true one, 60 / 60.3 = 0.995, so it carries the
        // fraction that the whole period loses.
        const auto refined = PeriodSearch::refine(ring, 1000.0f, static_cast<int>(std::lround(c.period / 4.0)) * 4);
        EXPECT_EQ(refined.period, c.found) << c.period;
        EXPECT_EQ(refined.factor, c.factor) << c.period;
    }
}

TEST(PeriodSearch, RefinesToTheFirstDipOfTheDifferenceOrToNone) {
    struct Case {
        int pulsePeriod;
        /// A second train of pulses twice as loud, or 0.
        int loudPulsePeriod;
        // The period expected from a start at 100, or -1 where the difference has no dip.
        int found;
    };
    // Around 100 the trains of 96 and 101 make two dips, the later one deeper; a train of 106 leaves the difference
    // falling across the whole span.
    for (const Case& c : {Case{96, 101, 96}, Case{106, 0, -1}}) {
        UnwrappedRing ring;
        ring.resize(4410);
        for (int frame = 0; frame < 4410; ++frame) {
            // The test for a positive period has to come first, since a remainder by 0 is
            // undefined.
            const bool loud = c.loudPulsePeriod > 0 && frame % c.loudPulsePeriod == 0;
            ring.push((frame % c.pulsePeriod == 0 ? 1.0f : 0.0f) + (loud ? 2.0f : 0.0f));
        }
        EXPECT_EQ(PeriodSearch::refine(ring, 1000.0f, 100).period, c.found) << c.pulsePeriod;
    }
}

TEST(Tuning, CountsInSingleSemitonesAndStepsByTheErrorOverHalfTheRetuneTime) {
    // Each of these comes out a little apart in base-2 forms or in a step of a share of the error.
    const float semitone = 1.0594631f;
    const Tonality tonality;
    // 196 Hz lies 14 semitones below 440 Hz, so it counts as about 106 when 440 Hz counts as 120.
    for (const float hz : {261.6f, 196.0f, 98.0f})
        EXPECT_EQ(tonality.noteAt(hz, 120.0f), std::log(hz / 440.0f) / std::log(semitone) + 120.0f) << hz;
    for (const float semitones : {3.0f, 7.0f, -12.0f})
        EXPECT_EQ(ratioOf(semitones), std::pow(semitone, semitones)) << semitones;

    struct Case {
        float voicedMs, from, target, elapsedMs;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.47f, 2.27f}, Case{100.0f, 0.1f, -0.3f, 4.5f}}) {
        RetuneGlide glide;
        glide.setTime(50.0f);
        glide.voicedMs = c.voicedMs;
        glide.semitones = c.from;
        glide.advance(c.target, c.elapsedMs);
        // The time slides from the one set, 50 ms, towards 80 ms as the note ages to 200 ms. At an
        // age of 100 ms it is 25 + 40 = 65 ms, so the step is -0.4 / 32.5 x 4.5 = -0.055
        // semitones.
        const float noteAge = c.voicedMs / 200.0f;
        const float timeMs = (1.0f - noteAge) * 50.0f + noteAge * 80.0f;
        EXPECT_EQ(glide.semitones, c.from + (c.target - c.from) / (timeMs * 0.5f) * c.elapsedMs) << c.voicedMs;
    }
}

TEST(AutoTuneVoice, AsksForItsWanderTimesTheRateOverThePeriod) {
    constexpr float kRate = 44100.0f;
    // Notes down each voiced request with the frame it came in, and hands the frequency back
    // uncorrected.
    struct Recorder final : AutoTuneVoiceUser {
        float correctPitch(int /*voiceIndex*/, bool voiced, float frequencyHz, float elapsedMs) override {
            if (voiced)
                asked.push_back({frame, frequencyHz, elapsedMs});
            return frequencyHz;
        }
        struct Call {
            int frame;
            float frequencyHz, elapsedMs;
        };
        std::vector<Call> asked;
        int frame = 0;
    } user;
    // The voice is given the user and the history once, in `attach`, and works with both in later
    // calls, so they are declared before it and outlive it.
    VoiceHistory history;
    history.reset(kRate, 0.4);
    AutoTuneVoice voice;
    voice.attach(0, user, history);
    voice.init(kRate, 0.5f);
    voice.setRange(108.0f, 600.0f);
    voice.setDetection(0);
    voice.setRefine(false);
    voice.setPitchModulation(1.0f);

    const Signal tone = sung(196.0);
    std::vector<float> phases;
    float phase = 0.0f;
    for (const float sample : tone) {
        // The expected phase is accumulated in single precision, one addition per frame, so that
        // it gathers the same rounding as the voice's own. A closed formula would drift away from
        // it in the last bits.
        phase += 1.0f / (kRate * 0.5f);
        if (phase > 1.0f)
            phase -= 1.0f;
        phases.push_back(phase);
        history.push(sample, sample);
        // The phase and the sample go in before the voice runs, and the frame count rises after
        // it, so `user.frame` is the index of the current phase during the callback.
        voice.processSample();
        ++user.frame;
    }
    // Without this the loop below could pass with nothing to check.
    ASSERT_GT(user.asked.size(), 100u);
    for (const Recorder::Call& call : user.asked) {
        // The elapsed time is one period in milliseconds, so turning it back into frames and
        // rounding removes the conversion error: 225 frames are 5.102 ms.
        const float period = std::round(call.elapsedMs * kRate / 1000.0f);
        // The phase from 0 to 1 becomes a factor from 0.96 to 1.04.
        const float wander = 1.0f + (2.0f * phases[static_cast<std::size_t>(call.frame)] - 1.0f) * 0.04f;
        EXPECT_EQ(call.frequencyHz, wander * 1.0f * (kRate / period)) << call.frame;
    }
}

TEST(AutoTuneVoice, CutsItsGrainsTwoOfTheLowestPeriodsAndTenFramesBehindTheInput) {
    // At 48 kHz, 2 / 55 x 48000 and 2 x (48000 / 55) are 1.2e-4 of a frame apart.
    constexpr float kRate = 48000.0f;
    // The count rises whenever the voice asks for a pitch, voiced or not, which tells the loop
    // below in which frame a new grain starts.
    struct Counter final : AutoTuneVoiceUser {
        float correctPitch(int /*voiceIndex*/, bool /*voiced*/, float frequencyHz, float /*elapsedMs*/) override {
            ++analyses;
            return frequencyHz;
        }
        int analyses = 0;
    } user;
    VoiceHistory history;
    history.reset(kRate, 0.1);
    AutoTuneVoice voice;
    voice.attach(0, user, history);
    voice.init(kRate, 0.0f);
    voice.setRange(55.0f, 300.0f);
    voice.setDetection(1);

    // Over a silent pitch history, each grain of a ramp starts one frame short of the cut, and sounds at once.
    const float cutAge = 2.0f / 55.0f * kRate + 10.0f;
    // The age is 1745.45 + 10 = 1755.45 frames.
    int checked = 0;
    for (int frame = 0; frame < 3600; ++frame) {
        // Shifting the ramp keeps the outputs checked below 512 in size, where floats lie at most
        // 3.1e-5 apart. Unshifted they would reach 1844, where the spacing of 1.2e-4 is as wide as
        // the difference being tested.
        constexpr float kRampZero = 1745.0f;
        // Only the full-rate history is filled; the decimated one stays silent, so no pitch is
        // found.
        history.full.push(static_cast<float>(frame) - kRampZero);
        const int analyses = user.analyses;
        const float output = voice.processSample();
        // By frame 3000 the cut lies well inside the ramp, past the zeros that precede it.
        if (frame > 3000 && user.analyses > analyses) {
            EXPECT_NEAR(output, static_cast<float>(frame) - kRampZero + 1.0f - cutAge, 2e-5f) << frame;
            ++checked;
        }
    }
    EXPECT_GT(checked, 2);
}

TEST(AutoTune, PullsAToneToTheNearestNoteOfTheScale) {
    struct Case {
        int key, scale;
        double sungHz, tunedHz, tolerance;
        const char* note;
    };
    // 235 Hz is nearest to B flat at 233.1 Hz, which the second row's scale leaves out, so it
    // rises to B. In the third, 294 Hz is a D and falls two semitones to C.
    for (const Case& row : {Case{0, 9, 450.0, 440.0, 1.0, "A"}, Case{0, 0, 235.0, 246.9, 2.0, "B"},
                            Case{3, 13, 294.0, 261.6, 2.0, "C"}}) {
        EffectRig rig("@T7AutoTune");
        rig.load({{"Key", static_cast<float>(row.key) / 11.0f}, {"Scale", static_cast<float>(row.scale) / 13.0f}});
        EXPECT_NEAR(toneFrequency(lastFrames(rig.process(sung(row.sungHz)).left, 20000), kSecond), row.tunedHz,
                    row.tolerance);
        EXPECT_EQ(noteOf(rig), row.note);
        // The reported correction stops at one semitone either way: the first row gives 12
        // log2(440 / 450) = -0.39, while the third, at -2.02, reads -1.
        EXPECT_NEAR(rig.query(fourCharCode("tune")), std::clamp(12.0 * std::log2(row.tunedHz / row.sungHz), -1.0, 1.0),
                    0.05);
        rig.processSilence(kSecond / 2);
        EXPECT_EQ(noteOf(rig), "-");
    }
}

// Silences the lead and the other three voices and takes out the humanising, so that what is heard
// is the first voice, without deviations that would blur onsets and pitches. The loads that follow
// it name just their own settings and count on these staying in force.
void loadFirstVoiceAlone(EffectRig& rig) {
    rig.load({{"On2", 0.0f},
              {"On3", 0.0f},
              {"On4", 0.0f},
              {"LeadVol", 0.0f},
              {"TimeHumanize", 0.0f},
              {"TuneHumanize", 0.0f}});
}

TEST(VocalHarmonizer, EachModeSingsItsInterval) {
    struct Case {
        float mode, note;
        const char* text;
        double sungHz, harmonyHz;
    };
    // The same "3rd+" is three semitones from E to G but four from G to B, as it keeps to the
    // scale, whereas "+7" is a fixed distance. Fixed notes run downwards as the setting rises:
    // 30/61 is D4 in a later test, and 35/61, five steps on, is A3, five semitones lower.
    for (const Case& row : {Case{0.0f, 0.36f, "3rd+", 164.8, 196.0}, Case{0.0f, 0.36f, "3rd+", 196.0, 246.9},
                            Case{0.0f, 0.72f, "5th-", 220.0, 164.8}, Case{0.5f, 17.0f / 48.0f, "+7", 196.0, 293.7},
                            Case{1.0f, 35.0f / 61.0f, "A3", 196.0, 220.0}}) {
        EffectRig rig("@T7VocalHarmonizer");
        loadFirstVoiceAlone(rig);
        rig.load({{"Mode1", row.mode}, {"Note1", row.note}});
        EXPECT_EQ(rig.type("Note1").getValueText(row.note), row.text);
        const StereoSignal output = rig.process(sung(row.sungHz));
        EXPECT_NEAR(pitchNear(output.left, row.harmonyHz), row.harmonyHz, 0.02 * row.harmonyHz) << row.text;
        EXPECT_EQ(peak(output.right), 0.0f);
    }
}

TEST(VocalHarmonizer, SyncedDelayReachesThreeSecondsAndFollowsATempoSetWhileFree) {
    EffectRig rig("@T7VocalHarmonizer");
    loadFirstVoiceAlone(rig);
    // Measured before a delay is set, so that the voice's own lag can be told apart from the
    // delay.
    const std::size_t latency = onset(rig.process(sung(200.0)).left, 0.01f);
    rig.load({{"Sync", 0.0f}, {"Delay1", 1.0f}});
    // At 80 BPM four beats last 3 s; at the rig's earlier 120 BPM they would last 2 s. The tempo
    // has to change while "Sync" is off, or the test loses its point.
    rig.setTempo(80.0);
    rig.set("Sync", 1.0f);
    rig.process(sung(200.0));
    // The tone started one second before the silence, so a delay of 3 s is heard 2 s into it.
    EXPECT_EQ(onset(rig.processSilence(3 * kSecond).left, 0.01f), 2 * kSecond + latency);
}

TEST(VocalHarmonizer, CountsAFreeDelayInSinglePrecision) {
    // 250 ms at 48 kHz is 12000 frames exactly, and 12000.001 in single precision, which starts a frame later.
    const auto render = [](float delay) {
        EffectRig rig("@T7VocalHarmonizer", {.sampleRate = 48000.0f});
        loadFirstVoiceAlone(rig);
        rig.load({{"Sync", 0.0f}, {"Delay1", delay}});
        return rig.process(sine(36000, 220.0, 48000.0, 0.5f)).left;
    };
    const Signal undelayed = render(0.0f);
    const Signal delayed = render(0.5f);
    // Dropping 12001 frames leaves 23999, which are held against as many from the start of the
    // undelayed render.
    const Signal shifted(delayed.begin() + 12001, delayed.end());
    // The delay's crossfade weighs each read by its share, which rounds differently a frame apart, by at most one
    // unit in the last place of the output's level; a frame early would differ by far more.
    const float level = peak(undelayed);
    EXPECT_LE(largestDifference(shifted, Signal(undelayed.begin(), undelayed.begin() + shifted.size())),
              std::nextafter(level, 1.0f) - level);
    EXPECT_GT(largestDifference(delayed, Signal(delayed.size())), 0.1f);
}

TEST(VocalHarmonizer, TakesItsDelayFromANewSampleRateAtOnce) {
    const auto render = [](float firstRate) {
        EffectRig rig("@T7VocalHarmonizer", {.sampleRate = firstRate});
        rig.load({{"Delay1", 0.1f}, {"Delay2", 1.0f}});
        // Fills the effect with sound and delay state at the first rate, which must leave no trace
        // after the change and `init`.
        rig.process(noise(3000, 0.3f));
        rig.setSampleRate(44100.0f);
        rig.init();
        return rig.process(sung(200.0));
    };
    const StereoSignal dropped = render(192000.0f);
    const StereoSignal unchanged = render(44100.0f);
    EXPECT_EQ(largestDifference(dropped.left, unchanged.left), 0.0f);
    EXPECT_EQ(largestDifference(dropped.right, unchanged.right), 0.0f);
}

TEST(VocalHarmonizer, StaysInsideItsGrainsAtTheFarthestFixedNotes) {
    for (const float note : {0.0f, 1.0f}) {
        EffectRig rig("@T7VocalHarmonizer");
        loadFirstVoiceAlone(rig);
        rig.load({{"Range", 1.0f}, {"Mode1", 1.0f}, {"Note1", note}, {"Formant1", 1.0f}});
        const Signal output = rig.process(sung(1000.0)).left;
        // The finite check comes first, as a NaN can slip through a search for the peak. The lower
        // bound on the level rejects silence, which would meet the other two.
        EXPECT_TRUE(allFinite(output) && peak(output) < 0.25f && rms(output) > 0.01) << note;
    }
}

TEST(VocalHarmonizer, TakesTheFormantShiftFromTheSinglePrecisionPowerOfASemitone) {
    // Two neighbouring settings, -6.076 semitones and a hair above, whose powers of 1.0594631 round to the same float
    // with a fifth of a unit in the last place to spare.
    const auto render = [](float formant) {
        EffectRig rig("@T7VocalHarmonizer");
        loadFirstVoiceAlone(rig);
        rig.load({{"Formant1", formant}});
        return rig.process(sung(200.0)).left;
    };
    // The setting spans 14 semitones around 0.5: (0.066 - 0.5) x 14 = -6.076.
    const float formant = 0.066f;
    const Signal output = render(formant);
    EXPECT_GT(rms(output), 0.01);
    EXPECT_GT(largestDifference(output, render(0.5f)), 0.01f);
    EXPECT_EQ(largestDifference(output, render(std::nextafter(formant, 1.0f))), 0.0f);
}

TEST(VocalHarmonizer, TakesAFixedNoteFromTheReferenceAndTheSinglePrecisionPowerOfASemitone) {
    // A4 at 440 Hz and at the next float above: times 1/8 and 1.0594631^29, both round to the same D4.
    const auto render = [](float reference) {
        EffectRig rig("@T7VocalHarmonizer");
        loadFirstVoiceAlone(rig);
        rig.load({{"Mode1", 1.0f}, {"Note1", 30.0f / 61.0f}, {"Reference", reference}});
        // This has to be an EXPECT: a fatal ASSERT returns without a value, which a lambda that
        // returns a signal does not allow.
        EXPECT_EQ(rig.text("Note1"), "D4 ");
        return rig.process(sung(196.0)).left;
    };
    const Signal output = render(0.5f);
    EXPECT_NEAR(pitchNear(output, 293.7), 293.7, 6.0);
    // The second setting is seven floats above 0.5, enough to move the reference by one float.
    EXPECT_EQ(largestDifference(output, render(0.500000417f)), 0.0f);
}

TEST(VocalHarmonizer, EqualiserActsOnlyWhenOn) {
    const auto level = [](float on) {
        EffectRig rig("@T7VocalHarmonizer");
        loadFirstVoiceAlone(rig);
        rig.set("Note1", 0.5f);
        rig.set("EQOn", on);
        rig.set("EQLow", 1.0f);
        // "EQLow" is at its top in both renders, so their ratio shows the switch alone. The last
        // 10000 frames leave out the onset.
        return rms(lastFrames(rig.process(sine(kSecond, 410.0, kSecond, 0.2f)).left, 10000));
    };
    EXPECT_NEAR(decibels(level(1.0f) / level(0.0f)), 12.0, 0.5);
}

TEST(VocalHarmonizer, TakesItsEqualiserGainsAsTenToTheirDecibelsOverTwenty) {
    // Each setting and the next float above it give the same 10^(dB/20), where e^(dB ln(10)/20) parts them by an ulp.
    struct Band {
        const char* gain;
        float setting;
        const char* frequency;
        float frequencySetting;
    };
    for (const Band band : {Band{"EQHigh", 0.06f, "EQHighF", 0.0f}, Band{"EQMid", 0.06f, "EQMidF", 0.0f},
                            Band{"EQLow", 0.32f, "EQLowF", 1.0f}}) {
        const auto render = [&](float setting) {
            EffectRig rig("@T7VocalHarmonizer");
            loadFirstVoiceAlone(rig);
            rig.load({{"EQOn", 1.0f}, {band.frequency, band.frequencySetting}, {band.gain, setting}});
            return rig.process(sung(200.0)).left;
        };
        const Signal output = render(band.setting);
        // Shows that the band reaches the tone at these frequency settings; if it did not, the
        // equality below would hold whatever the gain.
        EXPECT_GT(largestDifference(output, render(0.5f)), 0.01f) << band.gain;
        EXPECT_EQ(largestDifference(output, render(std::nextafter(band.setting, 1.0f))), 0.0f) << band.gain;
    }
}

TEST(VocalHarmonizer, NamesThePlayedChordAndKeepsIt) {
    EffectRig rig("@T7VocalHarmonizer");
    const auto send = [&](std::uint8_t status, std::uint8_t first, std::uint8_t second) {
        const std::uint8_t bytes[] = {status, first, second};
        return rig.effect().handleMidiMessage(bytes);
    };
    // E, G and the C above are a C major triad in inversion, so the name cannot simply come from
    // the lowest note.
    EXPECT_TRUE(send(0x90, 64, 100) && send(0x90, 67, 100) && send(0x90, 72, 100));
    // A note-on with velocity 0 is a release, and controller 123 lets go of all notes. Both return
    // false, and the name has to survive them.
    EXPECT_FALSE(send(0x90, 72, 0) || send(0xB0, 123, 0));
    EXPECT_STREQ(rig.query<CurrentOrLastTriad::Name>(fourCharCode("txTg")).data(), "C-Maj");
}

TEST(CurrentOrLastTriad, FollowsAProgression) {
    struct Step {
        std::vector<int> notes;
        const char* name;
    };
    // The order matters, since one object goes through all the steps: A and E alone become minor
    // through the C of the first chord. Sevenths are left out of the name, as with the F in G, B,
    // D, F.
    const Step steps[] = {
        {{60, 64, 67}, "C-Maj"},
        {{57, 64}, "A-min"}, // A bare fifth takes the third that was heard last.
        {{61, 66, 68}, "Db-sus4"},
        {{65, 68, 70, 73}, "Bb-min"},
        {{55, 59, 62, 65}, "G-Maj"},
        {{62, 66, 69, 63, 68}, "D-Maj"},             // The two harshest notes are dropped.
        {{57, 69, 60, 62, 64, 55, 67, 68}, "C-Maj"}, // Of A and G, which clash alike, A goes.
        {{}, "C-Maj"},
    };
    CurrentOrLastTriad triad;
    for (const Step& step : steps) {
        // Releases the notes of the step before but keeps the remembered third and name, on which
        // the bare fifth and the empty last step depend.
        triad.allNotesOff();
        for (const int note : step.notes)
            triad.noteOn(note);
        CurrentOrLastTriad::Name name;
        triad.chordName(&name);
        EXPECT_STREQ(name.data(), step.name);
    }
}

} // namespace
} // namespace Testing
