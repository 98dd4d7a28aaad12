/*
 * Plays the two envelope modulators tick by tick and checks the length of their stages, the levels
 * within them and the curves drawn on screen. The Envelope rig reads the running stage from the
 * module's own second output, and finishStage counts ticks until that number changes, so most
 * tests give a list of lengths. A note must be started first, except with a single voice, which
 * "Retrigger" can start as well. Each call moves the envelope on, so the ticks spent on one check
 * are missing from the next count.
 */
#include "engine/base/display/EnvelopeSampleProvider.h"
#include "engine/base/display/SampleProvider.h"
#include "engine/modulators/Modulators.h"
#include "tests/support/modules/ModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Testing;

// Output indexes. The stage comes out as its number over 5 and kInverted as 1 minus the level.
enum { kEnv, kStage, kInverted };
using Lengths = std::vector<int>;

/// 375 ticks a second.
struct Envelope : ModuleRig {
    explicit Envelope(const char* typeId, const ModuleSetup& setup = {})
        : ModuleRig(Mvn::registerModulators, typeId, setup) {}

    // 0.6 is stage 3. Rounding keeps a float just below a whole number from dropping to the stage
    // before it.
    int stage() const { return static_cast<int>(std::lround(output(kStage) * 5.0f)); }

    /// Ticks until the stage is over, or the voice has fallen silent.
    int finishStage() {
        // Returns 0 if the voice is already silent, and gives up at 9999 for a stage that doesn't
        // end, such as a held sustain.
        int ticks = 0;
        for (const int from = stage(); stage() == from && !voice().isSilenced() && ticks < 9999; ++ticks)
            tick();
        return ticks;
    }

    // Stages follow each other without a gap: the tick that ends one count has already shown the
    // next stage.
    Lengths finishStages(int count) {
        Lengths lengths;
        while (std::ssize(lengths) < count)
            lengths.push_back(finishStage());
        return lengths;
    }

    Fendrel::ISampleDataProviderInterface& curves() const { return as<Fendrel::ISampleDataProviderInterface>(); }
};

/// Stages of 37 ticks, but for the delay of the ADSR.
constexpr const char* kShortStages = R"({"minAttackTime": 100, "maxAttackTime": 100, "minHoldTime": 100,
    "maxHoldTime": 100, "minDecayTime": 100, "maxDecayTime": 100, "minReleaseTime": 100, "maxReleaseTime": 100,
    "minDecay1Time": 100, "maxDecay1Time": 100, "minDecay2Time": 100, "maxDecay2Time": 100, "maxDelayTime": 100})";

constexpr const char* kBothTypes[] = {"@ADSR", "@ADSRxt"};

