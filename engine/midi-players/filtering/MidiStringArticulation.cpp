/*
 * Keeps a hand position as a fret number and, for each note-on, picks the string whose fret lies
 * nearest to it; that fret becomes the new position and the string's index picks the group. The
 * Voice counts the frames since the last note-on in process() and puts the hand back to rest after
 * the set pause. Strings and names are two arrays from the state, matched by index.
 */
#include "engine/midi-players/filtering/MidiStringArticulation.h"

#include <cmath>

namespace Mvn {
namespace {

constexpr int kHighestFret = 23;
constexpr int kRestingFret = 12;

} // namespace

struct MidiStringArticulation::Options {
    /// The note of each open string, and its name.
    mvnjson::array notes{28, 33, 38, 43};
    mvnjson::array articulation{"E", "A", "D", "G"};
    /// The pause after which the hand goes back to rest. Despite its key it has always counted seconds.
    std::int64_t resetSeconds = 750;

    void describe(SettingsTable& table) { table.add("resetMs", resetSeconds); }

    void afterRead(const mvnjson::value& state) {
        // A key that is missing or holds no array leaves the present list in place.
        if (state.get("notes").isArray())
            notes = state.getArray("notes");
        if (state.get("articulation").isArray())
            articulation = state.getArray("articulation");
    }

    void afterWrite(mvnjson::value& state) const {
        state["notes"] = notes;
        state["articulation"] = articulation;
    }
};

class MidiStringArticulation::Voice final : public VoiceOf<MidiStringArticulation, MidiPlayerVoice> {
public:
    using VoiceOf::VoiceOf;

    void start() override { rest(); }

    bool process(float**, float**, int, int count) override {
        idleFrames += count;
        // At 48000 Hz the default of 750 means 36,000,000 frames.
        if (static_cast<double>(idleFrames) > static_cast<double>(options.resetSeconds) * std::trunc(getSampleRate()))
            rest();
        return true;
    }

    bool filterEvent(VstMidiEvent& event) override {
        if (!Fendrel::Midi::startsNote(event))
            return true;
        // Even a note that no string reaches restarts the pause.
        idleFrames = 0;
        return chooseString(Fendrel::Midi::noteOf(event));
    }

private:
    struct Fingering {
        std::size_t string = 0;
        int fret = 0;
    };

    void rest() {
        idleFrames = 0;
        handFret = kRestingFret;
    }

    bool chooseString(int note) {
        std::optional<Fingering> nearest;
        for (std::size_t string = 0; string < options.notes.size(); ++string) {
            const std::int64_t openNote = options.notes[string].asInt64();
            if (openNote > note || openNote < note - kHighestFret)
                continue;
            const int fret = note - static_cast<int>(openNote);
            // With the hand at 12, note 45 could be fret 17, 12, 7 or 2 on the default strings and
            // takes 12, on the A string. A tie keeps the earlier string.
            if (!nearest || std::abs(fret - handFret) < std::abs(nearest->fret - handFret))
                nearest = Fingering{string, fret};
        }
        // The hand and the group stay as they were.
        if (!nearest)
            return false;
        handFret = nearest->fret;
        getModule().chooseGroup(nearest->string);
        return true;
    }

    const Options& options = getModule().options;
    std::int64_t idleFrames = 0;
    int handFret = kRestingFret;
};

MidiStringArticulation::MidiStringArticulation(const ModuleContext& context)
    : MvnMidiPlayer(context), options(addSettings<Options>()) {
    addParameters({{.name = "Unused"}});
    setGroupNames(options.articulation);
}

void MidiStringArticulation::settingsChanged() {
    setGroupNames(options.articulation);
}

std::unique_ptr<Fendrel::IVoiceManager> MidiStringArticulation::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
