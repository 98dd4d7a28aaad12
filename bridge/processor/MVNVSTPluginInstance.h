// The bridge: a JUCE processor that is the host of one VST 2.4 effect in the same library. The effect is closed on the
// message thread, whichever thread deletes the processor.
#pragma once

#include "bridge/analytics/Service.h"
#include "bridge/effect/Buses.h"
#include "bridge/effect/ChannelTable.h"
#include "bridge/effect/MidiExchange.h"
#include "bridge/effect/Programs.h"
#include "bridge/effect/Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Analytics::PostHog {
class Client;
}

namespace juce {

class VSTPluginWindow;

class MVNVSTPluginInstance final : public AudioPluginInstance, private Timer, private AsyncUpdater {
public:
    /// Null when the entry throws or gives no effect.
    static std::unique_ptr<MVNVSTPluginInstance>
    create(ModuleHandle::Entry entry, double sampleRate, int blockSize, const Array<int>& metaParameterIndexes,
           const String& productTag, const Analytics::Service& analyticsService = Analytics::builtInService());
    ~MVNVSTPluginInstance() override;

    const Bridge::HostedEffect& getEffect() const { return *effect; }

    const String getName() const override;
    void fillInPluginDescription(PluginDescription& description) const override;
    void getExtensions(ExtensionsVisitor& visitor) const override;
    void* getPlatformSpecificData() override;

    void prepareToPlay(double sampleRate, int maxFrames) override;
    void releaseResources() override;
    void reset() override;
    void processBlock(AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void processBlock(AudioBuffer<double>& buffer, MidiBuffer& midi) override;
    void processBlockBypassed(AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    void processBlockBypassed(AudioBuffer<double>& buffer, MidiBuffer& midi) override;
    AudioProcessorParameter* getBypassParameter() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return wantsMidi; }
    bool producesMidi() const override { return effect->canDo("sendVstMidiEvent"); }
    bool supportsMPE() const override { return effect->canDo("MPE"); }
    bool supportsDoublePrecisionProcessing() const override;

    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    const String getInputChannelName(int index) const override;
    const String getOutputChannelName(int index) const override;
    bool isInputChannelStereoPair(int index) const override;
    bool isOutputChannelStereoPair(int index) const override;

    int getNumPrograms() override { return programs.count(); }
    int getCurrentProgram() override { return programs.current(); }
    void setCurrentProgram(int index) override { programs.select(index); }
    const String getProgramName(int index) override { return programs.getName(index); }
    void changeProgramName(int index, const String& newName) override { programs.rename(index, newName); }

    void getStateInformation(MemoryBlock& image) override;
    void getCurrentProgramStateInformation(MemoryBlock& image) override;
    /// Takes a bank or a program.
    void setStateInformation(const void* image, int size) override;
    void setCurrentProgramStateInformation(const void* image, int size) override { setStateInformation(image, size); }

    bool hasEditor() const override { return effect->hasFlags(effFlagsHasEditor); }
    AudioProcessorEditor* createEditor() override;

private:
    class VSTParameter;
    class VST2BypassParameter;

    MVNVSTPluginInstance(std::unique_ptr<Bridge::HostedEffect> hosted, const BusesProperties& buses,
                         const Array<int>& metaParameterIndexes);

    static std::unique_ptr<MVNVSTPluginInstance> createFromModule(ModuleHandle::Ptr module, double sampleRate,
                                                                  int blockSize,
                                                                  const Array<int>& metaParameterIndexes);
    void startAnalytics(const String& productTag, const Analytics::Service& service);
    void initialise(double sampleRate, int maxFrames);
    void closeOnMessageThread();
    void close();

    void buildParameterList(const Array<int>& metaParameterIndexes);
    bool asksForMidi() const;
    void updateLatency() { setLatencySamples(effect->read(&AEffect::initialDelay)); }
    bool hasOnlyMainBuses() const { return getBusCount(true) <= 1 && getBusCount(false) <= 1; }
    bool isConnected(Bridge::Direction direction, int channel) const;
    String getChannelName(Bridge::Direction direction, int channel) const;
    bool isInStereoPair(Bridge::Direction direction, int channel) const;

    void setPower(bool isOn);
    void wiggleFirstParameter();
    template <typename Sample>
    void processAudio(AudioBuffer<Sample>& buffer, MidiBuffer& midi, bool isBypassed);
    void render(AEffect& record, AudioBuffer<float>& buffer);
    void render(AEffect& record, AudioBuffer<double>& buffer);
    void updateSoftBypass(bool isBypassed);

    // The effect calls these on any of its threads.
    static std::intptr_t audioMaster(AEffect* record, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                     void* ptr, float opt);
    static std::intptr_t handleGeneralCallback(std::int32_t opcode, void* ptr);
    std::intptr_t handleCallback(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    /// Acts on the calls that expect no answer. False for any other.
    bool handleNotice(std::int32_t opcode, std::int32_t index, void* ptr, float opt);
    void runPendingGuiWork();
    void resizeEditor(int width, int height);
    void timerCallback() override;
    void handleAsyncUpdate() override;

    /// Shared only with a close that has been put off.
    const std::shared_ptr<Bridge::HostedEffect> effect;
    const Bridge::Programs programs{*effect};
    const String name = effect->getModule().name;
    std::unique_ptr<AudioProcessorParameter> bypassParameter;
    bool supportsSoftBypass = false;
    bool wasBypassed = false;

    std::atomic<bool> wantsMidi = false;
    std::atomic<bool> isPowered = false;
    std::atomic<bool> isPrepared = false;
    Bridge::Transport transport;
    Bridge::MidiToEffect midiToEffect;
    Bridge::MidiFromEffect midiFromEffect;
    Bridge::ChannelTable<float> floatChannels;
    Bridge::ChannelTable<double> doubleChannels;
    /// The outputs of an effect that can only add to them.
    AudioBuffer<float> sums;

    PropertySet analyticsSettings;
    std::unique_ptr<Analytics::PostHog::Client> analytics;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MVNVSTPluginInstance)

    /// The editor that the effect resizes: each editor has its own, so a resize posted for one that has gone meanwhile
    /// reaches no later one, and never this processor. Replaced on the message thread; the pointer inside is read there
    /// only.
    using EditorTarget = Component::SafePointer<VSTPluginWindow>;
    std::atomic<std::shared_ptr<const EditorTarget>> editorTarget;
};

} // namespace juce