TEST(Adsr, RunsThroughItsStagesAndReleasesFromThePresentLevel) {
    Envelope adsr("@ADSR");
    adsr.noteOn();
    // The attack takes 5 ticks; the hold of 1875 ms then takes 1.875 * 375 = 703.
    EXPECT_EQ(adsr.finishStage(), 5);
    EXPECT_EQ(adsr.output(), 1.0f);
    EXPECT_EQ(adsr.finishStage(), 703);
    adsr.tick(586);
    // Half of the decay's 1172 ticks have passed, but the curve has covered 0.749 of the way from
    // 1 to the sustain level of 0.5: 1 - 0.5 * 0.749 = 0.6255.
    EXPECT_NEAR(adsr.output(), 1.0f - 0.5f * (0.998046875f + 0.5f) / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(adsr.output(kStage), 0.6f);
    EXPECT_EQ(adsr.finishStage(), 586);
    EXPECT_EQ(adsr.outputs(50).back(), 0.5f);

    // Changed while the note is held, so the release has to start from 0.8 and not from the level
    // at which the sustain began.
    adsr.set("Sustain", 0.8f);
    EXPECT_NEAR(adsr.outputs(1, kInverted).back(), 0.2f, 1e-6f);
    adsr.noteOff();
    EXPECT_NEAR(adsr.outputs(1).back(), 0.8f, 0.03f);
    // The release lasts 146 ticks, and reading one output above has used the first.
    EXPECT_EQ(adsr.finishStage(), 145);
    EXPECT_EQ(adsr.output(), 0.0f);
}

TEST(Adsr, ShowsAndReadsItsTimes) {
    Envelope adsr("@ADSR");
    EXPECT_EQ(adsr.text("Attack", 0.1f), "15.2 ms");
    EXPECT_EQ(adsr.text("Release", 0.25f), "392 ms");
    // The shortest release is 1 ms. It is shown as zero unless "forceZeroDisplay" is off, as
    // below.
    EXPECT_EQ(adsr.text("Release", 0.0f), "0.0 ms");
    const int hold = ParameterId("Hold").indexIn(adsr.module());
    EXPECT_FLOAT_EQ(adsr->normalizeValue(hold, 1875.0f), 0.5f);
    // Times below the range are held at its start.
    EXPECT_EQ(adsr->normalizeValue(hold, -5.0f), 0.0f);
    adsr.applySettings(R"({"forceZeroDisplay": false})");
    EXPECT_EQ(adsr.text("Release", 0.0f), "1.0 ms");
}

TEST(Envelopes, ShowAndDrawMillisecondsDividedByAThousand) {
    // 1.25 ms is 0.00125 s, shown as "1.2 ms" since the half goes to the even digit; 0.001 times 1.25 is a float
    // above it. Likewise 3000 ms is 3 s, where 0.001 times 3000 is one float more.
    for (const char* typeId : kBothTypes) {
        Envelope envelope(typeId, {.settings = R"({"forceZeroDisplay": false, "minReleaseTime": 1.25})"});
        EXPECT_EQ(envelope.text("Release", 0.0f), "1.2 ms") << typeId;
    }

    // A plain model of the expected picture: stages of exactly 3 s, straight lines, and the levels
    // 0.75 and 0.5 that the extended envelope passes and holds by default. The points are compared
    // without tolerance, so a stage time that is one float off would show.
    struct Drawing : Fendrel::EnvelopeSampleProvider {
        Drawing() : EnvelopeSampleProvider(200) {}
        float shapeStage(Stage, float progress) const override { return progress; }
        StageTimes getStageTimes() const override {
            return {.delay = 3.0f, .attack = 3.0f, .hold = 3.0f, .decay = 3.0f, .release = 3.0f};
        }
        float getSustainLevel() const override { return 0.5f; }
        float getPeakLevel() const override { return 0.75f; }
    } expected;
    expected.notifyChanged();
    Envelope extended("@ADSRxt", {.settings = R"({"maxDelayTime": 3000, "minAttackTime": 3000, "maxAttackTime": 3000,
                          "minDecay1Time": 3000, "maxDecay1Time": 3000, "minDecay2Time": 3000, "maxDecay2Time": 3000,
                          "minReleaseTime": 3000, "maxReleaseTime": 3000})",
                                  .parameters = {{"Delay", 1.0f},
                                                 {"Attack Curve", 0.0f},
                                                 {"Decay1 curve", 0.0f},
                                                 {"Decay2 curve", 0.0f},
                                                 {"Release curve", 0.0f}}});
    const auto curve = extended.curves().getWaveformProvider(0, 200, 1);
    for (std::uint64_t index = 0; index < 200; ++index)
        ASSERT_EQ(curve->getSample(index), expected.getSample(index)) << index;
}

TEST(Adsr, PassesOverStagesOfNoLength) {
    Envelope adsr("@ADSR", {.parameters = {{"Attack", 0.0f}, {"Hold", 0.0f}}});
    adsr.noteOn();
    // An attack of no length reaches the top at the note-on itself, and one tick later the decay
    // runs, still at its starting level.
    EXPECT_EQ(adsr.output(), 1.0f);
    adsr.tick();
    EXPECT_EQ(adsr.stage(), 3);
    EXPECT_EQ(adsr.output(), 1.0f);
}

