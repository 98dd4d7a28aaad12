#pragma once

// The root of the module graph of one plug-in instance, and the one door to it: the host's blocks, the states and the
// edits of scripts and editor all come in here and go on to the part that does the work.
//
// Blocks, ticks and MIDI come from the audio thread. Everything else is the GUI thread's unless it says otherwise, and
// takes the edit lock itself. Modules and the uid registry come and go only under that lock.

#include "engine/base/threads/Lifetime.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/MvnPluginsContainer.h"
#include "engine/modules/instrument/UserSettings.h"
#include "engine/project/parameters/ModuleTarget.h"
#include "engine/script/Scriptable.h"

#include <memory>
#include <vector>

namespace Mvn {

class HubRequests;
class InstrumentPresets;
class InstrumentRenderer;
class InstrumentState;
class MidiInput;
class ModuleGraph;
class MvnExpansion;
class MvnLayer;

/// An owner constructs it, then calls `start`, `makePrimary`, `loadConfiguration` and `loadInitialPreset`.
class MvnInstrument : public InstrumentBase,
                      public Fendrel::InternalPlugin,
                      public MvnPluginsContainer,
                      public ModuleDirectory,
                      public mvnbind::Scriptable {
public:
    static constexpr std::string_view kTypeId = "@MvnInstrument";

    enum : int { kLevel, kPan, kTranspose, kWet = 6, kNumParameters };

    /// The project is loaded, and its hub belongs to a plug-in object.
    MvnInstrument(MvnProject& loadedProject, std::string uid);
    ~MvnInstrument() override;

    /// Registers the script class.
    static void bindScriptApi(mvnbind::Context& context);

    std::string getTypeId() const override { return std::string(kTypeId); }
    std::string getDisplayName() const override;
    MvnInstrument* asInstrument() override { return this; }
    InternalPlugin* asPlugin() override { return this; }

    // Life.

    void start() override;
    void stop() override;
    void beforeDelete() override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(int frames) override;

    /// The primary instrument serves the hub's requests and takes new notes. One that steps down fades out.
    void makePrimary(bool shouldBePrimary);
    /// Any thread, as is `isReady`.
    bool isPrimary() const { return primary; }
    /// For the primary instrument: no layer is at work. For any other: it has faded out.
    bool isReady() const override;

    void loadConfiguration() { userSettings.loadConfiguration(); }
    UserSettings& getUserSettings() { return userSettings; }

    /// Ends every voice at once and lifts the keys.
    void shutup();
    /// Deletes every module.
    void clear(bool notify);

    // These reach the modules before the next block is rendered, so any thread may call them.

    using InternalPlugin::allNotesOff;
    void allNotesOff() override;
    void allSoundOff() override;
    void transportStarted() override;
    void transportStopped() override;

    // Audio thread.

    int getNumInputs() const override { return kNumChannels; }
    int getNumOutputs() const override { return kNumChannels; }
    int getControlRate() const override { return getControlPeriod(); }

    /// `inputs` is null or has two entries, `outputs` has two, and any entry may be null. The outputs arrive cleared.
    void process(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) override;
    void processAdding(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int numSamples) override;
    bool processBlock(float** inputs, float** outputs, int offset, int count) override;
    bool processBlockAdding(float** inputs, float** outputs, int offset, int count) override;
    void controlRateTick() override;

    /// Offers the message to the MIDI players, and dispatches what they let through.
    void processMidiMessage(const std::uint8_t* midiData) override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void allNotesOff(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;

    const MvnPluginRack<MvnModulator>* getGlobalModulators() const override;
    void layerSoloChanged(LayerBase& layer, bool soloed) override;
    void fadeOutExclusiveZone(LayerBase& layer) override;

    // The instrument's own parameters.

    int getNumParameters() const override { return kNumParameters; }
    std::string getParameterName(int index) const override;
    float getParameterDefaultValue(int index) const override;
    bool isParameterBipolar(int index) const override { return index == kPan || index == kTranspose; }
    std::string getParameterDisplay(int index, float value) const override;

    /// The name of one of the product's host parameters. Empty for an index that has none.
    std::string getHostParameterName(int index) const;

    // Modules. An `add` with the uid of a module in the same rack replaces that module.

    MvnPlugin* addEffect(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addModulator(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addMidiPlayer(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addUtility(const std::string& typeId, const std::string& uid) override;
    MvnLayer* addLayer(const std::string& uid = {});
    MvnPlugin* duplicateModule(MvnPlugin& module) override;
    /// Asks the primary instrument, through the hub, to delete a module at any depth.
    void removeModule(const std::string& uid);

    /// Null when no module has that uid, or it is of another kind: `findModuleAs<MvnEffect>(uid)`.
    template <typename Kind>
    Kind* findModuleAs(const std::string& uid) const {
        return dynamic_cast<Kind*>(findModuleByPath(uid));
    }
    Fendrel::InternalPlugin* findModuleByPath(const std::string& path) const override;
    const Fendrel::ModulationLinksModel* findModulatorByPath(const std::string& path) const override;
    /// The racks.
    ModuleGraph& getGraph() const { return *graph; }

    void registerPlugin(MvnPlugin& module) override;
    void unregisterPlugin(MvnPlugin& module) override;
    /// Any thread but the audio thread. The hub's event fires on the GUI thread.
    void notifyModuleListChanged(bool forceAsync) override;

    // State.

    /// Writes nothing until a state has been loaded.
    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using InternalPlugin::setState;
    /// Writes the form that is asked for, whichever the product has chosen.
    void getFullState(mvnjson::value& out, bool parametersOnly) const;
    /// Whether a state has ever been applied. Any thread.
    bool isStateLoaded() const;

    // Presets.

    /// Asks the engine, through the hub, for the product's first preset.
    void loadInitialPreset();
    /// Loads a file of the expansion's presets or, with `fromConfiguration`, the quick slot of that name.
    bool loadInstrumentState(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration);
    /// Gives the modules with these uids the states that their namesakes have in `other`.
    bool copyModuleStatesFrom(const std::vector<std::string>& uids, const MvnInstrument& other);
    /// Saves the state among the user's presets, under the program name.
    void saveUserPreset();
    InstrumentPresets& getPresets() const { return *presets; }

    // Texts that travel with the full state.

    std::vector<std::string> tags;
    std::string comments;
    /// For the product's scripts.
    std::string stash;
    /// The id of the product that wrote the loaded state.
    std::string currentPresetSourceProject;

protected:
    void onParameterChanged(int index, float value) override;

private:
    static constexpr int kNumChannels = 2;

    Fendrel::Lifetime lifetime;
    std::atomic<bool> primary{false};
    float sampleRateOfModules = 0.0f;

    UserSettings userSettings{*this};
    std::unique_ptr<ModuleGraph> graph;
    std::unique_ptr<MidiInput> midiInput;
    std::unique_ptr<InstrumentRenderer> renderer;
    std::unique_ptr<InstrumentPresets> presets;
    std::unique_ptr<InstrumentState> instrumentState;
    /// Exists while the instrument is primary.
    std::unique_ptr<HubRequests> requests;
};

} // namespace Mvn
