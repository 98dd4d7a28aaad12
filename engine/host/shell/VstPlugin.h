// The VST 2.4 shell. It answers the host from the plug-in description, owns the plumbing between the host's threads
// and the engine, and drives one internal plug-in. Locks are taken in this order: the claim on the GUI thread, the
// engine mutex, the processing mutex.
#pragma once

#include "engine/base/display/VuMeterProvider.h"
#include "engine/base/events/LocalEvents.h"
#include "engine/base/threads/InlineMutex.h"
#include "engine/base/threads/PublishedPointer.h"
#include "engine/host/shell/AudioPath.h"
#include "engine/host/shell/GuiThreadClaim.h"
#include "engine/host/shell/IPluginEditor.h"
#include "engine/host/shell/MidiPorts.h"
#include "platform/os/Clock.h"
#include "platform/vst2/AudioEffectX.h"

#include <mutex>
#include <thread>

namespace Fendrel {

class InternalPlugin;
class ParametersDescription;

/// Stands for the absence of a state, towards the host and from it.
inline constexpr std::string_view kPlaceholderState =
    R"({"isDummy":true, "unused":"----------------------------------------"})";

class VstPlugin : public AudioEffectX, public IPluginShell {
public:
    using HubFactory = std::unique_ptr<LocalEvents> (*)(IPluginShell* shell);

    template <typename Hub>
    static std::unique_ptr<LocalEvents> makeHub(IPluginShell* shell) {
        return std::make_unique<Hub>(shell);
    }

    /// The descriptions and the internal plug-in, which may be null, outlive the shell. A description without a name
    /// makes a shell that stays silent. The calling thread becomes the GUI thread.
    VstPlugin(audioMasterCallback host, HubFactory createHub, const PluginDescription& pluginDescription,
              const ParametersDescription& parametersDescription, InternalPlugin* plugin);
    ~VstPlugin() override;

    /// The shells of the process that have a name and are not closing. GUI thread.
    static std::vector<VstPlugin*> getInstances();

    LocalEvents& getLocalEvents() const { return *events; }
    InternalPlugin* getInternalPlugin() const { return internalPlugin; }
    /// Before the host sees the plug-in, or when it is destroyed.
    void setEditor(std::unique_ptr<IPluginEditor> newEditor);

    // Life.

    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;
    void suspend() override;
    void resume() override;
    std::int32_t fxIdle() override { return asksForIdle(); }

    // Audio and MIDI.

    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
    std::int32_t processEvents(const VstEvents* hostEvents) override;
    void setSampleRate(float rate) override;
    void setBlockSize(std::int32_t frames) override;
    /// The number of doublings of the rate, limited to 0..4.
    void setOversampling(int stages);
    int getOversampling() const { return audioPath.getNumStages(); }
    /// Any thread. A tempo that is not finite and above 0 is ignored.
    void setTempo(float bpm);

    virtual VuMeterProvider& getInputVuMeterProvider() { return inputMeter; }
    virtual VuMeterProvider& getOutputVuMeterProvider() { return outputMeter; }
    float getModWheelValue();
    float getPitchBendValue();

    // Parameters.

    void setParameterFromHost(std::int32_t index, float value) override;
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) final { return getHostParameter(index); }
    void setParameterAutomated(std::int32_t index, float value) override;
    void getParameterName(std::int32_t index, char* text) override;
    void getParameterDisplay(std::int32_t index, char* text) final;
    /// The whole text, of which a host has room for the beginning only.
    virtual std::string getParameterDisplayText(int index);
    bool canParameterBeAutomated(std::int32_t index) override;
    bool beginEdit(std::int32_t index) override;
    bool endEdit(std::int32_t index) override;

    // Programs and states.

    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* name) override;
    std::int32_t getChunk(void** data, bool isPreset) override;
    /// Answers 1 when the state was handed over to the GUI thread, which loads it at its next tick.
    std::int32_t setChunk(const void* data, std::int32_t byteSize, bool isPreset) override;

    // These four belong to the GUI thread.
    virtual bool loadDefaultProgram() { return false; }
    /// The placeholder, or a text too short to be a state, loads the default program.
    virtual bool loadProgram(const std::string& state);
    bool loadProgramFromFile(const std::string& path);
    bool saveProgramToFile(const std::string& path);

    // Answers from the description.

    bool getInputProperties(std::int32_t index, VstPinProperties* pin) override;
    bool getOutputProperties(std::int32_t index, VstPinProperties* pin) override;
    VstPlugCategory getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::int32_t getVendorVersion() override;
    std::int32_t canDo(const char* text) override;
    std::int32_t getGetTailSize() override;
    std::int32_t getNumMidiInputChannels() override;
    std::int32_t getNumMidiOutputChannels() override;
    std::intptr_t vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    virtual std::string getInstallDirectory() const;

    // IPluginShell.

    float getProcessingRate() const final { return getSampleRate() * static_cast<float>(audioPath.getFactor()); }
    int getProcessingBlockSize() const final { return audioPath.getMaxSliceFrames() * audioPath.getFactor(); }
    float getTempo() const final { return tempo; }
    bool hasTempoChanged() const final { return tempoChanged; }
    /// Nearly every tick finds the flag clear, and a look costs less than a store that every core has to see.
    void clearTempoChanged() final {
        if (tempoChanged.load(std::memory_order_relaxed))
            tempoChanged = false;
    }
    Transport getTransport() const final { return transport; }
    void sendMidi(std::uint8_t type, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, bool toHost) final;
    MainTimer& getMainTimer() final { return mainTimer; }
    GlobalEventsQueue& getGlobalEventsQueue() final { return globalEvents; }
    SimpleAsyncRunnableQueue& getUiRunnableQueue() final { return uiRunnables; }
    SimpleAsyncRunnableQueue& getAudioRunnableQueue() final { return audioRunnables; }
    const PluginDescription* getPluginDescription() const final { return &description; }
    Configuration* getConfiguration() const final { return configuration; }
    MidiKeyboardState* getKeyboardState() override { return nullptr; }
    Mvn::ScriptContextOwner* getScriptContextOwner() override { return nullptr; }
    std::string getContentPath(std::string_view relativePath) const final;
    float getHostParameter(int index) const override;
    void setHostParameter(int index, float value) final { setParameter(index, value); }
    void parameterChanged(int /*index*/) override {}
    void automateHostParameter(int index, float value, bool onlyIfAutomatable) final;
    void beginHostEdit(int index) final { AudioEffectX::beginEdit(index); }
    void endHostEdit(int index) final { AudioEffectX::endEdit(index); }
    void requestDisplayUpdate() final { displayUpdateRequested = true; }

