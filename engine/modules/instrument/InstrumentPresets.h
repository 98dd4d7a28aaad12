#pragma once

// Where the instrument's states are kept: preset files in the content, and quick slots in the configuration. GUI
// thread.

#include <string>
#include <vector>

namespace Mvn {

class MvnExpansion;
class MvnInstrument;

class InstrumentPresets {
public:
    explicit InstrumentPresets(MvnInstrument& owner);

    void loadInitialPreset();
    bool isLoadingInitialPreset() const { return loadingInitialPreset; }

    /// False, with the patch unchanged, when there is no such preset or slot.
    bool loadInstrumentState(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration);
    /// For a state that only names a preset, as in "<EXP1>/Pads/Warm.mvnp". The path is untrusted.
    bool loadInternalPreset(const std::string& path);
    void copyModuleStatesFrom(const std::vector<std::string>& uids, const MvnInstrument& other);

    void saveUserPreset();
    /// Saves the parameters-only form among the user's presets, and asks before it overwrites one.
    void saveParamsState();
    void saveStateToConfiguration(const std::string& slot);

    /// Those of the last attempt to load, whatever came of it.
    std::string currentPresetFile;
    const MvnExpansion* currentPresetExpansion = nullptr;

private:
    std::string readQuickSlot(const std::string& slot);
    std::string takeStateText();

    MvnInstrument& instrument;
    bool loadingInitialPreset = false;
    /// The internal presets that are being loaded, each named by the one before.
    std::vector<std::string> pathsBeingLoaded;
};

/// Leaves out the characters that a file name cannot have.
std::string sanitizeFileName(std::string name);

} // namespace Mvn
