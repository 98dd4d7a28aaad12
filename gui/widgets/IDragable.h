// What one of the program's own views hands over when something is dragged out of it.
#pragma once

#include "platform/kit/views/Input.h"

namespace Fendrel {

struct IDragable : Kit::DataPackage {
    enum Kind : int { kFiles = 52, kRegion = 53, kProjectSample = 55, kProjectMultiSample = 56 };

    /// What the texts of `items` stand for.
    virtual int getKind() const = 0;
};

} // namespace Fendrel
