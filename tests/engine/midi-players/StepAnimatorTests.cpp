/*
 * Runs the step animator on held keys and checks the notes, velocities, frames and controller
 * messages that come out. Most tests build an Animator from JSON state, hold keys, let whole steps
 * of silence pass and then read the collected MIDI. Others go through the modules that stand for
 * single steps, through scripts, or through a whole instrument with sounding layers. Time moves
 * only when frames are processed, so parameters have to be set before the run that they are meant
 * to affect.
 */
#include "engine/base/json/Parser.h"
#include "engine/midi-players/step-animator/MidiStepAnimator.h"
#include "engine/modules/script/ModuleScripts.h"
#include "engine/script/ScriptContextOwner.h"
#include "tests/engine/midi-players/PlayerRig.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/TestModules.h"
#include "tests/support/script/Scripts.h"

namespace {

using namespace Testing;
using Mvn::StepAnimator::MidiStepAnimator;
using Numbers = std::vector<int>;

/// A sixteenth at 120 beats a minute.
constexpr int kStepFrames = 6000;

// Tempo sync is on from the start, so that a step lasts kStepFrames at the tempo of the rig.
class Animator : public PlayerRig {
public:
    /// `members` are those of its state. Without any, it has the steps of a new animator.
    explicit Animator(const std::string& members = {})
        : PlayerRig("@MidiStepAnimator", {.parameters = {{"Tempo sync", 1.0f}}, .state = stateWith(members)}) {}

    // Keys are pressed with velocity 50, which differs from the 100 of a new step, so a test can
    // tell which of the two was played.
    void hold(std::initializer_list<int> keys) {
        for (const int key : keys)
            noteOn(key, 50);
    }

    void run(int numSteps) { processSilence(static_cast<std::size_t>(numSteps) * kStepFrames); }

    // Reads midiOut without clearing it, so notes from earlier runs stay in the result until
    // takeOutput() is called.
    Numbers collect(bool (*accepts)(const TimedMidi&), int TimedMidi::*field) const {
        Numbers found;
        for (const TimedMidi& message : midiOut) {
            if (accepts(message))
                found.push_back(message.*field);
        }
        return found;
    }

    Numbers notes() const { return collect(startsNote, &TimedMidi::first); }
    Numbers velocities() const { return collect(startsNote, &TimedMidi::second); }
    // Steps count from 1 in their module ids, while the state's array and the script calls count
    // from 0. The step must exist, since the result is dereferenced unchecked.
    Mvn::MvnPlugin& step(int number) { return *instrument.findModule("module-step" + std::to_string(number)); }

private:
    // Members are given without the outer braces, which are added here. Without members the state
    // holds 128 new steps, written out by StepEntry itself.
    static std::string stateWith(const std::string& members) {
        const mvnjson::array newSteps(128, Mvn::StepAnimator::StepEntry().getState());
        return members.empty() ? mvnjson::value(mvnjson::object{{"steps", newSteps}}).serialize() : '{' + members + '}';
    }
};

void expectFrames(const Numbers& frames, const Numbers& expected) {
    // A wrong count leaves this helper at once, which keeps the loop from reading past the end of
    // the expected list.
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t index = 0; index < frames.size(); ++index)
        EXPECT_NEAR(frames[index], expected[index] + 250, 128) << index; // The first tick comes after 250 frames.
}

TEST(StepAnimator, ArpeggiatesInTimeAndSwings) {
    Animator straight;
    straight.hold({60, 64, 67});
    straight.run(4);
    // The walk begins on the second held key, 64, and wraps from 67 to 60.
    EXPECT_EQ(straight.notes(), (Numbers{64, 67, 60, 64}));
    EXPECT_EQ(straight.velocities(), Numbers(4, 100));
    expectFrames(straight.collect(startsNote, &TimedMidi::frame), {0, 6000, 12000, 18000});
    // A note lasts half a step: the one that starts at 6000 ends at 9000.
    expectFrames(straight.collect(endsNote, &TimedMidi::frame), {3000, 9000, 15000, 21000});

    Animator swung;
    swung.set("Swing Percent", 1.0f);
    swung.hold({60});
    swung.run(4);
    // Full swing delays every second step by half a step, from 6000 to 9000 and from 18000 to
    // 21000, while the steps between them stay in place.
    expectFrames(swung.collect(startsNote, &TimedMidi::frame), {0, 9000, 12000, 21000});
}

