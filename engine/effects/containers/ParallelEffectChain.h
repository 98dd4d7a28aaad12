#pragma once

// The container effect: a rack of effects, run in parallel, in series or as a pair in a feedback loop, and a rack of
// modulators for them. The bus derives from it, and the other containers keep one for each band. Threads are as for
// `MvnPlugin`.

#include "engine/modules/racks/Stacks.h"

namespace mvnbind {
class Context;
}

namespace Mvn {

class ChainVoice;

class ParallelEffectChain : public MvnEffect {
public:
    enum : int {
        kMode = kFirstEffectParameter,
        kFeedback1,
        kFeedback1Mix,
        kFeedback2,
        kFeedback2Mix,
        kFxMix,
        kSilentOut,
        kParameterCount
    };

    explicit ParallelEffectChain(const ModuleContext& context);
    /// A script class with members of its own, which `bindScriptApi` binds, and the base of those of derived types.
    using ScriptedClass = ParallelEffectChain;
    static void bindScriptApi(mvnbind::Context& context);

    // Modules. Every change rebuilds the voices of the outermost container.

    MvnPlugin* addEffect(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addModulator(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* duplicateChild(MvnPlugin& child) override;
    void pluginDeleted(MvnPlugin& child) override;
    /// Empties the chain, and tells the hub of each module. It builds no voices.
    void deleteModules();
    /// The first effect with that instance name, or else the first modulator, or null.
    MvnPlugin* getModuleByName(const std::string& name) const;

    // State.

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    /// Replaces all modules. A program on its own gives them uids that begin with the chain's, and restarts the
    /// outermost container.
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnEffect::setProgramState;
    std::string getPresetsFolder() const override { return options.presetsFolder; }
    void setPresetsFolder(const std::string& folder) override { options.presetsFolder = folder; }

    // These reach the modules inside as well.

    void start() override;
    void stop() override;
    /// Deletes the modules, and tells the hub of each.
    void beforeDelete() override;
    void setOwnerInstrument(InstrumentBase& instrument) override;
    void setOwnerLayer(LayerBase* layer) override;
    /// In a per-voice chain the modulators keep their own levels.
    void applyProcessingLevel(int level) override;
    void rebuildVoices(VoiceRebuild how) override;
    void startGlobalVoice() override;
    void afterStateRestored(int pass) override;
    void setSealed(bool shouldBeSealed) override;

    void controlRateTick() override;
    void processMidiMessage(const std::uint8_t* midiData) override;
    using MvnEffect::allNotesOff;
    void allNotesOff() override;
    void allSoundOff() override;
    void shutup(bool deferred) override;

    /// Each is true when it is for any of the effects.
    bool wantsTransport() const override;
    bool shouldClearOnTransportStart() const override;
    bool shouldClearOnTransportStop() const override;

    bool fadesOnBypass() const override { return true; }

private:
    friend class ChainVoice;

    struct Options {
        std::string presetsFolder;
        /// A program leaves "Dry/Wet" as it is.
        bool preserveDryWetStatus = false;
        /// "Silent Out" writes silence, where it would leave the output alone.
        bool silentMutesOutput = false;
        float dryWetSmoothingMs = 0.0f;

        void describe(SettingsTable& table);
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;

    /// `visit` must not change which modules the chain holds.
    template <typename Visit>
    void forEachModule(Visit visit) const {
        modulators.forEach(visit);
        effects.forEach(visit);
    }

    /// The same, for `forwardToChildren`.
    auto eachModule() const {
        return [this](const auto& visit) { forEachModule(visit); };
    }

    template <typename Rack>
    MvnPlugin* addToRack(Rack& rack, const std::string& typeId, const std::string& uid);
    void adopt(MvnPlugin& module);
    void sortModulators();
    void startGlobalModulators();
    void moduleRebuilt(MvnPlugin& module);
    bool readProgram(const mvnjson::value& state, bool fromFullState);
    void restartOutermost();

    // These two own the modules.
    EffectsStack effects{getOwnerInstrument()};
    ModulatorsStack modulators{getOwnerInstrument()};
    // The modulators again, by processing level.
    ModulatorsStack perVoiceModulators{getOwnerInstrument()};
    ModulatorsStack globalModulators{getOwnerInstrument()};

    Options& options = addSettings<Options>();
    /// Two stereo pairs, which the voices use in turn.
    Fendrel::IBlockSizeBuffers scratch;
    bool isRebuilding = false;
};

/// Deletes modules that a container has let go of, and tells the hub of each just before. Under the edit lock.
void deleteSubModules(InstrumentBase& instrument, const std::vector<MvnPlugin*>& doomed);

} // namespace Mvn
