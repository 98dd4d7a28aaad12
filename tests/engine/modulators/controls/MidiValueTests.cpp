/*
 * Feeds MIDI messages and notes to the modulators that listen to them and checks the numbers they
 * put out. Most tests build a ModuleRig around one module, send it input and read the result,
 * either as one value or voice by voice through voiceOutputs. The note counter is tested in an
 * InstrumentRig, which renders one period at a time. Settings are given when a rig is built, while
 * parameters may also change later and must show in the output without another message.
 */
#include "engine/base/display/SampleProvider.h"
#include "engine/modulators/Modulators.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/ModuleRig.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using testing::ElementsAre;

// Status bytes with the channel bits at zero. A channel goes into the low four bits, so
// kController | 1 is a controller message on the next channel.
constexpr int kPolyPressure = 0xA0;
constexpr int kController = 0xB0;
constexpr int kPressure = 0xD0;

void registerTypes(Mvn::PluginFactory& factory) {
    registerRecorders(factory);
    Mvn::registerModulators(factory);
}

/// In MIDI units, oldest voice first.
std::vector<long> voiceOutputs(const ModuleRig& rig) {
    std::vector<long> values;
    // Rounding removes the float error of value / 127 * 127, so that the tests can compare whole
    // numbers exactly.
    rig->forEachActiveVoice<Mvn::ModulatorVoice>(
        [&](const Mvn::ModulatorVoice& voice) { values.push_back(std::lround(voice.getOutputValue(0) * 127.0f)); });
    return values;
}

TEST(MidiModulator, MapsThroughWindowShapeAndRange) {
    // The position is the answer of the window before the output range applies. With min 64, a
    // pressure of 85 gives (85 - 64) / (127 - 64) = 1/3, while 60 lies below the window and gives
    // 0. A window of no width becomes a step just above its edge, without dividing by zero.
    const struct {
        const char* settings;
        float shape;
        int pressure;
        float position;
    } cases[] = {
        {"{}", 0.5f, 64, 64.0f / 127.0f},
        {R"({"max": 100})", 1.0f, 50, 0.998046875f},
        {R"({"max": 100})", 0.0f, 50, 0.001953125f},
        {R"({"max": 100})", 0.75f, 50, 0.71875f},
        {R"({"min": 64})", 0.5f, 60, 0.0f},
        {R"({"min": 64})", 0.5f, 85, 1.0f / 3.0f},
        {R"({"min": 64, "max": 64})", 0.5f, 64, 0.0f},
        {R"({"min": 64, "max": 64})", 0.5f, 65, 1.0f},
        {R"({"min": 90, "max": 10})", 0.5f, 50, 0.0f},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.settings << " at " << each.pressure);
        ModuleRig rig(registerTypes, "nAft", {.settings = each.settings, .parameters = {{"Shape", each.shape}}});
        rig.sendMidi(kPressure, each.pressure);
        EXPECT_NEAR(rig.output(), each.position, 1e-5f);
        // A Min above Max turns the output round, since it is Min + (Max - Min) * position: 1/3
        // becomes 1 - 0.5 / 3 = 0.8333. No pressure is sent again, so the last one must be
        // remembered.
        rig.set("Min", 1.0f);
        rig.set("Max", 0.5f);
        EXPECT_NEAR(rig.output(), 1.0f - 0.5f * each.position, 1e-5f);
    }
}

// The comparison has no tolerance, so the expected value must be worked out in the same steps:
// about (64 - 10) / 90 = 0.6.
TEST(MidiModulator, ScalesTheWindowByItsStoredReciprocal) {
    ModuleRig rig(registerTypes, "nAft", {.settings = R"({"min": 10, "max": 100})"});
    rig.sendMidi(kPressure, 64);
    const float low = 10.0f / 127.0f;
    const float scale = 1.0f / (100.0f / 127.0f - low);
    EXPECT_EQ(rig.output(), (64.0f / 127.0f - low) * scale); // A division would give one step of rounding less.
}

TEST(MidiModulator, RedrawsItsCurveAfterAChange) {
    ModuleRig rig(registerTypes, "nVel", {.settings = R"({"min": -127})"});
    auto& display = rig.as<Fendrel::ISampleDataProviderInterface>();
    // The window reaches from -127 to 127, so point 2 of 4, an input of 0.5, lies at (0.5 + 1) / 2
    // = 0.75. Halving Max later halves that to 0.375.
    const auto curve = display.getWaveformProvider(0, 4, 1);
    EXPECT_EQ(display.getWaveformName(0), "Velocity");
    EXPECT_FLOAT_EQ(curve->getSample(2), 0.75f);
    rig.set("Max", 0.5f);
    // The provider is kept, not fetched again: true tells its holder that the counter has moved
    // and the curve must be redrawn.
    EXPECT_TRUE(curve->setToken(display.getChangeCounter()));
    EXPECT_FLOAT_EQ(curve->getSample(2), 0.375f);
}