TEST(Adsr, StretchesARunningStageOnlyWithRealtimeChanges) {
    struct Case {
        const char* settings;
        float hold;
        int ticksLeft;
    };
    // Each row sets Hold 100 ticks into the hold. A full 15 s are 5625 ticks, of which 5525 are
    // left. A hold cut to nothing still ends only after 16 ticks, and without realtime changes the
    // old 703 keep running.
    for (const Case& each : {Case{"{}", 1.0f, 5625 - 100}, Case{"{}", 0.0f, 16},
                             Case{R"({"realtimeTimeChanges": false})", 0.0f, 703 - 100}}) {
        Envelope adsr("@ADSR", {.settings = each.settings});
        adsr.noteOn();
        adsr.tick(5 + 100);
        adsr.set("Hold", each.hold);
        EXPECT_EQ(adsr.finishStage(), each.ticksLeft);
    }
}

TEST(Adsr, LoopsWhileHeldAndPlaysAOneShotToItsEnd) {
    Envelope looped("@ADSR", {.settings = kShortStages, .parameters = {{"Looped", 1.0f}}});
    looped.noteOn();
    // Attack, hold, decay, one tick of sustain, release, one tick of delay, then the attack again.
    // The note-off that follows arrives during the hold and leads straight to the release.
    EXPECT_EQ(looped.finishStages(7), (Lengths{37, 37, 37, 1, 37, 1, 37}));
    looped.noteOff();
    EXPECT_EQ(looped.finishStage(), 37);
    EXPECT_TRUE(looped.voice().isSilenced());

    Envelope oneShot("@ADSR", {.settings = kShortStages, .parameters = {{"OneShot", 1.0f}}});
    oneShot.noteOn();
    oneShot.noteOff();
    // The note-off came at once and is ignored. Sustain still takes its single tick before the
    // release.
    EXPECT_EQ(oneShot.finishStages(5), (Lengths{37, 37, 37, 1, 37}));
    EXPECT_TRUE(oneShot.voice().isSilenced());
}

TEST(Adsr, WithOneVoiceFollowsRetriggerAndStaysAtRestAfterwards) {
    Envelope adsr("@ADSR", {.parameters = {{"Retrigger", 1.0f}, {"Delay", 0.15f}}, .level = 1});
    // No note is played: with a single voice "Retrigger" does the work of a key. The delay takes 6
    // ticks and the attack 5.
    EXPECT_EQ(adsr.finishStages(2), (Lengths{6, 5}));
    adsr.set("Retrigger", 0.0f);
    EXPECT_EQ(adsr.finishStage(), 146);
    // A longer release set after the envelope has ended must not wake it up again.
    adsr.set("Release", 0.9f);
    EXPECT_EQ(peak(adsr.outputs(30)), 0.0f);
    adsr.set("Retrigger", 1.0f);
    // 20 ticks are enough for the 11 of delay and attack.
    EXPECT_EQ(adsr.outputs(20).back(), 1.0f);
}

TEST(Envelopes, WithOneVoiceStartOnTheKeysThatTheSettingsName) {
    struct Case {
        int mode, numHeld;
        bool starts;
    };
    // Mode 1 starts on the first held key only and mode 2 on the second but not the first. Mode 3
    // starts even with five keys held, while modes 0 and 4 don't start with one.
    constexpr Case kCases[] = {{0, 1, false}, {1, 1, true}, {1, 2, false}, {2, 1, false},
                               {2, 2, true},  {3, 5, true}, {4, 1, false}};
    for (const char* type : kBothTypes) {
        for (const Case& each : kCases) {
            SCOPED_TRACE(testing::Message() << type << " in mode " << each.mode << " with " << each.numHeld);
            Envelope envelope(
                type, {.settings = R"({"globalTriggeringMode": )" + std::to_string(each.mode) + "}", .level = 1});
            // Set by hand and before the note, because the envelope decides at the note-on whether
            // to start.
            envelope.instrument.performance.heldNoteCount = each.numHeld;
            envelope.noteOn();
            EXPECT_EQ(envelope.outputs(200).back() > 0.0f, each.starts);
            // A note-on with velocity 0 counts as a note-off in MIDI. 200 ticks leave room for the
            // whole release.
            envelope.sendMidi(0x90, 60, 0);
            EXPECT_EQ(envelope.outputs(200).back(), 0.0f);
        }
    }

    Envelope legacy("@ADSR",
                    {.settings = R"({"globalTriggeringMode": 3, "legacyGlobalTriggeringMode": true})", .level = 1});
    legacy.noteOn();
    legacy.noteOff();
    // With the legacy setting the note-off is ignored. After 200 ticks a release would be over,
    // whereas the hold of 703 ticks is still at 1.
    EXPECT_EQ(legacy.outputs(200).back(), 1.0f);
}

