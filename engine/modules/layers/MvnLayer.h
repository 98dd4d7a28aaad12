#pragma once

// One playable part of the instrument, with oscillators, effects, modulators and MIDI players of its own. Modules at
// processing level 0 run once for each note; effects at level 1 run before the layer's level and pan, and those at any
// higher level after. Threads are as for `MvnPlugin`.

#include "dsp/smoothing/CountedRamp.h"
#include "engine/base/display/VuMeterProvider.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/modules/layers/LayerGlobalOscParameters.h"
#include "engine/modules/layers/LayerOutput.h"
#include "engine/modules/layers/LayerSettings.h"
#include "engine/modules/racks/Stacks.h"

#include <array>

namespace Mvn {

class LayerVoiceManager;

class MvnLayer final : public LayerBase, public Fendrel::VuMeterProviderInterface {
public:
    enum : int {
        kFadeIn = kContextual,
        kLevel,
        kPan,
        kSolo,
        kPolyphony,
        kTrueLegato,
        kExclusiveZone = 15,
        kNumLayerParameters
    };

    explicit MvnLayer(const ModuleContext& context);
    ~MvnLayer() override;
    /// Not yet started.
    static Fendrel::PluginPtr<MvnLayer> create(InstrumentBase& instrument, const std::string& uid);

    std::string getTypeId() const override { return "@MvnLayer"; }
    std::string getDisplayName() const override { return "MvnLayer"; }
    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 2; }
    bool isClone() const override { return !clonedFrom.empty(); }

    float getCpuCost() const override { return perVoiceCpuCost; }
    float getGlobalCpuCost() const override { return globalCpuCost; }
    float getTotalCpuCost() const override;

    // Life.

    void start() override;
    void stop() override;
    void beforeDelete() override;
    void setSampleRate(float sampleRate) override;
    /// A layer is always at level 0.
    void applyProcessingLevel(int level) override;
    void rebuildVoices(VoiceRebuild how) override;
    /// Per-voice modulators are never sealed.
    void setSealed(bool shouldBeSealed) override;
    void propagateValue(unsigned value) override;

    // Modules.

