#include "engine/modules/kinds/MvnMidiPlayer.h"

namespace Mvn {

MvnMidiPlayer::MvnMidiPlayer(const ModuleContext& context) : MvnPlugin(context) {
    addParameters({{.name = "unused"}, {.name = "unused"}});
    MvnPlugin::applyProcessingLevel(kGlobalLevel);
}

bool MvnMidiPlayer::filterEvent(VstMidiEvent& event) {
    deliverBypassChange();
    const auto voices = readVoiceManager();
    Fendrel::IVoice* voice = voices ? voices->getPoolVoice(0) : nullptr;
    return !voice || static_cast<MidiPlayerVoice*>(voice)->filterEvent(event);
}

void MvnMidiPlayer::bypassChanged() {
    if (!isBypassed())
        clearEvents();
}

} // namespace Mvn