TEST(StepAnimator, PlaysEachKindOfStep) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("velocity": 1.0)", ""},
        {R"("noteType": 0.17)", ""},
        {R"("noteType": 0.33, "transpose": 1.0)", "+100 -100"},
        {R"("noteType": 0.33, "arpType": 0.9)", "+60 +64 -60 -64"},
        {R"("noteType": 0.5)", "+64 -64 +64 -64"},
        {R"("noteType": 0.67)", "+64 +61 -64 -61"},
        {R"("noteType": 0.83)", "+60 +64"},
        {R"("noteType": 1.0)", "+64 -64 +61 -61"},
        {R"("noteType": 1.0, "arpType": 0.8)", "+60 +64 -60 -64 +61 +65 -61 -65"},
        {R"("noteType": 1.0, "arpType": 0.9)", "+60 +64 -60 -64 +60 +64 -60 -64"},
    };
    for (const auto& [step, expected] : cases) {
        // arpTypeMax tells that arpType is already on the scale of 11. A step without it has its
        // arpType converted on loading, as kWithQmods shows further down.
        Animator rig(std::string(R"("steps": [{"arpTypeMax": 11, )") + step + "}]");
        // 49/96 is a shift of one semitone, as 60/96 is one of 12. It makes the shifted notes
        // stand out: 60 becomes 61 and 64 becomes 65.
        rig.set("Note Shift", 49.0f / 96.0f);
        rig.hold({60, 64});
        rig.run(1);
        EXPECT_EQ(rig.takeOutput(), expected) << step;
    }
}

TEST(StepAnimator, WalksItsSteps) {
    // With one key held the pitch tells which step played. The transpose range is 72 semitones
    // around 0.5, so 0.514 gives +1 and 0.528 gives +2, and the three steps sound as 60, 61 and
    // 62.
    const std::pair<const char*, Numbers> cases[] = {{"Unused", {60, 61, 62, 60, 61}},
                                                     {"Reverse Direction", {62, 61, 60, 62, 61}},
                                                     {"Variation", {61, 60, 62, 61, 60}},
                                                     {"Freeze", {60, 60, 60, 60, 60}},
                                                     {"Stutter", {60, 60, 61, 61, 62, 62, 60, 60, 61, 61}}};
    for (const auto& [parameter, notes] : cases) {
        Animator rig(R"("steps": [{"noteType": 0.33}, {"noteType": 0.33, "transpose": 0.514},
                                  {"noteType": 0.33, "transpose": 0.528}])");
        rig.set(parameter, 0.5f);
        rig.hold({60});
        rig.run(5);
        EXPECT_EQ(rig.notes(), notes) << parameter;
    }
}

TEST(StepAnimator, ShapesVelocities) {
    Animator rig;
    rig.hold({60});
    rig.set("Target Velocity", 0.0f);
    // The settings add up, as none is taken back. Velocity comes first from the target of 0, which
    // is raised to 1 because a note-on with velocity 0 would end the note, then from the key's 50,
    // and last it is the full 127.
    for (const auto& [parameter, value] :
         {std::pair{"Mod Velocity", 1.0f}, {"User Velocity", 1.0f}, {"Velocity To Volume", 0.0f}}) {
        rig.set(parameter, value);
        rig.run(1);
    }
    EXPECT_EQ(rig.velocities(), (Numbers{1, 50, 127}));
}

TEST(StepAnimator, KeepsItsShiftUntilAnOctaveRangeIsChosen) {
    Animator original;
    original.set("Note Shift", 60.0f / 96.0f);
    original.set("Limit Option", 2.0f / 6.0f);
    ModuleRig loaded(Mvn::registerMidiPlayers, "@MidiStepAnimator", {.state = original.state().serialize()});
    loaded.setSampleRate(44100.0f);
    EXPECT_EQ(loaded.text("Note Shift", loaded.get("Note Shift")), "12");

    Animator rig;
    // Choosing a range overwrites both the shift and its limit, even though neither was touched.
    rig.set("Octave Shift Range", 0.0f);
    EXPECT_EQ(rig.text("Note Shift", rig.get("Note Shift")), "-12");
    EXPECT_EQ(rig.text("Shift Limit", rig.get("Shift Limit")), "36");
    // The loaded state has to win over the range chosen above. With a single key the shift of 12
    // climbs from 60 to 72 and 84, then turns back by the same steps.
    rig->setProgramState(original.state(), false);
    rig.tick(1);
    rig.hold({60});
    rig.run(4);
    EXPECT_EQ(rig.notes(), (Numbers{72, 84, 72, 60}));
}

