// Whatever is played, moved or loaded meanwhile, every note that leaves a player comes to an end.
#include "engine/modules/layers/MvnLayer.h"
#include "tests/engine/midi-players/PlayerRig.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using namespace Testing;
using Mvn::MvnPlugin;

// One random session with a single player: act() makes a random move, finish() lets everything go,
// and `sounding` must then be empty. All chance comes from one generator with a given seed, so the
// type and seed printed on failure replay the same moves.
class RandomSession {
public:
    RandomSession(std::string_view typeId, unsigned seed)
        : rig(typeId, {.settings = R"({"hasAutoNoteBase": true, "numSteps": 8})"}), random(seed) {}

    void act() {
        // In a hundred moves about 35 are keys, 35 parameters, 3 loaded states and 1 a new sample
        // rate; the rest let time pass.
        const unsigned choice = below(100);
        if (choice < 35)
            moveKey({below(2), 56 + below(12)});
        else if (choice < 70)
            moveParameter();
        else if (choice < 73)
            loadState();
        else if (choice < 74)
            rig.setSampleRate(below(2) == 0 ? 44100.0f : 48000.0f);
        else
            run(1 + below(40));
    }

    /// Lets go of the keys, and of whatever else keeps notes coming.
    void finish() {
        // moveKey() releases a key that is down and erases it, which ends the loop. It takes the
        // key by value, so erasing does not pull it away underneath.
        while (!keysDown.empty())
            moveKey(*keysDown.begin());
        rig->setParameter(MvnPlugin::kTempoSync, 1.0f);
        for (int index = 0; index < rig->getNumParameters(); ++index) {
            const std::string name = rig->getParameterName(index);
            // Switches off what could start notes without a key; otherwise new ones could begin
            // during the final run.
            if (name == "OnOff" || name == "Trigger")
                rig.set(index, 0.0f);
            else if (name == "Tempo Ratio" && rig.get(index) > 0.0f)
                rig.set(index, 1.0f);
        }
        // Long enough for notes that are still sounding to reach their end, since the test allows
        // none to remain.
        run(600);
    }

    PlayerRig rig;
    /// By channel and note.
    std::set<std::pair<int, int>> sounding;
    // Shows that the session played at all, because an empty `sounding` would also result from a
    // silent player.
    int numNotes = 0;

private:
    unsigned below(std::size_t count) { return static_cast<unsigned>(random() % count); }
    // One time in three this is exactly 0 or 1, otherwise any thousandth between, so the ends of a
    // range come up far more often than by plain chance.
    float anyValue() { return static_cast<float>(below(3) == 0 ? below(2) * 1000 : below(1001)) / 1000.0f; }

    void moveKey(std::pair<int, int> key) {
        // Each call toggles the key: insert() fails when it is already down, and then this is its
        // release.
        const bool press = keysDown.insert(key).second;
        if (!press)
            keysDown.erase(key);
        // Half the releases go out as note-ons with velocity 0, which MIDI treats as note-offs. A
        // press therefore gets at least 1. Only one of the two random draws happens in any call,
        // so the order in which arguments are evaluated cannot change a session.
        rig.sendMidi((press || below(2) == 0 ? 0x90 : 0x80) | key.first, key.second, press ? 1 + below(127) : 0);
        listen();
    }

    void moveParameter() {
        const int index = static_cast<int>(below(rig->getNumParameters()));
        const std::string name = rig->getParameterName(index);
        if (name == "Note on") // Without it the note filter withholds note-offs on purpose.
            return;
        // Left to chance these would keep the player silent for much of a session, so two times in
        // three they are fully on. "Low Key" stays in the lower half to leave room for notes above
        // it.
        const bool isBottleneck = name == "Bypass" || name == "OnOff" || name == "High Key";
        rig->setParameter(index, isBottleneck && below(3) != 0 ? 1.0f
                                 : name == "Low Key"           ? anyValue() / 2
                                                               : anyValue());
    }

    void loadState() {
        // Every saved state is kept, so the one loaded below may be much older than the current
        // settings. The new one gets 0 to 5 random steps, often a different number from what is
        // playing.
        mvnjson::value& state = states.emplace_back(rig.state());
        state["steps"] = mvnjson::array(below(6));
        for (mvnjson::value& step : state["steps"].editArray()) {
            for (const char* key : {"noteType", "length", "transpose", "duration", "stutterRate", "arpType"})
                step[key] = anyValue();
        }
        // Half the loads are partial. Only a full one is followed by the call that ends a restore.
        const bool isFullState = below(2) == 0;
        rig->setProgramState(states[below(states.size())], isFullState);
        if (isFullState)
            rig->afterStateRestored(0);
    }