    MvnPlugin* addOscillator(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addEffect(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addModulator(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* addMidiPlayer(const std::string& typeId, const std::string& uid) override;
    MvnPlugin* duplicateChild(MvnPlugin& child) override;
    void pluginDeleted(MvnPlugin& child) override;
    /// Deletes every module. With `notify`, the hub then hears of each.
    void clearModules(bool notify);
    /// Sort the modules by their processing levels. Not from inside a walk of this layer's racks.
    void redistributeEffects();
    void redistributeModulators();

    /// The first module with that instance name, or null.
    MvnPlugin* getModuleByName(const std::string& name) const;
    /// Null after `clearModules`.
    LayerGlobalOscParameters* getGlobalOscParameters() const { return globalOscParameters.get(); }
    const ModulatorsStack* getGlobalModulators() const override { return &globalModulators; }

    /// The modulator that shapes the level of each note, or null.
    MvnModulator* getMainEnvelope() const { return mainEnvelope; }
    void setMainEnvelope(MvnModulator* envelope);
    void offerMainEnvelope(MvnModulator& envelope) override;

    // Settings and switches. The getters are safe on the audio thread.

    const LayerSettings& getLayerSettings() const { return layerSettings; }
    bool isAlwaysPlaying() const { return layerSettings.alwaysPlaying; }
    bool isDontMixIntoOutput() const { return layerSettings.dontMixIntoOutput; }
    bool isPortamentoLegato() const override { return layerSettings.portamentoIsLegato; }
    bool glidesRestoredVoices() const override { return layerSettings.portamentoRestoredVoices; }

    int getPolyphony() const override { return static_cast<int>(layerSettings.polyphony); }
    /// Going to 1 fades out the notes that sound.
    void setPolyphony(std::int64_t count);
    std::uint32_t getExclusiveZone() const { return static_cast<std::uint32_t>(layerSettings.exclusiveZone); }
    void setExclusiveZone(std::uint32_t zone) { layerSettings.exclusiveZone = zone; }

    /// The instrument passes over a layer that is off.
    bool isOff() const { return off; }
    void setOff(bool shouldBeOff) { off = shouldBeOff; }
    bool isSolo() const { return isOn(getParameter(kSolo)); }
    void setSolo(bool on) { setParameter(kSolo, on ? 1.0f : 0.0f); }

    void setParameter(int index, float value) override;
    /// Links to any parameter act on the layer as a whole.
    Fendrel::ModulationTarget* getBypassModulationProcessor(int index) override;
    Fendrel::VuMeterProvider* getVuMeterProvider() override { return &vuMeter; }

    // State. A clone stores only what it was cloned from.

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    /// Replaces all modules. Those of a program on its own get fresh uids.
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using LayerBase::setProgramState;
    void afterStateRestored(int pass) override;

    // Audio thread, or under the edit lock.

    /// Replaces what is in the outputs. Answers `isActive`.
    bool processBlock(float** inputs, float** outputs, int offset, int count) override;
    /// Whether the last block made a sound, or MIDI has come since.
    bool isActive() const { return active; }
    void controlRateTick() override;
    /// In place of the full tick: keeps only the layer's own modulation going.
    void idleTick();

    void processMidiMessage(const std::uint8_t* midiData) override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;
    void pitchBend(std::uint8_t channel, float value) override;
    void polyPressure(std::uint8_t channel, std::uint8_t note, std::uint8_t pressure) override;
    void channelPressure(std::uint8_t channel, std::uint8_t pressure) override;
    int getNumHeldNotes() const override { return heldNotes; }
    /// The channel's pitch bend, in semitones.
    float getLayerChannelValue(std::uint8_t channel) const override;

    using LayerBase::allNotesOff;
    void allNotesOff() override;
    void allSoundOff() override;
    /// Ends the voices of the modules too, global ones included.
    void shutup(bool deferred) override;
    void fadeOutAllVoices();
    void stopAllVoicesNow() { LayerBase::shutup(false); }

private:
    friend class LayerVoice;
    class ModulationProcessor;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void onParameterChanged(int index, float value) override;
    void settingsChanged() override;

    /// Does nothing while there are no voices.
    template <typename Manager = LayerVoiceManager, typename Use>
    void withVoiceManager(Use use) {
        if (const auto voices = readVoiceManager())
            use(static_cast<Manager&>(*voices));
    }

    /// All but the global oscillator parameters. `visit` must not edit the racks.
    template <typename Visit>
    void forEachModule(Visit visit) const {
        midiPlayers.forEach(visit);
        oscillators.forEach(visit);
        perVoiceEffects.forEach(visit);
        perVoiceModulators.forEach(visit);
        earlyEffects.forEach(visit);
        lateEffects.forEach(visit);
        globalModulators.forEach(visit);
    }
    /// The same and the global oscillator parameters, for walks that may end in an edit.
    std::vector<MvnPlugin*> listModules() const;

    int exclusiveZoneAt(float value) const;
    void applyPolyphony();
    void announcePolyphony();
    void applyMonoMode();
    void resetOutputStage();
    void aimLevelStage();
    void resetPlayingState();

    template <typename Rack>
    MvnPlugin* addToRack(Rack& rack, const std::string& typeId, const std::string& uid);
    void createGlobalOscParameters(const mvnjson::value& state);
    void modulesChanged();
    void updateCpuCost();

    bool readProgram(const mvnjson::value& state, bool fromFullState);
    void readEffects(const mvnjson::value& state);
    void readModulators(const mvnjson::value& state);

    void triggerAutomaticNote();
    bool renderSegment(float** inputs, float** outputs, int offset, int count);
    void setActive(bool isNowActive);
    void playMidiMessage(const std::uint8_t* midiData);
    void countNotes(const std::uint8_t* midiData);
    template <typename Send>
    void sendToListeners(Send send);
    void tickBends();
    void retuneChannel(std::uint8_t channel);

    // These four own the modules, in the user's order.
    OscsStack oscillators{getOwnerInstrument()};
    EffectsStack effects{getOwnerInstrument()};
    ModulatorsStack modulators{getOwnerInstrument()};
    MvnMidiPlayersStack midiPlayers{getOwnerInstrument()};

    // The effects and modulators again, by processing level.
    EffectsStack perVoiceEffects{getOwnerInstrument()};
    EffectsStack earlyEffects{getOwnerInstrument()};
    EffectsStack lateEffects{getOwnerInstrument()};
    ModulatorsStack perVoiceModulators{getOwnerInstrument()};
    ModulatorsStack globalModulators{getOwnerInstrument()};

    LayerSettings& layerSettings = addSettings<LayerSettings>();
    MvnModulator* mainEnvelope = nullptr;
    const std::unique_ptr<Fendrel::ModulationTarget> modulationProcessor;
    Fendrel::PluginPtr<LayerGlobalOscParameters> globalOscParameters;

    StealTail stealTail;
    LevelStage levelStage;
    Fendrel::VuMeterProvider vuMeter{2};
    /// In semitones, stepped once a control tick.
    std::array<Fendrel::Dsp::CountedRamp, Fendrel::Midi::kNumChannels> channelBends;
    Fendrel::Relaxed<int> heldNotes = 0;
    Fendrel::Relaxed<bool> active = false;
    Fendrel::Relaxed<bool> off = false;

    float globalCpuCost = 0.0f;
    float perVoiceCpuCost = 0.0f;
    std::string clonedFrom;
    std::int64_t cloneIndex = 0;
};

} // namespace Mvn