TEST(StepAnimator, SendsEveryHitOfALongStutter) {
    Animator rig(R"("steps": [{"noteType": 0.5, "length": 0.07, "stutterRate": 1.0}])");
    rig.hold({60});
    rig.run(8);
    // Eight steps are 48000 frames, so 96 hits lie 500 frames apart, which is less than four ticks
    // of 128 frames. Counting the note ends as well shows that no hit is left hanging.
    EXPECT_EQ(rig.notes().size(), 96u);
    EXPECT_EQ(rig.collect(endsNote, &TimedMidi::first).size(), 96u);
}

TEST(StepAnimator, EndsItsNoteWhenItStops) {
    for (const char* parameter : {"OnOff", "Bypass"}) {
        // A full duration keeps the note sounding when the parameter changes after ten ticks, so
        // the stop itself has to end it.
        Animator rig(R"("steps": [{"noteType": 0.33, "duration": 1.0}])");
        rig.hold({60});
        rig.tick(10);
        rig.set(parameter, 0.0f);
        rig.run(1);
        // The held 60 ends once and is not started again, and the new key 62 passes straight
        // through without a tick.
        EXPECT_EQ(rig.play({62}), "+60 -60 +62 -62") << parameter;
    }
}

TEST(StepAnimator, CatchesUpOnNothingAfterStandingStill) {
    Animator rig;
    rig.set("Tempo Ratio", 0.0f);
    rig.hold({60});
    rig.run(8);
    rig.set("Tempo Ratio", 0.5f);
    rig.run(1);
    // The output covers the eight steps of standing still as well, so a burst of overdue notes
    // would show up here.
    EXPECT_EQ(rig.takeOutput(), "+60 -60");
}

TEST(StepAnimator, LetsGoOfAKeyThatHasLeftItsRange) {
    Animator rig;
    rig.set("Latch Mode", 0.8f);
    rig.hold({60});
    rig.set("Low Key", 1.0f);
    // Raising Low Key has put 60 outside the range while it is down. Its release must still be
    // taken, or the key would be held for good.
    rig.noteOff(60);
    rig.run(2);
    EXPECT_EQ(rig.takeOutput(), "");
    EXPECT_FALSE(rig.as<MidiStepAnimator>().hasEvents());
}

// Has no outer braces, so that it can go to an Animator as members or be wrapped for the parser.
// The step has three qmod values but the table names two outputs.
constexpr const char* kWithQmods = R"("steps": [{"noteType": 0.33, "arpType": 0.4, "qmods": [0.5, 1.0, 0.0]}],
    "qmod_table": [{"name": "Cutoff", "value": 0.25, "ccEnabled": true, "ccNumber": 74}, {"name": "Pan", "bipolar": true}])";

TEST(StepAnimator, DrivesItsOutputsAndKeepsTheirTable) {
    Animator rig(kWithQmods);
    rig->setProgramState(rig.state(), false);
    // The stored step gives no arpTypeMax, so its 0.4 is read on a scale of 10 and kept as the
    // same type on the scale of 11: 0.4 x 10 = 4, and then 4/11.
    EXPECT_FLOAT_EQ(rig.state().get("steps").at(0).getFloat("arpType"), 4.0f / 11.0f);
    // A stored step without a velocity has exactly 100/127, a hair below what a new step has.
    EXPECT_EQ(rig.state().get("steps").at(0).getFloat("velocity"), 100.0f / 127.0f);
    const auto& outputs = rig.as<MidiStepAnimator>();
    // Before a step has played, the output rests at the value in its table entry.
    EXPECT_EQ(outputs.getQmodValue(0), 0.25f);
    rig.tick(4);
    EXPECT_EQ(outputs.getQmodValue(1), 1.0f);
    // The step's first qmod value goes out as controller 74: 0.5 x 127 = 63.5 is cut to 63. No key
    // is held, so no note comes with it.
    EXPECT_EQ(rig.midiOut, (std::vector<TimedMidi>{{128, 0xB0, 74, 63}}));
    rig.set("OnOff", 0.0f);
    rig.run(1);
    EXPECT_EQ(outputs.getQmodValue(0), 0.25f);

    EXPECT_EQ(rig.step(1).getParameterName(11), "Pan");
    // Qmod parameters of a step start at index 10, so 11 is the second output. It is bipolar,
    // which maps 0.25 to 0.25 x 200 - 100 = -50.
    EXPECT_EQ(rig.step(1).getParameterDisplay(11, 0.25f), "-50");
    EXPECT_EQ(rig.step(1).getParameterName(12), "*** Invalid QMOD ***");
    EXPECT_EQ(rig.instrument.findModule("module-step2"), nullptr);
}