    void run(unsigned ticks) {
        for (; ticks > 0; --ticks) {
            // Output is read after every tick, but the queued UI work runs only after the last, so
            // it arrives as late as it might in a busy host.
            rig.tick();
            listen();
        }
        rig.project.shell.uiRunnables.drain();
    }

    // Notes leave in two ways, through the rig's output and directly through the shell, and both
    // count. The type holds only the upper half of the status byte, so the channel is added to it.
    void listen() {
        for (const TimedMidi& message : rig.midiOut)
            hear(message);
        rig.midiOut.clear();
        for (const auto& [type, channel, note, velocity, toHost] : rig.project.shell.takeSentMidi())
            hear({0, type | (channel & 0x0F), note, velocity});
    }

    void hear(const TimedMidi& message) {
        const std::pair note{message.status & 0x0F, message.first};
        numNotes += startsNote(message) ? 1 : 0;
        // A note that starts twice is held once, so a single end is enough to clear it.
        if (startsNote(message))
            sounding.insert(note);
        else if (endsNote(message))
            sounding.erase(note);
    }

    std::mt19937 random;
    std::set<std::pair<int, int>> keysDown;
    std::vector<mvnjson::value> states;
};

TEST(MidiPlayers, LeaveNoNoteHanging) {
    for (const char* typeId : {"@MidiStepAnimator", "@MidiPadPlayer", "@MidiNoteFilter", "@MidiStringArticulation"}) {
        int numNotes = 0;
        for (unsigned seed = 0; seed < 40; ++seed) {
            RandomSession session(typeId, seed);
            for (int move = 0; move < 300; ++move)
                session.act();
            session.finish();
            ASSERT_EQ(session.sounding, decltype(session.sounding){}) << typeId << ", seed " << seed;
            // The whole session, loaded states included, must not count a single allocation by the
            // rig's measure.
            ASSERT_EQ(session.rig.allocations(), 0u);
            numNotes += session.numNotes;
        }
        // Guards against a test that passes in silence: across 40 sessions it asks for just over
        // ten notes each.
        EXPECT_GT(numNotes, 400) << typeId;
    }
}

// Removes or replaces a player in the middle of a note, on its own and in a layer, and listens to
// the sound rather than to messages.
TEST(MidiPlayers, EndTheirNotesWhenTheyAreDeletedOrReplaced) {
    struct Case {
        const char* typeId;
        std::vector<ParameterValue> parameters;
        // The first case sounds through its trigger alone; the others need a key, which stays down
        // to the end.
        bool playsKey;
    };
    const Case cases[] = {
        {"@MidiPadPlayer", {{"Mode", 1.0f}, {"Trigger", 1.0f}}, false},
        {"@MidiPadPlayer", {{"Remap Enabled", 1.0f}, {"Output Note", midiValue(50)}}, true},
        {"@MidiStepAnimator", {{"Mod Duration", 1.0f}}, true},
    };
    for (const Case& each : cases) {
        for (const auto& [inLayer, replaces] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << &each - cases << ", in layer " << inLayer << ", replaces " << replaces);
            InstrumentRig rig({.registerTypes = registerRecordersAndPlayers});
            rig.load("{}");
            Mvn::MvnLayer& layer = rig.addSoundingLayer("layer");
            // C++17 lambdas cannot capture a structured binding by name, so `inLayer` gets a copy
            // of its own.
            const auto add = [&, inLayer = inLayer](const char* typeId, const char* uid) {
                constexpr auto kKind = Mvn::ModuleKind::MidiPlayer;
                return inLayer ? layer.addModule(kKind, typeId, uid) : rig->getGraph().add(kKind, typeId, uid);
            };
            MvnPlugin& player = *add(each.typeId, "player");
            // It renames every note, so a note-off that went past it would end nothing.
            add("@MidiNoteFilter", "shifter")
                ->applySettings(mvnjson::object{{"hasAutoNoteBase", true}, {"autoNoteBase", 7}});
            // Silence at the start makes sure that what is heard later comes from the player.
            ASSERT_EQ(rig.settledLevel(), 0.0f);

            for (const ParameterValue& parameter : each.parameters)
                player.setParameter(parameter.id.indexIn(player), parameter.value);
            rig.render();
            if (each.playsKey)
                rig.noteOn(64);
            // The note must still be sounding after 3000 samples, or the silence at the end would
            // prove nothing.
            EXPECT_GT(rig.render(3000).left.back(), 0.25f);

            // Adding a module under a uid that is in use takes the place of the old one.
            if (replaces)
                add("@MidiLayerGroupFilter", "player");
            else
                rig.hub().removeModuleRequest.fire("player");
            // No key was released, so silence can only come from the player ending its note on the
            // way out.
            EXPECT_EQ(rig.settledLevel(), 0.0f);
        }
    }
}

} // namespace
