#pragma once

// What every module is constructed from: the registry hands it to the type's constructor. Any thread but the audio
// thread.

#include "engine/modules/registry/MvnPluginInfo.h"

#include <string>

namespace Mvn {

class InstrumentBase;

struct ModuleContext {
    InstrumentBase& instrument;
    const MvnPluginInfo& info;
    /// An empty one is replaced by a time stamp, a taken one by a free one.
    std::string uid{};
};

} // namespace Mvn
