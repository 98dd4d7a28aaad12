/*
 * Drops a note-on unless the referenced source's group value equals filterValue. The Voice
 * compares the two for each note-on, while note-offs and other events pass, so a note already
 * sounding can still end after the group changes. Loading a state reads the value and the
 * reference, which is resolved at once if its module is found and otherwise on pass 1.
 */
#include "engine/midi-players/filtering/MidiLayerGroupFilter.h"

#include "engine/modules/core/InstrumentBase.h"

namespace Mvn {

class MidiLayerGroupFilter::Voice final : public VoiceOf<MidiLayerGroupFilter, MidiPlayerVoice> {
public:
    using VoiceOf::VoiceOf;

    bool filterEvent(VstMidiEvent& event) override {
        const MidiLayerGroupSource* const chooser = getModule().source.get();
        // With no source resolved, every note passes.
        return !Fendrel::Midi::startsNote(event) || !chooser || chooser->getGroupValue() == getModule().filterValue;
    }
};

MidiLayerGroupFilter::MidiLayerGroupFilter(const ModuleContext& context) : MvnMidiPlayer(context) {
    addParameters({{.name = "Unused"}});
}

void MidiLayerGroupFilter::start() {
    MvnMidiPlayer::start();
    source.follow();
}

void MidiLayerGroupFilter::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnMidiPlayer::getProgramState(out, fromFullState);
    source.writeState(out);
    // filterValue is left out of the state while the source is not resolved.
    if (source.get())
        out["filterValue"] = filterValue;
}

bool MidiLayerGroupFilter::setProgramState(const mvnjson::value& state, bool fromFullState) {
    if (!state.isObject())
        return false;
    const RestoreScope restoring(*this);
    filterValue = state.getString("filterValue");
    source.readState(state);
    if (getOwnerInstrument().findModule(source.getUid()))
        source.resolve(); // No second pass follows a program that comes alone.
    return MvnMidiPlayer::setProgramState(state, fromFullState);
}

void MidiLayerGroupFilter::afterStateRestored(int pass) {
    MvnMidiPlayer::afterStateRestored(pass);
    if (pass == 1)
        source.resolve();
}

std::unique_ptr<Fendrel::IVoiceManager> MidiLayerGroupFilter::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
