#pragma once

// Whatever owns modules: the instrument, a layer, a container effect. GUI thread.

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

    virtual Fendrel::InternalPlugin* asPlugin() = 0;
};

} // namespace Mvn