TEST(Envelopes, StartOverOnLegatoNotesAsChosen) {
    for (const char* type : kBothTypes) {
        for (const int mode : {0, 1, 2}) {
            for (const bool restored : {false, true}) {
                Envelope envelope(type, {.settings = kShortStages,
                                         .parameters = {{"TrueLegato Retrigger", static_cast<float>(mode) / 2.0f}}});
                envelope.noteOn();
                envelope.tick(200);
                envelope.voice().setNote(64, 100, restored);
                // Stage 1 is the attack and 4 the sustain, reached well within 200 ticks. Mode 0
                // keeps the sustain, mode 1 starts over unless the note is a restored one, and
                // mode 2 starts over in both cases.
                EXPECT_EQ(envelope.stage(), mode > (restored ? 1 : 0) ? 1 : 4) << type << " in mode " << mode;
            }
        }
    }
}

TEST(Envelopes, KeepAHeldNoteThroughAChangeOfSampleRate) {
    for (const char* type : kBothTypes) {
        Envelope envelope(type, {.settings = kShortStages});
        envelope.noteOn();
        envelope.tick(200);
        // The voice must stay in its sustain: a restart would not read exactly 0.5 and a reset
        // voice would read 0.
        envelope.setSampleRate(96000.0f);
        EXPECT_EQ(envelope.outputs(200).back(), 0.5f) << type;
    }
}

TEST(Envelopes, DrawTheirStagesAsWideAsTheyAreLong) {
    // Five stages of 0.1 s and a sustain of 0.3 s, so that a stage is ten points wide.
    Envelope extended("@ADSRxt", {.settings = kShortStages, .parameters = {{"Delay", 1.0f}, {"Decay1 curve", 0.0f}}});
    const auto curve = extended.curves().getWaveformProvider(0, 81, 1);
    // The share of its way that a bent stage has covered at its middle, about 0.881. Point 15 is
    // the middle of the attack, so it reads this value itself; point 35 has gone that far from
    // 0.75 towards 0.5.
    const float bent = (std::exp(-2.0f) - 1.0f) / (std::exp(-4.0f) - 1.0f);
    const std::pair<int, float> expected[] = {
        {5, 0.0f},  {15, bent}, {25, 0.875f}, {35, 0.75f - 0.25f * bent}, {55, 0.5f}, {75, 0.5f - 0.5f * bent},
        {80, 0.0f}, {81, 0.0f}};
    for (const auto& [index, level] : expected)
        EXPECT_NEAR(curve->getSample(index), level, 1e-4f) << index;

    Envelope adsr("@ADSR", {.settings = kShortStages, .parameters = {{"Curve1", 1.0f}}});
    const auto adsrCurve = adsr.curves().getWaveformProvider(0, 69, 1);
    EXPECT_NEAR(adsrCurve->getSample(5), 0.998046875f, 1e-4f);
    adsr.set("Looped", 1.0f);
    // Looping leaves the picture as it is, so no redraw is asked for. The delay changes it, and
    // point 5 then falls into the silence before the attack.
    EXPECT_FALSE(adsrCurve->setToken(adsr.curves().getChangeCounter()));
    adsr.set("Delay", 1.0f);
    EXPECT_TRUE(adsrCurve->setToken(adsr.curves().getChangeCounter()));
    EXPECT_EQ(adsrCurve->getSample(5), 0.0f);
}

