#pragma once

// The layer as the modules in it see it.

#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class LayerBase : public MvnPlugin {
public:
    using MvnPlugin::MvnPlugin;

    /// How many notes the layer plays at once.
    virtual int getPolyphony() const = 0;

    /// Notes that a parameter of the layer, or of a module in it, waits for a control tick. Any thread.
    void markParametersDirty() { parametersDirty = true; }
    bool hasDirtyParameters() const { return parametersDirty; }

protected:
    void clearParametersDirty() { parametersDirty = false; }

private:
    std::atomic<bool> parametersDirty{false};
};

} // namespace Mvn
