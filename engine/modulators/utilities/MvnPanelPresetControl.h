#pragma once

// Puts the panel presets of another module behind one parameter. They are applied on the GUI thread.

#include "engine/modules/core/ModuleReference.h"
#include "engine/modules/kinds/MvnUtility.h"

namespace Mvn {

class MvnPanelPresetControl final : public MvnUtility {
public:
    enum : int { kPreset = kFirstUtilityParameter, kParameterCount };

    explicit MvnPanelPresetControl(const ModuleContext& context);

    void start() override;
    /// Every write of "Preset" applies it, changed or not.
    void setParameter(int index, float value) override;

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using MvnUtility::setState;
    void afterStateRestored(int pass) override;

private:
    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void listPresets();
    std::string presetName(float value) const;
    /// Takes the bits of the value, which is how it travels between threads.
    void applyPreset(std::uint64_t valueBits);

    ModuleReference<MvnPlugin> target;
    std::vector<std::string> presetNames;
    /// A preset may write "Preset" in its turn, here or in a circle of controls.
    bool isApplying = false;
};

} // namespace Mvn
