// The engine's hub: the events of the project, the instrument and the modules. GUI thread.
#pragma once

#include "engine/base/events/LocalEvents.h"

#include <cstddef>
#include <vector>

namespace Fendrel {
struct ModulationLinkModel;
}

namespace Mvn {

class MvnEffect;
class MvnExpansion;
class MvnInstrument;
class MvnLayer;
class MvnModulator;
class MvnPlugin;
class MvnProject;

/// A "request" is carried out by the engine object or the primary instrument before the fire returns. A "query" is
/// answered in its last argument.
class PluginEvents : public Fendrel::LocalEvents {
public:
    using LocalEvents::LocalEvents;

    // Scripts, project and instrument.
    /// The text is evaluated and replaced by the result.
    Event<std::string& /*code*/> evaluateScriptRequest;
    Event<MvnProject*& /*answer*/> projectRequest;
    Event<MvnInstrument*& /*answer*/> primaryInstrumentQuery;
    Event<MvnInstrument*> primaryInstrumentChanged;
    Event<MvnInstrument*> tuningChanged;

    // Presets.
    Event<const MvnExpansion*, const std::string& /*preset*/> loadExpansionPresetRequest;
    Event<const std::string& /*slot*/> saveQuickSlotPresetRequest;
    Event<const std::string& /*slot*/> loadQuickSlotPresetRequest;
    Event<const std::string& /*nameFilter*/, float /*amount*/> randomizeRequest;
    Event<> beforePresetLoad;
    Event<> presetChanged;
    /// Once for each format version that a loaded state has to be brought up to.
    Event<int /*version*/> patchFormatUpgrade;
    /// A loaded state was made with a newer version of a panel.
    Event<const std::string& /*panelName*/> panelUpdateWarning;

    // Modules.
    Event<const std::string& /*uid*/, int /*parameter*/, float /*value*/> moduleParameterChangeRequest;
    Event<const std::string& /*uid*/> removeModuleRequest;
    /// The module has left its owner and is about to be destroyed.
    Event<const std::string& /*uid*/> moduleRemoved;
    /// Around a state read, a removal or a replacement: views let go of modules at the first, and find them again at
    /// the second.
    Event<> modulesWillBeDeleted;
    Event<> modulesWereDeleted;
    /// Comes before the uid registry changes.
    Event<const std::string& /*oldUid*/, const std::string& /*newUid*/> moduleRenamed;
    Event<MvnInstrument*> moduleListChanged;
    Event<MvnEffect*> effectStructureChanged;
    Event<MvnModulator*> modulatorStructureChanged;
    Event<MvnLayer*> polyphonyChanged;
    Event<MvnLayer*, MvnModulator*> mainEnvelopeChanged;

    // Modulation links.
    Event<MvnModulator*, MvnPlugin* /*target*/, int /*parameter*/, int /*output*/> createLinkRequest;
    /// The model is only read, and only during the fire.
    Event<Fendrel::ModulationLinkModel*> addLinkRequest;
    Event<MvnModulator*, std::size_t /*link*/> removeLinkRequest;
    /// Comes while the link is still in the list.
    Event<MvnModulator*, std::size_t /*link*/> linkRemoved;
    Event<MvnModulator*, std::size_t /*link*/> linkRangeChanged;
    /// Parameter -1 stands for any.
    Event<const std::string& /*targetUid*/, int /*parameter*/, std::vector<Fendrel::ModulationLinkModel>*> linkQuery;

    // MIDI players.
    Event<const std::string& /*uid*/> midiNoteFilterMinNoteLearned;
    Event<const std::string& /*uid*/> midiNoteFilterMaxNoteLearned;
    Event<const std::string& /*uid*/> padLearned;
    Event<char /*note*/, std::string& /*uidAnswer*/> findPadByNote;
};

} // namespace Mvn
