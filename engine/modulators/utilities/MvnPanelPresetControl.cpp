/*
 * Lists the panel presets of a target module and applies the one that a parameter value selects.
 * `setParameter` passes the value to the GUI thread, where `applyPreset` looks up the name and
 * loads it. `listPresets` refills the names when the target calls back and around a restore.
 */
#include "engine/modulators/utilities/MvnPanelPresetControl.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/modules/script/PanelPresets.h"
#include "engine/project/MvnProject.h"

#include <bit>

namespace Mvn {

MvnPanelPresetControl::MvnPanelPresetControl(const ModuleContext& context)
    : MvnUtility(context), target(*this, "targetPlugin", [this] { listPresets(); }) {
    addParameters<kFirstUtilityParameter, kParameterCount>(
        {{.name = "Preset", .text = [this](float value) { return presetName(value); }}});
}

void MvnPanelPresetControl::start() {
    MvnUtility::start();
    target.follow();
}

void MvnPanelPresetControl::setParameter(int index, float value) {
    if (index == kPreset && target.get()) {
        // Taken beforehand, because after the call even `getLifetime` may belong to a deleted
        // module.
        const auto watch = getLifetime().watch();
        // The bits are kept, not the number converted: as an integer, 0.5 would arrive as 0.
        getPluginEvents().runOnUiThread<&MvnPanelPresetControl::applyPreset>(*this, getLifetime(),
                                                                             std::bit_cast<std::uint32_t>(value));
        if (!watch.isAlive()) // The scripts that hear of the preset may delete this module.
            return;
    }
    MvnUtility::setParameter(index, value);
}

void MvnPanelPresetControl::applyPreset(std::uint64_t valueBits) {
    const std::string name = presetName(std::bit_cast<float>(static_cast<std::uint32_t>(valueBits)));
    MvnPlugin* const module = target.get();
    if (isApplying || !module)
        return;

    isApplying = true;
    // The flag is a member, so it may be cleared only if the module has outlived its own preset.
    const Fendrel::ScopeExit done([this, watch = getLifetime().watch()] {
        if (watch.isAlive())
            isApplying = false;
    });
    setPanelPresetByName(*module, name, getProject().getMainFileSystem());
}

void MvnPanelPresetControl::getState(mvnjson::value& out) {
    MvnUtility::getState(out);
    target.writeState(out);
}

bool MvnPanelPresetControl::setState(const mvnjson::value& state) {
    // Even a state that is refused leaves the target unbound, to be found again after the restore.
    const RestoreScope restoring(*this);
    // Comes before the base restores its parameters: with the target unbound, a write of "Preset"
    // is only stored. The listing that follows then empties the names.
    target.readState(state);
    listPresets();
    return MvnUtility::setState(state);
}

void MvnPanelPresetControl::afterStateRestored(int pass) {
    MvnUtility::afterStateRestored(pass);
    // The target is looked up on this pass alone, and the names can be listed only once it is
    // bound.
    if (pass == 1) {
        target.resolve();
        listPresets();
    }
}

std::unique_ptr<Fendrel::IVoiceManager> MvnPanelPresetControl::createVoiceManager() {
    return makeVoices<UtilityVoice>(*this);
}

// The folder is read before the lock is taken, so that the audio thread is held off only for the
// move. Without a target the list becomes empty, and `presetName` then gives an empty text.
void MvnPanelPresetControl::listPresets() {
    std::vector<std::string> names;
    if (const MvnPlugin* module = target.get())
        names = getPanelPresetsFromFilesystem(*module, module->getPresetsFolder(), getProject().getMainFileSystem());
    const auto edit = lockForEdit();
    presetNames = std::move(names);
}

std::string MvnPanelPresetControl::presetName(float value) const {
    return presetNames.empty() ? std::string() : Fendrel::Dsp::choiceEntry(presetNames, value);
}

} // namespace Mvn