TEST(ExtendedEnvelope, PassesTheBreakLevelAndFallsSilentAfterItsRelease) {
    Envelope envelope("@ADSRxt", {.settings = kShortStages, .parameters = {{"Attack Curve", 0.0f}}});
    envelope.noteOn();
    // A segment of n steps gives n + 1 values, from its start to its end.
    const Signal levels = envelope.outputs(200);
    EXPECT_NEAR(levels[10], 10.0f / 37.0f, 1e-5f);
    EXPECT_EQ(levels[37], 1.0f);
    // The attack fills indexes 0 to 37, so the first decay begins at 38. After 10 of its 37 steps
    // a straight line would have 27/37 of the way left; the bend multiplies that by 0.875 for each
    // step.
    EXPECT_NEAR(levels[38 + 10], 0.75f + 0.25f * 27.0f / 37.0f * std::pow(0.875f, 10.0f), 1e-5f);
    EXPECT_EQ(levels[38 + 37], 0.75f);
    EXPECT_EQ(levels.back(), 0.5f);
    envelope.noteOff();
    // The release gives 38 values, and the voice falls silent on the tick after them.
    EXPECT_EQ(envelope.finishStage(), 39);
    EXPECT_TRUE(envelope.voice().isSilenced());
}

TEST(ExtendedEnvelope, TurnsMillisecondsIntoStepsByDividingByAThousand) {
    // 2.6666665 ms: 0.99999988 steps, where 0.001 times the milliseconds would give 1.
    Envelope envelope("@ADSRxt", {.parameters = {{"Delay", 0.0f}, {"Decay1", 0.0405485518f}}});
    envelope.noteOn();
    envelope.finishStage();
    // One whole step would give two values and so a count of 2.
    EXPECT_EQ(envelope.finishStage(), 1); // A segment of no steps still gives its end level once.
}

TEST(ExtendedEnvelope, BendsALongSegmentAsAShortOne) {
    Envelope envelope("@ADSRxt", {.settings = R"({"minReleaseTime": 801, "maxReleaseTime": 801})",
                                  .parameters = {{"Release curve", 1.0f}}});
    envelope.noteOn();
    envelope.tick(4000);
    envelope.noteOff();
    // 801 ms are 300 steps. The 31st output is step 30, where 0.9 of the straight line is left.
    // The factor is 1 - (100 / 300) * 0.25 = 1 - 25 / 300 for each step, closer to 1 than the 0.75
    // of a short segment, so that the bend is spread over the greater length.
    EXPECT_NEAR(envelope.outputs(31).back(), 0.5f * 0.9f * std::pow(1.0f - 25.0f / 300.0f, 30.0f), 1e-5f);
}

TEST(ExtendedEnvelope, BendsBySlopeFactorsThatAreOneLessAQuarterOfTheCurve) {
    // Up to 100 steps the factor is k = 1 - c/4 itself; beyond, 1 - (100 / steps)(1 - k). Worked out as
    // 1 - (c/4 x 100) / steps instead, both are a float away at these curves, which the attack's second level shows.
    struct Row {
        const char* times;
        int steps;
        float curve;
    };
    for (const Row row : {Row{R"({"minAttackTime": 100, "maxAttackTime": 100})", 37, 0.3221f},
                          Row{R"({"minAttackTime": 400, "maxAttackTime": 400})", 150, 0.9f}}) {
        Envelope envelope("@ADSRxt",
                          {.settings = row.times, .parameters = {{"Delay", 0.0f}, {"Attack Curve", row.curve}}});
        envelope.noteOn();
        const float shortFactor = 1.0f - 0.25f * row.curve;
        const float factor = row.steps <= 100 ? shortFactor : 1.0f - 100.0f / row.steps * (1.0f - shortFactor);
        const Signal levels = envelope.outputs(2);
        // One step into the attack, with the products grouped so that they round alike. For 150
        // steps and a curve of 0.9 the factor is 1 - (2 / 3) * 0.225 = 0.85, and the level 1 - 149
        // / 150 * 0.85 = 0.1557.
        EXPECT_EQ(levels[1], 1.0f - (row.steps - 1) * (1.0f / row.steps * factor)) << row.steps;
    }
}