protected:
    /// Holds the engine mutex for the loading of a program, and holds back a state that another thread hands over.
    class ProgramLoad {
    public:
        explicit ProgramLoad(VstPlugin& plugin);
        ~ProgramLoad();

    private:
        VstPlugin& shell;
        std::lock_guard<std::recursive_mutex> lock;
    };

    /// Once this returns, no block uses the previous one.
    void setInternalPlugin(InternalPlugin* plugin);
    void setGains(float input, float output) { audioPath.setGains(input, output); }
    /// Asks the host for its rate and block size, and applies them even when they are the ones that we had.
    void adoptHostFormat();
    /// Loads the state that another thread has handed over, if there is one. GUI thread.
    void applyPendingState();

    bool isClosing() const { return closing; }
    bool isVst2AaxHost() const { return hostIsVst2AaxWrapper; }
    /// Whether the calling thread is in the middle of a block.
    bool isInsideBlock() const { return blockIsRunning && isAudioThread(); }

    virtual void applyParameter(int index, float value);
    virtual void beforeSaveProgram() {}
    /// First thing in each call of the host's audio callback, with the GUI role kept as the block keeps it.
    virtual void beforeBlock() {}
    virtual void beforeDelete();
    virtual bool editorOpen(void* window);
    virtual bool wantsEditorIdle() const { return false; }
    /// The tick of an open editor. False ends the ticks.
    virtual bool idle();

    /// Keeps the loading and the changing of the internal plug-in apart from threads that save it or ask its name.
    /// A block never takes it.
    std::recursive_mutex engineMutex;

private:
    static std::intptr_t dispatchInTurn(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                        void* ptr, float opt);
    GuiThreadClaim::Mode claimFor(std::int32_t opcode) const;
    bool asksForIdle() const;
    bool isAudioThread() const { return audioThread.load() == std::this_thread::get_id(); }

    void stopServingHost();
    void closeAfterGuiCall();

    void describeToHost();
    void openConfiguration();
    void readInitialTempo();
    void subscribeToRequests();
    void startEditorIdle();
    void stopEditorIdle();

    void applySampleRate(float rate);
    void applyBlockSize(int frames);
    void renderBlock(float** inputs, float** outputs, int frames);
    void renderSlices(float** inputs, float** outputs, int frames);
    void followTransport(const VstTimeInfo* time);

    std::string takeState();

    const PluginDescription& description;
    const ParametersDescription& parameters;
    const bool hasName;
    VstDispatcher baseDispatcher = nullptr;
    bool hostIsVst2AaxWrapper = false;
    bool hostSendsTimeInfo = false;
    std::atomic<bool> hostSendsIdle = false;
    std::atomic<bool> closing = false;

    MainTimer mainTimer{1};
    GlobalEventsQueue globalEvents{mainTimer};
    SimpleAsyncRunnableQueue uiRunnables{SimpleAsyncRunnableQueue::Consumer::kUiThread, kRunnableQueueCapacity};
    SimpleAsyncRunnableQueue audioRunnables{SimpleAsyncRunnableQueue::Consumer::kAudioThread, kRunnableQueueCapacity};
    std::unique_ptr<LocalEvents> events;
    std::atomic<InternalPlugin*> internalPlugin = nullptr;
    Configuration* configuration = nullptr;
    IPluginEditor* editor = nullptr;

    /// Held for a whole block, and for every change of rate, block size or oversampling.
    InlineMutex processingMutex;
    std::atomic<std::thread::id> audioThread;
    std::atomic<bool> blockIsRunning = false;
    AudioPath audioPath;
    MidiPorts midiPorts;
    VuMeterProvider inputMeter;
    VuMeterProvider outputMeter;
    Transport transport;
    std::atomic<float> tempo = kDefaultTempo;
    std::atomic<bool> tempoChanged = true;

    /// What the host was handed last. It and the next two are under the engine mutex.
    std::string chunkText;
    Instant lastChunkTime;
    int programLoadDepth = 0;
    PublishedPointer<const std::string> pendingState;

    std::atomic<bool> displayUpdateRequested = false;
    std::atomic<bool> midiReceived = false;
    bool midiActivityReported = false;

    MainTimer::CallID pendingStateCall;
    MainTimer::CallID uiRunnablesCall;
    MainTimer::CallID editorIdleCall;
    mvnevents::ScopedCallbacksHolder requestSubscriptions;
};

} // namespace Fendrel