TEST(MidiModulator, PressureReachesTheVoicesThatTheSettingsChoose) {
    const struct {
        const char* type;
        const char* settings;
        std::vector<long> afterPoly, afterChannel;
    } cases[] = {
        {"nAft", "{}", {0, 0, 0}, {20, 20, 20}},
        {"nAft", R"({"mpoly": true})", {100, 100, 100}, {20, 20, 20}},
        {"nPAft", "{}", {100, 0, 0}, {100, 0, 0}},
        {"nPAft", R"({"mMono": true})", {100, 0, 0}, {20, 20, 20}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.type << each.settings);
        ModuleRig rig(registerTypes, each.type, {.settings = each.settings, .level = 0});
        rig.noteOn(60);
        rig.noteOn(61);
        // This voice plays key 60 like the first one, yet poly pressure for key 60 leaves it at 0
        // in the nPAft rows. The key alone therefore does not pick the voice.
        rig.noteOn(60, 100, 1);
        rig.sendMidi(kPolyPressure, 60, 100);
        EXPECT_EQ(voiceOutputs(rig), each.afterPoly);
        rig.sendMidi(kPressure, 20);
        EXPECT_EQ(voiceOutputs(rig), each.afterChannel);
    }
}

TEST(MidiModulator, VelocitiesFollowTheirNote) {
    ModuleRig attack(registerTypes, "nVel");
    attack.noteOn(60, 90);
    // The voice outlasts its note-off here, and its output must keep the 90 of the note-on.
    attack.noteOff();
    EXPECT_THAT(voiceOutputs(attack), ElementsAre(90));
    attack.voice().setNote(62, 30, false);
    EXPECT_THAT(voiceOutputs(attack), ElementsAre(30));

    ModuleRig release(registerTypes, "nOffVel");
    release.noteOn(60, 90);
    EXPECT_THAT(voiceOutputs(release), ElementsAre(0));
    release.noteOff();
    EXPECT_THAT(voiceOutputs(release), ElementsAre(64));
}

TEST(MidiCC, KeepsEveryLearnedControllerThroughASave) {
    ModuleRig rig(registerTypes, "nCC");
    for (int controller = 0; controller < 128; ++controller) {
        SCOPED_TRACE(controller);
        rig.set("Learn", 1.0f);
        rig.sendMidi(kController, controller, 127);
        EXPECT_EQ(rig.output(), 1.0f);
        EXPECT_EQ(rig.get("Learn"), 0.0f);

        // Saves while learning is on. Had the load brought that back, the next message would bind
        // the neighbouring controller and the output would fall to 5 / 127.
        rig.set("Learn", 1.0f);
        ASSERT_TRUE(rig->setState(rig.state().serialize()));
        // Flipping the lowest bit gives a neighbour that stays within 0 to 127, even at both ends.
        rig.sendMidi(kController, controller ^ 1, 5);
        rig.sendMidi(kController | 1, controller, 5);
        EXPECT_EQ(rig.output(), 1.0f);
        rig.sendMidi(kController, controller, 0);
        EXPECT_EQ(rig.output(), 0.0f);
    }
    EXPECT_EQ(rig.text("CC", 3.0f / 127.0f), "003");
    EXPECT_EQ(rig.text("CC", 11.0f / 127.0f), "11 - Expression");
}

// Rounding to the nearest number would choose 74 here, so the stored value has to be cut down,
// while the test above demands that each exact n / 127 still comes back as n.
TEST(MidiCC, TakesTheControllerBelowAValueJustShortOfTheNext) {
    ModuleRig rig(registerTypes, "nCC", {.parameters = {{"CC", 73.9995f / 127.0f}}});
    EXPECT_EQ(rig.text("CC", rig.get("CC")), "073");
    rig.sendMidi(kController, 74, 127);
    EXPECT_EQ(rig.output(), 0.0f);
    rig.sendMidi(kController, 73, 127);
    EXPECT_EQ(rig.output(), 1.0f);
}

TEST(NoteCount, CountsKeysAndPulsesOnceForAChord) {
    InstrumentRig rig({.registerTypes = registerTypes});
    const auto& count = dynamic_cast<Mvn::MvnModulator&>(*rig->addModulator("nCnt", "count"));
    const auto afterTick = [&] {
        rig.render(128);
        return Signal{count.getModulatorOutput(0), count.getModulatorOutput(1), count.getModulatorOutput(2),
                      count.getModulatorOutput(3)};
    };
    EXPECT_THAT(afterTick(), ElementsAre(0, 0, 0, 0));
    for (const int note : {60, 64, 67})
        rig.noteOn(note);
    rig.sendMidi(kController, 1, 0, 50); // Splits the period, which must not end the pulse.
    // The first output is the number of held keys over 64: 3 / 64 = 0.046875, and 1 / 64 once two
    // are released. The second stays at 1 while a key is down; the last two are back at 0 in the
    // next period.
    EXPECT_THAT(afterTick(), ElementsAre(0.046875f, 1, 1, 1));
    rig.noteOff(60);
    rig.noteOff(64);
    EXPECT_THAT(afterTick(), ElementsAre(0.015625f, 1, 0, 0));
}

} // namespace