TEST(StepAnimator, OffersEachStepAsAModule) {
    Animator rig;
    rig.step(3).setParameter(ParameterId("Velocity").indexIn(rig.step(3)), 1.0f);
    registerTestModules(Mvn::PluginFactory::instance());
    rig.link(rig.add("@TestLevel", {.parameters = {{"Value", 0.0f}}, .uid = "level"}), rig.step(2), "Velocity");
    rig.tick(1);
    rig->setProgramState(rig.state(), false);
    // The saved velocity is still 100/127, not the 0 that arrives over the link. Saving the linked
    // value would overwrite the user's own.
    EXPECT_NEAR(rig.state().get("steps").at(1).getFloat("velocity"), 0.787f, 0.001f);
    rig.setSampleRate(48000.0f);
    rig.hold({60});
    rig.run(3);
    // Step 2 follows its link, which has survived both the reload and the new sample rate. Its 0
    // is played as velocity 1.
    EXPECT_EQ(rig.velocities(), (Numbers{100, 1, 127}));

    rig->renameFromOwner("arp");
    EXPECT_NE(rig.instrument.findModule("arp-step128"), nullptr);
}

TEST(StepAnimator, ShowsWhatItPlays) {
    Animator rig;
    rig.applySettings(R"({"numSteps": 16})");
    EXPECT_EQ(rig.text("Tempo", 1.0f), "299");
    EXPECT_EQ(rig.text("Play Order", 1.0f), "Last"); // The name that a step gives the same order.
    EXPECT_EQ(rig.text("Play Order", 7.0f / 8.0f), "Walk");
    EXPECT_EQ(rig.text("Beat Division", 1.0f), "1/32");
    // The upper end follows numSteps: 1.0 now stands for 16 steps, not for the 128 of a new
    // animator.
    EXPECT_EQ(rig.text("Num Playback Steps", 1.0f), "16");
    EXPECT_EQ(rig->getNumParameters(), 44);
}

TEST(StepAnimator, ServesScriptsAndReportsItsSteps) {
    Mvn::ScriptContextOwner plugin;
    plugin.createScriptContext();
    mvnbind::Context& context = *plugin.getContext();
    Animator rig;
    rig.project.shell.scripts = &plugin;
    Mvn::bindModuleScriptApi(context);
    MidiStepAnimator::bindScriptApi(context);
    context.setGlobal("plugin", &plugin);
    context.setGlobal("arp", &rig.module());

    expectScripts(context,
                  {
                      {"arp.getNumSteps() + ' ' + arp.step", "128 -1"},
                      {"arp.setStepEntryParameter(0, 'velocity', 1); arp.getStepEntryParameter(0, 'velocity', 0)", "1"},
                      {"arp.getStepEntryParameter(1000, 'velocity', 0.5)", "0.5"},
                      {"arp.getStepEntryParameter(0, 'colour', 0.5)", "0.5"},
                      {"arp.setStepEntryQmod(0, -1, 0); arp.getStepEntryQmod(0, -1, 0.5)", "0"},
                      {"var log = []; plugin.stepAnimatorStepChanged = function(uid, step) { log.push(uid + step); };"
                       "arp.wantStepProgress = true",
                       "true"},
                  });
    rig.run(1);
    rig.hold({60});
    // The steps run away from the GUI thread, and their reports reach the script once the shell's
    // time advances.
    onOtherThread([&] { rig.run(2); });
    rig.project.shell.advance(100);
    expectScripts(context, {{"arp.restart(); arp.step", "2"}});
    rig.run(1);
    expectScripts(context, {{"log.join()", "module-1,module0,module1,module0"}});
    // The first step has the velocity that the script wrote, 127, and it sounds again after the
    // restart.
    EXPECT_EQ(rig.velocities(), (Numbers{127, 100, 127}));
}

