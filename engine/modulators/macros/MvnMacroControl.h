#pragma once

// Four controls, each of which is smoothed into an output and may run a script when it is switched on.

#include "engine/modules/kinds/MvnModulator.h"

namespace mvnbind {
class Context;
}

namespace Mvn {

class MvnMacroControl final : public MvnModulator {
public:
    static constexpr int kNumControls = 4;
    enum : int { kFirstControl = kFirstModulatorParameter };

    explicit MvnMacroControl(const ModuleContext& context);

    /// A control has the name of its output.
    std::string getParameterName(int index) const override;

    int getNumModulationOutputs() const override { return kNumControls; }
    std::string getDefaultOutputName(int output) const override;
    bool hasCustomOutputNames() const override { return true; }

    /// A script class with members of its own, which `bindScriptApi` binds, and the base of those of derived types.
    using ScriptedClass = MvnMacroControl;
    static void bindScriptApi(mvnbind::Context& context);

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void filterParameterValue(int index, float& value) override;
    std::string controlText(int control, float value) const;
    void setControlKinds(const std::vector<int>& kinds);
    /// Any thread. The script runs on the GUI thread.
    void sendScript(int control);
    void runScript(std::uint64_t control);

    Options& options;
};

} // namespace Mvn
