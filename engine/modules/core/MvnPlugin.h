#pragma once

// The base of every module. A module declares its parameters and settings in its constructor and names its voice in
// `createVoiceManager`; names, texts, state, bypass and threading come from here. `GainEffect` shows the pattern.
//
// Parameters may be written and read on any thread. Ticks and blocks come from the audio thread. Everything else is the
// GUI thread's, and takes the instrument's edit lock itself where it needs it.

#include "dsp/maths/PanLaws.h"
#include "engine/base/events/Event.h"
#include "engine/modules/core/EditLock.h"
#include "engine/modules/core/InternalSynth.h"
#include "engine/modules/core/MvnPluginsContainer.h"
#include "engine/modules/core/MvnVoice.h"
#include "engine/modules/core/ParameterInfo.h"
#include "engine/modules/core/Settings.h"
#include "engine/modules/registry/ModuleContext.h"
#include "engine/script/Scriptable.h"

#include <cassert>
#include <initializer_list>
#include <iterator>

namespace Fendrel {
class IBlockSizeBuffers;
}

namespace Mvn {

class InstrumentBase;
class LayerBase;
class MvnProject;
class PluginEvents;
class TempoSyncDivisionsManager;

// Processing levels. A module at level 0 has a voice for each note of its layer; at any other level it has one voice.
// A layer runs its level 1 before its level 2.
inline constexpr int kPerVoiceLevel = 0;
inline constexpr int kGlobalLevel = 1;
inline constexpr int kLateGlobalLevel = 2;
inline constexpr int kUnchosenLevel = 255;

/// What `rebuildVoices` does once the new pool stands.
struct VoiceRebuild {
    /// Tells the owners that the structure changed, so that links and outer modules follow the new voices.
    bool notify = false;
    /// Starts the global voice of a module that has one, unless a parent module gives it its voice.
    bool startGlobal = false;
};

using Fendrel::Dsp::PanGains;

class MvnPlugin : public Fendrel::InternalSynth,
                  public MvnPluginsContainer,
                  public mvnevents::ScopedCallbacksHolder,
                  public mvnbind::Scriptable {
public:
    /// "Bypass" is inverted: the module runs at 1.
    enum : int { kBypass, kTempoSync, kContextual, kNumBaseParameters };

    explicit MvnPlugin(const ModuleContext& context);
    ~MvnPlugin() override;

    // Type.

    const MvnPluginInfo& getPluginInfo() const { return info; }
    std::string getTypeId() const override { return std::string(info.typeId); }
    std::string getDisplayName() const override { return std::string(info.displayName); }
    virtual bool receivesMidi() const { return info.has(ModuleFlag::ReceivesMidi); }
    virtual bool wantsTransport() const { return info.has(ModuleFlag::WantsTransport); }
    virtual bool processesWhenBypassed() const { return info.has(ModuleFlag::ProcessesWhenBypassed); }
    virtual bool acceptsFeedbackPlugin() const { return info.has(ModuleFlag::AcceptsFeedbackPlugin); }
    virtual bool isClonable() const { return true; }

    /// The estimated cost of one voice, of what runs once, and of everything at the layer's full polyphony.
    virtual float getCpuCost() const;
    virtual float getGlobalCpuCost() const;
    virtual float getTotalCpuCost() const;

    // Life. An owner starts a module, gives it its owners and its state, and then has it build its voices.

    void start() override;
    /// Also ends the module's subscriptions and cuts its script object loose.
    void stop() override;
    /// Safe to repeat.
    void beforeDelete() override;
    /// For work that is posted for this module. It ends in `beforeDelete`.
    const Fendrel::Lifetime& getLifetime() const { return lifetime; }

    // Owners.

    InstrumentBase& getOwnerInstrument() const { return *ownerInstrument; }
    virtual void setOwnerInstrument(InstrumentBase& instrument);
    /// Null for a module of the instrument itself.
    LayerBase* getOwnerLayer() const { return ownerLayer; }
    virtual void setOwnerLayer(LayerBase* layer);
    /// The container that this module is in, or the module whose feedback plug-in it is.
    MvnPlugin* getParentModule() const { return parentModule; }
    void setParentModule(MvnPlugin* parent) { parentModule = parent; }
    /// The last in the line of parents, which is this module when it has none.
    MvnPlugin& getOutermostModule() { return parentModule ? parentModule->getOutermostModule() : *this; }
    MvnProject& getProject() const;
    PluginEvents& getPluginEvents() const;

    /// Changes the uid and tells those who refer to it. False when the uid is taken or the same.
    bool renameFromOwner(const std::string& newUid);
    virtual bool isClone() const;
    /// Has the owner add a copy. Null when it cannot.
    virtual MvnPlugin* duplicate();
    virtual MvnPlugin* duplicateChild(MvnPlugin& /*child*/) { return nullptr; }
    /// The caller is about to delete `child`, so this module must let go of it.
    virtual void pluginDeleted(MvnPlugin& child);

    /// Keeps the audio thread out of the whole instrument while the result lives. It nests.
    [[nodiscard]] EditLock::Edit lockForEdit() const;

    // Parameters. The answers come from the table; an index outside it has no name and the default 0.

    int getNumParameters() const override { return static_cast<int>(parameterTable.size()); }
    std::string getParameterName(int index) const override;
    float getParameterDefaultValue(int index) const override;
    std::string getParameterDisplay(int index, float value) const override;
    bool isParameterBipolar(int index) const override;
    int getParameterType(int index) const override;
    int getParameterNumSteps(int index) const override;
    ParameterRange getParameterRange(int index) const override;
    float normalizeValue(int index, float plain) const override;

    void resizeParameters(int count) override;
    /// The voices get the value at the next control tick.
    void setParameter(int index, float value) override;
    /// The value as the newest voice has it, modulation included.
    float getModulatedParameter(int index) const;
    void setVoiceParameterValue(int index, float value);
    /// The target for links that act on the module itself and not on a voice. Here that is "Bypass" alone.
    virtual Fendrel::ModulationTarget* getBypassModulationProcessor(int index);
    /// What was last asked for. An effect that fades out is bypassed only some time later.
    virtual bool isBypassRequested() const { return isBypassed(); }

    // Voices.

    int getProcessingLevel() const { return processingLevel; }
    bool isPerVoice() const { return processingLevel == kPerVoiceLevel; }
    virtual bool supportsProcessingLevel(int level) const;
    virtual int defaultProcessingLevel() const;
    /// Moves to another level that the type supports, and rebuilds the voices.
    virtual void setProcessingLevel(int level);
    /// Only stores the level.
    virtual void applyProcessingLevel(int level);

    void recreateVoiceManager() override;
    /// Builds a new pool. A module inside another gets its voice from that one, whatever `startGlobal` says.
    virtual void rebuildVoices(VoiceRebuild how);
    virtual void startGlobalVoice();

    /// `Voice` is the type that the pool was made of, or a base of it.
    template <typename Voice = MvnVoice, typename Visit>
    void forEachActiveVoice(Visit visit) const {
        if (const auto voices = readVoiceManager()) {
            for (int i = 0; Fendrel::IVoice* voice = voices->getActiveVoice(i); ++i)
                visit(static_cast<Voice&>(*voice));
        }
    }

    /// The free voices too.
    template <typename Voice = MvnVoice, typename Visit>
    void forEachVoice(Visit visit) const {
        if (const auto voices = readVoiceManager()) {
            for (int i = 0; Fendrel::IVoice* voice = voices->getPoolVoice(i); ++i)
                visit(static_cast<Voice&>(*voice));
        }
    }

    void setSampleRate(float sampleRate) override;
    void setBlockSize(int frames) override;
    virtual void resetVoices();
    void resetAllVoiceDsp();

    /// The size of a per-voice pool.
    int getVoicePoolSize() const;
    int getMaxPolyphony() const;
    int getMaxLinuxPolyphony() const;
    Fendrel::IBlockSizeBuffers& getSharedScratchBuffers() const;

    // Audio thread.

    int getControlRate() const override;
    /// Hands tempo and changed parameters to the voices, then ticks them unless the module is bypassed.
    void controlRateTick() override;
    /// The instrument calls this on its buses before each block.
    virtual void prepareBlock(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) {}
    virtual void processWhenBypassed(float** buffers, int offset, int count);
    void transportStarted() override;
    void transportStopped() override;

    // The feedback plug-in: an effect that each voice of this module runs in its feedback path.

    MvnPlugin* getFeedbackPlugin() const { return feedbackPlugin.get(); }
    /// Null when this type takes none, or the id is not that of an effect.
    MvnPlugin* createFeedbackPlugin(const std::string& typeId);
    /// Deletes the previous one.
    void setFeedbackPlugin(Fendrel::PluginPtr<MvnPlugin> plugin);
    MvnPlugin* addEffect(const std::string& typeId, const std::string& uid) override;
    InternalPlugin* asPlugin() override { return this; }

    // State. The module state is what a rack stores. The program state is the part of it that presets exchange.

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using InternalPlugin::setState;
    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    /// A program on its own leaves the bypass as it is.
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using InternalPlugin::setProgramState;
    /// Parameters that the list is too short for take their defaults.
    void setParameters(const mvnjson::array& values, const mvnjson::value& state) override;
    /// After a load, every module gets pass 0, which builds its voices, and then every module gets pass 1.
    virtual void afterStateRestored(int pass);
    bool isRestoringState() const { return restoringState; }

    /// Gives the uids in another module's state new values, so that this module can load it beside the original. With
    /// an empty prefix the instrument picks one.
    void updateUids(mvnjson::value& state, const std::string& prefix);

    /// Null for a module without settings.
    ModuleSettings* getSettings() const { return settings.get(); }
    /// Replaces the settings and tells the voices.
    void applySettings(const mvnjson::value& state);

    bool isSealed() const { return sealed; }
    virtual void setSealed(bool shouldBeSealed);
    /// Free text that scripts keep with the program.
    const std::string& getStash() const { return stash; }
    void setStash(std::string text) { stash = std::move(text); }
    /// The sub-folder in which panel presets are looked up by name.
    virtual std::string getPresetsFolder() const { return {}; }
    virtual void setPresetsFolder(const std::string& /*folder*/) {}

    /// Named sets of parameter values that a type offers. The data is the JSON text of an object with "parameters".
    virtual int getNumPresetParameters() const { return 0; }
    virtual std::string getPresetParametersName(int /*index*/) const { return {}; }
    virtual std::string getPresetParametersData(int /*index*/) const { return {}; }
    virtual void setPresetParameters(int index);
    /// The set that was applied last, or -1.
    int getPresetParametersIndex() const { return presetParametersIndex; }

    // Tempo sync, pan laws and note names, as the product defines them. Only the texts allocate.

    bool isTempoSynced() const { return isOn(getParameter(kTempoSync)); }
    /// The module's own divisions, or else the product's.
    const TempoSyncDivisionsManager& getTempoDivisionsManager() const;
    int getNumTempoDivisions() const;
    /// The division that a value selects: in seconds, in hertz, in beats and by name.
    float tempoSyncedTime(float value) const;
    float tempoSyncedRate(float value) const;
    float tempoSyncedDivision(float value) const;
    std::string tempoSyncedText(float value) const;
    /// 0 when no division has that name.
    float tempoSyncedValueOfText(const std::string& text) const;

    PanGains computePanGains(float pan) const;
    PanGains computeLinearPanGains(float pan) const;
    /// Such as "C#4".
    std::string noteNumberText(int note) const;

protected:
    // For constructors.

    /// Appends rows to the parameter table, after those of the base classes.
    void addParameters(std::initializer_list<ParameterInfo> rows);
    /// The same for the parameters from `First` up to `End` of a module's enum: the compiler checks that there is a
    /// row for each.
    template <int First, int End, std::size_t Rows>
    void addParameters(ParameterInfo (&&rows)[Rows]) {
        static_assert(Rows == End - First, "one row for each parameter from First up to End");
        assert(parameterTable.size() == static_cast<std::size_t>(First));
        parameterTable.insert(parameterTable.end(), std::make_move_iterator(rows),
                              std::make_move_iterator(rows + Rows));
    }
    /// For changing a row that a base class has added.
    ParameterInfo& editParameter(int index) { return parameterTable.at(static_cast<std::size_t>(index)); }

    /// Adds a struct of options to the settings: `const Options& options = addSettings<Options>();`.
    template <typename Options>
    Options& addSettings() {
        if (!settings)
            settings = std::make_unique<ModuleSettings>();
        return settings->add<Options>();
    }

    /// The body of `createVoiceManager`: `return makeVoices<Voice>(*this);`. Every pool holds `MvnVoice`s.
    template <std::derived_from<MvnVoice> Voice, typename Module>
    static std::unique_ptr<Fendrel::IVoiceManager> makeVoices(Module& self) {
        const int poolSize = self.isPerVoice() ? self.getVoicePoolSize() : 1;
        return std::make_unique<Fendrel::VoiceManager<Voice>>(self, self.getNumOutputs(), poolSize);
    }

    /// With `create`, a module without divisions of its own gets a copy of the product's, which `customise` may then
    /// change. Answers the module's own divisions, or null.
    TempoSyncDivisionsManager*
    makeOwnTempoDivisions(bool create, const std::function<void(TempoSyncDivisionsManager&)>& customise = {});

    /// For `duplicateChild`: adds a module of the original's type, which reads its state under fresh uids. Null when
    /// this module holds none of that kind.
    MvnPlugin* addCopyOf(MvnPlugin& original);

    // Hooks. An override of one that has a body here calls it.

    /// On the writing thread, before the value is stored.
    void filterParameterValue(int index, float& value) override;
    /// Audio thread. The value is the stored one, which need not lie in 0..1.
    void onParameterChanged(int index, float value) override;
    void bypassChanged() override;
    /// Audio thread, after the voices were told.
    virtual void tempoSyncChanged() {}
    /// Under the edit lock, before the voices are told.
    virtual void settingsChanged() {}
    /// At every idle tick of the GUI thread, for modules with the flag `WantsIdle`.
    virtual void handleEngineEvent() {}
    /// Tells those who hold voices of this module, or links to them, that it has new ones.
    virtual void notifyStructureChanged() {}
    virtual bool shouldClearOnTransportStart() const { return false; }
    virtual bool shouldClearOnTransportStop() const { return false; }

    /// Brings a list that an older version stored to today's layout. `state` is the object that holds it.
    virtual void migrateParameters(mvnjson::array& values, const mvnjson::value& state) const;
    /// A block of `count` parameters starts at `first`. Where `storedCount` says that it was shorter when the list was
    /// stored, this fills it up with defaults.
    static void widenParameterBlock(mvnjson::array& values, int first, int count, const mvnjson::value& storedCount);

    /// Holds the edit lock, and makes `isRestoringState` true, around the reading of a state. It nests.
    class RestoreScope {
    public:
        explicit RestoreScope(MvnPlugin& restoredModule);
        ~RestoreScope();

    private:
        EditLock::Edit edit;
        MvnPlugin& plugin;
        bool wasRestoring = false;
    };

private:
    class BypassModulationProcessor;

    const ParameterInfo& getParameterInfo(int index) const;
    bool hasVoiceValue(int index) const { return index >= 0 && index < getNumStoredParameters(); }
    void copyParametersToVoiceValues();
    void followTempo();
    void resolveRelativeName();
    /// `setFeedbackPlugin`. Without `buildVoices`, the caller builds the voices of the new one and starts them.
    void attachFeedbackPlugin(Fendrel::PluginPtr<MvnPlugin> plugin, bool buildVoices);
    void restartFeedbackVoices();
    void deleteFeedbackPlugin();
    void readFeedbackPlugin(const mvnjson::value& state, bool fromFullState);
    void readSettings(const mvnjson::value* stored);
    void notifyVoicesSettingsChanged();
    void readTempoDivisions(const mvnjson::value* stored);
    void warnOfNewerPanel(const mvnjson::value& state);

    const MvnPluginInfo& info;
    InstrumentBase* ownerInstrument = nullptr;
    LayerBase* ownerLayer = nullptr;
    MvnPlugin* parentModule = nullptr;
    Fendrel::Lifetime lifetime;

    std::vector<ParameterInfo> parameterTable;
    std::array<Fendrel::Relaxed<float>, kMaxParameters> voiceParameterValues;
    std::unique_ptr<Fendrel::ModulationTarget> bypassModulationProcessor;
    std::unique_ptr<ModuleSettings> settings;
    std::unique_ptr<TempoSyncDivisionsManager> ownTempoDivisions;
    Fendrel::PluginPtr<MvnPlugin> feedbackPlugin;

    std::atomic<int> processingLevel{kUnchosenLevel};
    int numParametersOfVoices = 0;
    /// What the voices were last told.
    bool tempoSyncOfVoices = false;
    float tempoOfVoices = 0.0f;

    std::atomic<bool> restoringState{false};
    bool sealed = false;
    int presetParametersIndex = -1;
    std::string stash;
};

} // namespace Mvn
