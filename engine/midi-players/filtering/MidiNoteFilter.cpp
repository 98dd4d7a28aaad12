/*
 * Filters note-ons, note-offs and poly pressure by a note range, with a switch for each kind. The
 * Voice handles the events: a note-on first picks a group if it lies inside an excluded range and
 * feeds the learn switches, and then the range decides whether it passes. Learned bounds are
 * written as parameters, and their announcement goes to the UI thread. The group value begins at
 * the default articulation and returns to it on each successful load.
 */
#include "engine/midi-players/filtering/MidiNoteFilter.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/midi-players/NoteParameters.h"

namespace Mvn {
namespace {

namespace Midi = Fendrel::Midi;

std::string learnText(float value) {
    return switchText(value != 0.0f);
}

} // namespace

struct MidiNoteFilter::Options {
    bool excludeRange = false;
    /// Whether an included range is moved so that it begins at `autoNoteBase`.
    bool hasAutoNoteBase = false;
    std::int64_t autoNoteBase = 36;
    /// One name for each note inside an excluded range, from the lowest up.
    mvnjson::array articulation;
    std::string defaultArticulation;

    void describe(SettingsTable& table) {
        table.add("excludeRange", excludeRange);
        table.add("hasAutoNoteBase", hasAutoNoteBase);
        table.add("autoNoteBase", autoNoteBase);
        table.add("defaultArticulation", defaultArticulation);
    }

    void afterRead(const mvnjson::value& state) { articulation = state.getArray("articulation"); }
    void afterWrite(mvnjson::value& state) const { state["articulation"] = articulation; }
};

class MidiNoteFilter::Voice final : public VoiceOf<MidiNoteFilter, MidiPlayerVoice> {
public:
    using VoiceOf::VoiceOf;

    bool filterEvent(VstMidiEvent& event) override {
        if (Midi::startsNote(event)) {
            // Runs whether or not note-ons are filtered, so key switches and learning work with
            // that switch off.
            takeKeySwitchAndLearn(Midi::noteOf(event));
            return !isSet(kFilterNoteOns) || passRange(event);
        }
        if (Midi::endsNote(event))
            return !isSet(kFilterNoteOffs) || passRange(event);
        return Midi::statusOf(event) != Midi::kPolyPressure || !isSet(kFilterPolyPressure) || passRange(event);
    }

    // True in the one setting where a note-on outside the range gets through while its note-off is
    // dropped.
    bool withholdsNoteOffs() const override { return !isSet(kFilterNoteOns) && isSet(kFilterNoteOffs); }

private:
    bool isSet(int parameter) const { return isOn(getVoiceParameter(parameter)); }
    int lowest() const { return toMidiByte(getVoiceParameter(kNoteMin)); }
    int highest() const { return toMidiByte(getVoiceParameter(kNoteMax)); }
    /// An excluded range leaves both its ends alone.
    bool isBetweenBounds(int note) const { return lowest() < note && note < highest(); }

    void takeKeySwitchAndLearn(int note) {
        // The lower bound itself is no key switch: with a minimum of 36, note 37 picks name 0 and
        // note 38 picks name 1. isBetweenBounds() keeps the index from going below zero.
        if (options.excludeRange && isBetweenBounds(note))
            getModule().chooseGroup(static_cast<std::size_t>(note - lowest() - 1));
        if (getVoiceParameter(kLearnMin) != 0.0f)
            getModule().learn(kNoteMin, note);
        if (getVoiceParameter(kLearnMax) != 0.0f)
            getModule().learn(kNoteMax, note);
    }

    bool passRange(VstMidiEvent& event) const {
        const int note = Midi::noteOf(event);
        if (options.excludeRange)
            return !isBetweenBounds(note);
        // Here both ends belong to the range.
        if (note < lowest() || note > highest())
            return false;
        if (options.hasAutoNoteBase) {
            // With a minimum of 48 and a base of 36, note 50 becomes 38. In double the sum cannot
            // overflow, however large a base the state holds.
            const double moved = static_cast<double>(options.autoNoteBase) + (note - lowest());
            event.midiData[1] = static_cast<std::uint8_t>(Fendrel::Dsp::clampedIndex(moved, Midi::kNumNotes));
        }
        return true;
    }

    const Options& options = getModule().options;
};

MidiNoteFilter::MidiNoteFilter(const ModuleContext& context) : MvnMidiPlayer(context), options(addSettings<Options>()) {
    // The rows follow the order of the header's enum, whose values are the indices used to read
    // them.
    addParameters<kFirstPlayerParameter, kParameterCount>({
        {.name = "Note min", .text = noteNameText(*this)},
        {.name = "Note max", .defaultValue = 1.0f, .text = noteNameText(*this)},
        {.name = "Note on", .defaultValue = 1.0f, .text = onOffText},
        {.name = "Note off", .defaultValue = 1.0f, .text = onOffText},
        {.name = "Poly aft", .defaultValue = 1.0f, .text = onOffText},
        {.name = "Learn min", .text = learnText},
        {.name = "Learn max", .text = learnText},
    });
}

void MidiNoteFilter::start() {
    MvnMidiPlayer::start();
    setGroupValue(options.defaultArticulation);
}

bool MidiNoteFilter::setProgramState(const mvnjson::value& state, bool fromFullState) {
    const RestoreScope restoring(*this);
    if (!MvnMidiPlayer::setProgramState(state, fromFullState))
        return false;
    // A learn switch loaded as on would let the next note-on overwrite the loaded bound.
    setParameter(kLearnMin, 0.0f);
    setParameter(kLearnMax, 0.0f);
    setGroupValue(options.defaultArticulation);
    return true;
}

void MidiNoteFilter::settingsChanged() {
    setGroupNames(options.articulation);
}

// Leaves the learn switch on, so each further note-on moves the bound again until the switch
// returns to 0.
void MidiNoteFilter::learn(int bound, int note) {
    setParameter(bound, fromMidiByte(note));
    if (getShell())
        getPluginEvents().runOnUiThread<&MidiNoteFilter::announceLearned>(*this, getLifetime(), bound);
}

void MidiNoteFilter::announceLearned(std::uint64_t bound) {
    PluginEvents& hub = getPluginEvents();
    const std::string uid = getUid(); // A listener may rename or delete the module.
    (bound == kNoteMin ? hub.midiNoteFilterMinNoteLearned : hub.midiNoteFilterMaxNoteLearned).fire(uid);
}

std::unique_ptr<Fendrel::IVoiceManager> MidiNoteFilter::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