TEST(ExtendedEnvelope, LoopsOrIgnoresTheNoteOffByItsMode) {
    Envelope looped("@ADSRxt", {.settings = kShortStages, .parameters = {{"Mode", 0.5f}}});
    looped.noteOn();
    // A stage of 37 steps gives 38 values. The first count has one tick more, the one that already
    // shows the next stage; later stages start with that value behind them.
    EXPECT_EQ(looped.finishStages(6), (Lengths{39, 38, 38, 38, 38, 38}));
    EXPECT_FALSE(looped.voice().isSilenced());

    Envelope oneShot("@ADSRxt", {.settings = kShortStages, .parameters = {{"Mode", 1.0f}}});
    oneShot.noteOn();
    oneShot.noteOff();
    // Four stages and no tick for the sustain, which the plain ADSR does give.
    EXPECT_EQ(oneShot.finishStages(4), (Lengths{39, 38, 38, 38}));
    EXPECT_TRUE(oneShot.voice().isSilenced());
}

TEST(ExtendedEnvelope, ScalesItsLengthAndFitsItToTheTempo) {
    Envelope envelope("@ADSRxt", {.settings = kShortStages, .parameters = {{"Delay", 1.0f}, {"Mode", 0.5f}}});
    const auto ticksPerLoop = [&] {
        envelope.tick();
        // Switches between two values above one half, so that each call makes a real change and
        // starts the envelope from its first stage.
        envelope.set("Retrigger", envelope.get("Retrigger") == 0.6f ? 0.9f : 0.6f);
        int total = 0;
        for (const int length : envelope.finishStages(5))
            total += length;
        return total;
    };
    envelope.noteOn();
    envelope.set("Timescale", 1.0f);
    EXPECT_EQ(envelope.text("Timescale", 1.0f), "400 %");
    // Five stages of 0.1 s at 400 % make 2 s, which is 750 ticks. The tolerance takes in the extra
    // tick of each stage.
    EXPECT_NEAR(ticksPerLoop(), 750, 6);

    envelope.set("Timescale", 0.5f);
    envelope.set("Sync", 1.0f);
    EXPECT_EQ(envelope.text("Sync", 1.0f), "8");
    // The five stages are stretched to 4 s together, as long as 8 beats at a tempo of 120.
    EXPECT_NEAR(ticksPerLoop(), 1500, 6);
    envelope.set("Tempo sync", 1.0f);
    envelope.setTempo(240.0f);
    // Now the tempo counts: 8 beats at 240 last 2 s.
    EXPECT_NEAR(ticksPerLoop(), 750, 6);
}

TEST(ExtendedEnvelope, HasOneOffDivisionWhateverItLoads) {
    Envelope envelope("@ADSRxt");
    const int numDivisions = envelope->getNumTempoDivisions();
    // Loads the module's own state in both ways. If either added the "OFF" entry once more, the
    // number of divisions would grow.
    envelope->setState(envelope.state());
    envelope->setProgramState(envelope.state(), false);
    EXPECT_EQ(envelope->getNumTempoDivisions(), numDivisions);
    EXPECT_EQ(envelope.text("Sync", 0.0f), "OFF");

    // A table of its own in a state gives way to the project's.
    const Envelope stored("@ADSRxt", {.state = R"({"timeDivManager": [1.0, 2.0, 1.0e14, 1.0e14]})"});
    EXPECT_EQ(stored->getNumTempoDivisions(), numDivisions);
    EXPECT_EQ(stored.text("Sync", 1.0f), envelope.text("Sync", 1.0f));
}

} // namespace