TEST(StepAnimator, QuantizesToTheEndOfTheMeasureOrOfTheList) {
    Animator rig;
    const auto playbackSteps = [&] { return rig.text("Num Playback Steps", rig.get("Num Playback Steps")); };
    // The parameter counts from 1, so 99/127 stands for 100 steps. As sixteenths they end a
    // quarter into the seventh measure, and the missing three quarters are filled by two steps,
    // 1/2 and 1/4.
    rig.set("Num Playback Steps", 99.0f / 127.0f); // Six measures and a quarter.
    rig.as<MidiStepAnimator>().quantize();
    EXPECT_EQ(playbackSteps(), "102");
    EXPECT_EQ(rig.step(101).getParameterDisplay(5, rig.step(101).getParameter(5)), "1/2");
    EXPECT_EQ(rig.step(102).getParameterDisplay(5, rig.step(102).getParameter(5)), "1/4");

    // Steps 101 and 102 keep their new lengths, so 127 steps last 125 + 8 + 4 = 137 sixteenths,
    // seven short of nine measures. Just one step is left to add, and the list ends there.
    rig.set("Num Playback Steps", 126.0f / 127.0f);
    rig.as<MidiStepAnimator>().quantize();
    EXPECT_EQ(playbackSteps(), "128");
}

TEST(StepAnimator, KeepsItsLayerRunningBetweenNotes) {
    InstrumentRig rig({.registerTypes = registerRecordersAndPlayers});
    rig.load("{}");
    rig.addSoundingLayer("layer").addModule(Mvn::ModuleKind::MidiPlayer, "@MidiStepAnimator", "arp");
    // A step's module belongs to its animator, so a request to remove it from outside must leave
    // it in place.
    rig.hub().removeModuleRequest.fire("arp-step1");
    ASSERT_NE(rig->findModule("arp-step1"), nullptr);
    rig.render(4800);

    rig.noteOn();
    const Signal played = rig.render(32000).left; // A step is 8000 frames at the animator's own tempo.
    // Each step sounds at frame 3000 and is quiet at 7500. The next one is heard only if the layer
    // outlives that gap.
    for (const int step : {0, 1, 2, 3}) {
        EXPECT_GT(played[step * 8000 + 3000], 0.25f) << step;
        EXPECT_LT(played[step * 8000 + 7500], 0.1f) << step;
    }
    rig.noteOff();
    EXPECT_EQ(rig.settledLevel(), 0.0f);
}

TEST(StepAnimator, PlaysAnInstrumentWithoutAllocating) {
    InstrumentRig rig({.registerTypes = registerRecordersAndPlayers});
    rig.load("{}");
    rig.addSoundingLayer("layer");
    Mvn::MvnPlugin& animator = *rig->getGraph().add(Mvn::ModuleKind::MidiPlayer, "@MidiStepAnimator", "arp");

    // Every kind of step with every arp type, and all that a step may send besides its notes.
    constexpr int kNumSteps = 7 * 11;
    mvnjson::value state = mvnjson::parseOrNull(std::string("{") + kWithQmods + '}');
    state["steps"] = mvnjson::array(kNumSteps, state.get("steps").at(0));
    for (int index = 0; mvnjson::value & step : state["steps"].editArray()) {
        step["noteType"] = index % 7 / 6.0;
        // The index advances here, after noteType has used it, so both members of a step come from
        // the same number.
        step["arpType"] = index++ % 11 / 10.0;
    }
    animator.setProgramState(state, false);
    animator.setParameter(MidiStepAnimator::kNumPlaybackSteps, 1.0f);
    animator.setParameter(MidiStepAnimator::kTempo, 1.0f);
    Mvn::ScriptContextOwner plugin;
    plugin.createScriptContext();
    Mvn::bindModuleScriptApi(*plugin.getContext());
    MidiStepAnimator::bindScriptApi(*plugin.getContext());
    plugin.getContext()->setGlobal("arp", &animator);
    expectScripts(*plugin.getContext(), {{"arp.wantStepProgress = true", "true"}});
    rig.render();

    for (const int key : {60, 64, 67})
        rig.noteOn(key);
    // The buffers exist before the counting starts, so that just the processing is measured.
    Signal left(512), right(512);
    float* channels[] = {left.data(), right.data()};
    int numSoundingBlocks = 0;
    const auto play = [&] {
        // 400 blocks at under five blocks a step are more than 80 steps, enough to pass through
        // all 77.
        for (int block = 0; block < 400; ++block) { // A step is under five blocks long.
            rig.process(channels, channels, 512);
            numSoundingBlocks += left.back() > 0.1f ? 1 : 0;
        }
    };
    onOtherThread([&] { EXPECT_EQ(countAllocations(play), 0u); });
    // Guards against an empty success: a silent instrument would not allocate either.
    EXPECT_GT(numSoundingBlocks, 100);
}

} // namespace
