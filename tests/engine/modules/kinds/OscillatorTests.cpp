/*
 * Checks what an oscillator shows, stores and plays: texts and ranges of its parameters, rounding,
 * older states, and how pitch is put together and glides. Pitch is read in one of two ways, from
 * the rendered tone or directly from the newest voice as a note number. The glide tests depend on
 * the order of notes and ticks, since each glide starts where the last pitch was. The legato test
 * replaces the usual layer with a small one whose number of held notes the test sets itself.
 */
#include "dsp/maths/Units.h"
#include "engine/base/json/Parser.h"
#include "engine/modules/core/LayerBase.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <gtest/gtest.h>

namespace {

using namespace Testing;
using Mvn::MvnOsc;

/// 400 ms at 48 kHz.
constexpr int kFullGlideTicks = 150;

struct OscRig : ModuleRig {
    explicit OscRig(const ModuleSetup& setup = {}) : ModuleRig(registerTestModules, "@TestOsc", setup) {}

    /// The pitch of the newest voice after so many ticks, as a note number.
    float pitch(int ticks = 0) {
        // The update is called by hand so that a parameter changed since the last tick counts even
        // when no tick is asked for.
        tick(ticks);
        voice<TestOsc::Voice>().updateFrequency();
        return Fendrel::Dsp::hzToNote(voice<TestOsc::Voice>().frequencyHz);
    }
};

TEST(Oscillator, ShowsItsParameters) {
    // With both a transposeRange and a transposeMin given, the range decides: Pitch at 0 reads -24
    // and not -3.
    const OscRig rig({.settings = R"({"transposeRange": 24, "transposeMin": -3, "gainBoost": 6})"});
    const struct {
        const char* parameter;
        float value;
        const char* text;
    } cases[] = {
        {"Fadein", 1.0f, "100 ms"},  {"Level", 0.0f, "-oo"},         {"Level", 1.0f, "6.0 dB"},
        {"Pan", 0.5f, "C"},          {"Pitch", 0.0f, "-24"},         {"Pitch", 0.5f, "0"},
        {"Tune", 0.5f, "0"},         {"Tune", 0.6f, "+10"},          {"Pitch Shift", 0.25f, "-24"},
        {"Portamento", 0.0f, "Off"}, {"Portamento", 1.0f, "400 ms"}, {"Keytrack hi", 1.0f, "G10"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(rig.text(each.parameter, each.value), each.text) << each.parameter;
    // The boost of 6 dB makes the top of the range 10^(6/20) = 1.995, so 0 dB lies at 1 / 1.995 =
    // 0.501 of the way.
    EXPECT_NEAR(rig->getParameterRange(MvnOsc::kLevel).max, 1.995f, 0.001f);
    EXPECT_NEAR(rig->valueFromText(MvnOsc::kLevel, "0"), 0.501f, 0.001f);
}

TEST(Oscillator, StoresWholeSemitonesAndNotes) {
    OscRig rig({.settings = R"({"pitchRange": 0, "quantizePitch": true})"});
    // Pitch spans 12 semitones either way by default, so 0.52 means 0.48 semitones, which rounds
    // to 0 and is stored as 0.5.
    rig.set("Pitch", 0.52f);
    EXPECT_EQ(rig.get("Pitch"), 0.5f);
    rig.set("Pitch Shift", 0.3f);
    EXPECT_EQ(rig.get("Pitch Shift"), 0.3f) << "There is nothing to round to in an empty range.";

    // Goes through all 128 notes because the rounded value must also survive being written as text
    // and read back. For note 60, 60.4 / 127 is stored as 60 / 127 and must not slip to a
    // neighbour.
    for (int note = 0; note < 128; ++note) {
        rig.set("Keytrack low", (static_cast<float>(note) + 0.4f) / 127.0f);
        rig->setProgramState(rig.state().serialize());
        ASSERT_FLOAT_EQ(rig.get("Keytrack low") * 127.0f, static_cast<float>(note));
    }
}

TEST(Oscillator, ReadsOlderStates) {
    // Index 8, 0.25, is Portamento in both states. The 1.0 and 0.0 after it must not be taken for
    // the lowest and highest key; the key range has to come out as the full 0 to 1.
    const std::string list = R"("parameters": [1.0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.25, 1.0, 0.0])";
    const OscRig shorter({.state = R"({"ncop": 6, "keyTrackValid": true, )" + list + "}"});
    const OscRig withoutRange({.state = "{" + list + "}"});
    for (const OscRig* rig : {&shorter, &withoutRange}) {
        EXPECT_EQ(rig->get("Portamento"), 0.25f);
        EXPECT_EQ(rig->get("Keytrack low"), 0.0f);
        EXPECT_EQ(rig->get("Keytrack hi"), 1.0f);
    }
    // Where the state gives ncop as 6, the 1.0 after Portamento belongs to the oscillator's own
    // first parameter.
    EXPECT_EQ(shorter->getParameter(MvnOsc::kFirstOscParameter), 1.0f);
}

TEST(Oscillator, AddsUpEveryTransposition) {
    OscRig rig({.settings = R"({"quantizeKeyTrack": false})"});
    rig.instrument.performance.transpose = -2.0f;
    // Half a semitone up here is cancelled by Tune at 0, half a semitone down. What remains is 57
    // - 2 + 12 + 24 = note 91.
    rig.instrument.performance.masterFineTune = 0.5f;
    rig.noteOn(57);
    rig.set("Tune", 0.0f);
    rig.set("Pitch", 1.0f);
    rig.set("Pitch Shift", 0.75f);
    EXPECT_NEAR(toneFrequency(rig.processSilence(4800).left, 48000.0), Fendrel::Dsp::noteToHz(57 - 2 + 12 + 24), 0.5);

    // With both ends of the key range at 0.5 every key plays 0.5 x 127 = 63.5. The half is kept
    // because quantizeKeyTrack is off.
    rig.set("Keytrack low", 0.5f);
    rig.set("Keytrack hi", 0.5f);
    EXPECT_NEAR(rig.pitch(), 63.5f - 2 + 12 + 24, 0.01f);
}

TEST(Oscillator, FadesInToItsLevelAndPan) {
    OscRig rig({.parameters = {{"Fadein", 1.0f}, {"Pan", 0.0f}}});
    rig.noteOn(120);
    const StereoSignal out = rig.processSilence(9600);
    // Level rests at 0.5. The fade lasts 100 ms, or 4800 frames, so the first 2400 reach half of
    // the full level and the last 4800 of the 9600 lie wholly behind it.
    const float full = 0.5f * rig->computePanGains(0.0f).left;
    EXPECT_NEAR(peak(SignalView(out.left).first(2400)), full / 2, 0.01f);
    EXPECT_NEAR(peak(lastFrames(out.left, 4800)), full, 0.001f);
    EXPECT_EQ(peak(out.right), 0.0f);
}

TEST(Oscillator, GlidesFromTheLastNoteInAFixedTimeOrAtAFixedRate) {
    for (const bool fixedRate : {false, true}) {
        OscRig rig(
            {.settings = fixedRate ? R"({"fixedRatePortamento": true})" : "{}", .parameters = {{"Portamento", 1.0f}}});
        // The glide covers two octaves. At a fixed rate each octave takes the full time, 2 x 150
        // ticks; at a fixed time both together take 150.
        const int ticks = fixedRate ? 2 * kFullGlideTicks : kFullGlideTicks;
        rig.noteOn(48);
        EXPECT_NEAR(rig.pitch(), 48.0f, 0.01f);
        rig.noteOn(72);
        // Without a tick in between, the new note still stands at the pitch of the old one.
        EXPECT_NEAR(rig.pitch(), 48.0f, 0.01f);
        EXPECT_NEAR(rig.pitch(ticks / 2), 60.0f, 0.01f);
        rig.set("Portamento", 0.0f); // Too late for this glide.
        // One tick before the end the pitch is short by one step: 24 / 150 = 0.16 semitones at a
        // fixed time, 24 / 300 = 0.08 at a fixed rate. Both lie below 71.95, so the glide must not
        // arrive early.
        EXPECT_LT(rig.pitch(ticks / 2 - 1), 71.95f);
        EXPECT_NEAR(rig.pitch(1), 72.0f, 0.001f);
    }
}

/// A monophonic layer with legato glides, bent by a semitone, and its voice, which adds an octave.
struct MonoLayer final : Mvn::LayerBase {
    struct Voice final : Mvn::MvnVoice, Mvn::GlobalPitchSource {
        using MvnVoice::MvnVoice;
        bool process(float**, float**, int, int) override { return true; }
        // The three parts differ, 7 + 1 + 4 = 12, so a part that is left out or added twice can be
        // told from the size of the error.
        float getGlobalTranspose() const override { return 7.0f; }
        float getGlobalFineTune() const override { return 1.0f; }
        float getGlobalPitchShift() const override { return 4.0f; }
    };

    using LayerBase::LayerBase;
    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 2; }
    int getPolyphony() const override { return 1; }
    // The test sets this number itself; more than one held note is what makes the next note
    // legato.
    int getNumHeldNotes() const override { return heldNotes; }
    bool isPortamentoLegato() const override { return true; }
    float getLayerChannelValue(std::uint8_t) const override { return 1.0f; }
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override { return nullptr; }

    int heldNotes = 1;
};

TEST(Oscillator, CarriesALegatoGlideFromNoteToNote) {
    // The voice's octave and the layer's bend of one semitone, on top of every note below.
    constexpr float kAdded = 13.0f;
    OscRig rig({.parameters = {{"Portamento", 1.0f}}});
    MonoLayer layer({rig.instrument, Mvn::getPluginInfo("@Layer"), "layer"});
    MonoLayer::Voice owner(layer);
    rig->setOwnerLayer(&layer);

    rig->startVoice(36, 100, 0, &owner);
    rig->startVoice(48, 100, 0, &owner);
    EXPECT_NEAR(rig.pitch(), 48 + kAdded, 0.01f) << "Notes that do not overlap do not glide.";

    layer.heldNotes = 2;
    // Two notes are now held, so this one glides from 48 to 60 and stands at 54 halfway.
    rig->startVoice(60, 100, 0, &owner);
    EXPECT_NEAR(rig.pitch(kFullGlideTicks / 2), 54 + kAdded, 0.01f);
    // The glide is cut off at 54, and the next note must start from there, not from the 60 that
    // was never reached.
    rig->shutup(false);
    rig->startVoice(72, 100, 0, &owner);
    EXPECT_NEAR(rig.pitch(), 54 + kAdded, 0.01f);
    EXPECT_NEAR(rig.pitch(kFullGlideTicks), 72 + kAdded, 0.01f);

    // A voice that is given a new note in place also starts from the pitch it had, 72.
    rig.voice().setNote(60, 100, true);
    EXPECT_NEAR(rig.pitch(), 72 + kAdded, 0.01f);
    // The layer and its voice are declared after the rig and so destroyed before it. The
    // oscillator points to both and has to go first.
    rig.remove(rig.module());
}

} // namespace
