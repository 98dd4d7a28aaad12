#pragma once

// Whatever owns modules: the instrument, a layer, a container effect. GUI thread.

#include "engine/modules/registry/MvnPluginInfo.h"

#include <string>

namespace Fendrel {
class InternalPlugin;
}

namespace Mvn {

class MvnPlugin;

/// Each `add` makes a module of that type, keeps it and answers it. The answer is null for a type that is unknown, or
/// of a kind that this owner does not hold.
class MvnPluginsContainer {
public:
    virtual ~MvnPluginsContainer() = default;

    virtual MvnPlugin* addOscillator(const std::string& /*typeId*/, const std::string& /*uid*/) { return nullptr; }
    virtual MvnPlugin* addEffect(const std::string& /*typeId*/, const std::string& /*uid*/) { return nullptr; }
    virtual MvnPlugin* addModulator(const std::string& /*typeId*/, const std::string& /*uid*/) { return nullptr; }
    virtual MvnPlugin* addMidiPlayer(const std::string& /*typeId*/, const std::string& /*uid*/) { return nullptr; }
    virtual MvnPlugin* addUtility(const std::string& /*typeId*/, const std::string& /*uid*/) { return nullptr; }

    /// The one of these that `kind` asks for.
    MvnPlugin* addModule(ModuleKind kind, const std::string& typeId, const std::string& uid) {
        switch (kind) {
        case ModuleKind::Oscillator:
            return addOscillator(typeId, uid);
        case ModuleKind::Effect:
            return addEffect(typeId, uid);
        case ModuleKind::Modulator:
            return addModulator(typeId, uid);
        case ModuleKind::MidiPlayer:
            return addMidiPlayer(typeId, uid);
        case ModuleKind::Utility:
            return addUtility(typeId, uid);
        case ModuleKind::Structure:
            break;
        }
        return nullptr;
    }

    virtual Fendrel::InternalPlugin* asPlugin() = 0;
};

} // namespace Mvn
