// The life of the shell: construction, the host's threads, suspending, the editor's tick and closing.
#include "engine/host/shell/VstPlugin.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/description/PluginDescription.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/base/process/Executionner.h"
#include "engine/base/process/Registry.h"
#include "engine/base/process/ScopeExit.h"
#include "engine/base/shell/Configuration.h"
#include "engine/host/shell/UiScaling.h"
#include "engine/project/parameters/ParametersDescription.h"
#include "platform/os/GuiCall.h"
#include "platform/os/GuiTimer.h"
#include "platform/os/Messages.h"

#include <cfloat>
#include <cmath>

namespace Fendrel {
namespace {

using VstInstancesTracker = Registry<VstPlugin*, VstPlugin*, std::mutex>;

constexpr int kMaxChannels = 256;
constexpr std::uint32_t kEditorIdleIntervalMs = 50;
constexpr std::uint8_t kDefaultOutputChannel = 0;

int channelCount(int declared) {
    return std::clamp(declared, 0, kMaxChannels);
}

/// A byte above 127 spreads its sign over those before it. Hosts have filed their projects under the result.
std::int32_t uniqueIdOf(std::string_view code) {
    constexpr std::size_t kLength = 4;
    if (code.size() < kLength)
        return 0;
    std::int32_t id = 0;
    // "Abcd" gives 0x41626364. With the bytes 41 80 62 63, the second one sets all the bits above
    // it, and the result is 0xFF806263: the first character is lost.
    for (const char character : code.substr(0, kLength))
        id = id << 8 | static_cast<std::int8_t>(character);
    return id;
}

} // namespace

// Members are built in the order of their declaration. The hub factory therefore receives a shell
// whose timer and queues exist, but whose audio path, MIDI ports and meters do not yet.
VstPlugin::VstPlugin(audioMasterCallback host, HubFactory createHub, const PluginDescription& pluginDescription,
                     const ParametersDescription& parametersDescription, InternalPlugin* plugin)
    : AudioEffectX(host, std::max(pluginDescription.getNumPrograms(), 0), parametersDescription.getNumParameters()),
      description(pluginDescription), parameters(parametersDescription), hasName(!description.getName().empty()),
      events(createHub(this)), internalPlugin(plugin),
      audioPath(channelCount(description.getNumInputs()), channelCount(description.getNumOutputs())),
      midiPorts(description.hasMidiOut()), inputMeter(channelCount(description.getNumInputs())),
      outputMeter(channelCount(description.getNumOutputs())) {
    adoptUiThread();
    // The base's entry is kept, because `dispatchInTurn` ends by calling it.
    baseDispatcher = std::exchange(cEffect.dispatcher, dispatchInTurn);
    hostIsVst2AaxWrapper = getHostProductString() == "VST2AAX";
    // A nameless shell stops here: it has no configuration, no subscriptions and no timer call,
    // and `getInstances` never lists it.
    if (!hasName)
        return;

    openConfiguration();
    describeToHost();
    applyBlockSize(getBlockSize());
    setOversampling(description.getNumDecimators());
    applySampleRate(kDefaultSampleRate);
    if (plugin != nullptr) {
        plugin->volume(0, 1.0f);
        plugin->pan(0, 0.5f);
        plugin->pitchBend(0, 0.5f);
    }
    readInitialTempo();
    VstPlugin::suspend();
    subscribeToRequests();

    // Runs whether or not an editor is open, so a state handed over by another thread does not
    // depend on the editor's tick.
    pendingStateCall = mainTimer.scheduleCall(MainTimer::kEveryTick, [this] {
        applyPendingState();
        return true;
    });
    // Registered last, so that `getInstances` does not find a shell whose setup above is still
    // under way.
    Executionner<VstInstancesTracker>::get().add(this, this);
}

VstPlugin::~VstPlugin() {
    closing = true;
    inputMeter.setEnabled(false);
    outputMeter.setEnabled(false);
    // The base owns the editor and is destroyed after the members of this class. Letting the
    // editor go here means that the hub, the queues and the meters still exist while it is torn
    // down.
    setEditor(nullptr);

    VstInstancesTracker* const tracker = Executionner<VstInstancesTracker>::find();
    if (tracker != nullptr)
        tracker->remove(this);
    // The last registered shell to go takes the shared singletons with it. While another one is
    // listed they have to stay.
    if (tracker == nullptr || tracker->isEmpty())
        releaseExecutionners();
}

std::vector<VstPlugin*> VstPlugin::getInstances() {
    std::vector<VstPlugin*> instances = Executionner<VstInstancesTracker>::get().getValues();
    // A closing shell remains registered until its destructor removes it, so it has to be filtered
    // out here.
    std::erase_if(instances, [](const VstPlugin* instance) { return instance->isClosing(); });
    return instances;
}

void VstPlugin::openConfiguration() {
    // The qualified call makes it plain that no override is reached: this runs inside the
    // constructor, before any derived part exists.
    const std::string folder = VstPlugin::getInstallDirectory();
    configuration = Fendrel::getConfiguration(folder);
    // Without a configuration the shell carries on. The pointer stays null, and the scaling of the
    // process is left as it was.
    if (configuration != nullptr)
        chooseUiScaling(*configuration, description);
    else
        showMessage("Morvane Engine", "Unable to load configuration in " + folder + "!");
}

void VstPlugin::describeToHost() {
    setUniqueID(uniqueIdOf(description.getVstId()));
    setNumInputs(channelCount(description.getNumInputs()));
    setNumOutputs(channelCount(description.getNumOutputs()));
    setInitialDelay(description.getInitialDelay());
    setFlag(effFlagsIsSynth, description.isSynth());
    // In VST 2.4 a tail size of 1 means that there is no tail; 0, for no answer, is treated alike
    // here.
    setFlag(effFlagsNoSoundInStop, description.getTailSize() <= 1);
    setFlag(effFlagsProgramChunks, true);

    for (VuMeterProvider* meter : {&inputMeter, &outputMeter}) {
        meter->setDbRange(description.getVuMeterDbMin(), description.getVuMeterDbMax());
        meter->setDbMode(description.getVuMeterDbMode());
    }
}

void VstPlugin::readInitialTempo() {
    constexpr float kSlowest = 20.0f;
    constexpr float kFastest = 1000.0f;

    hostSendsTimeInfo = canHostDo("sendVstTimeInfo") == 1;
    const VstTimeInfo* time = hostSendsTimeInfo ? getTimeInfo(kVstTempoValid) : nullptr;
    // The range holds for the tempo as it is kept, in single precision.
    const bool hasTempo = time != nullptr && (time->flags & kVstTempoValid) != 0 && std::abs(time->tempo) <= FLT_MAX;
    // Narrowed before the range test: 999.99999999 rounds to 1000 in single precision and is
    // refused, so the default applies. An accepted 120 is stored as 119.
    const float hostTempo = hasTempo ? static_cast<float>(time->tempo) : kDefaultTempo;
    const bool isPlausible = hostTempo >= kSlowest && hostTempo < kFastest;
    // One too low, so that the first block finds a change.
    tempo = (isPlausible ? hostTempo : kDefaultTempo) - 1.0f;
}

void VstPlugin::subscribeToRequests() {
    using Byte = std::uint8_t;
    // The callbacks capture `this`. Their holder is the last member declared and so the first
    // destroyed, which ends the subscriptions before the hub and everything that they use.
    auto& held = requestSubscriptions;
    held.subscribe(events->loadProgramFromFileRequest, [this](const std::string& path) { loadProgramFromFile(path); });
    held.subscribe(events->saveProgramToFileRequest, [this](const std::string& path) { saveProgramToFile(path); });
    held.subscribe(events->contentPathRequest, [this](std::string& path) { path = getContentPath({}); });

    held.subscribe(events->noteFromUi, [this](Byte note, Byte velocity, Byte channel, bool toHost) {
        sendMidi(Midi::kNoteOn, channel, note, velocity, toHost);
    });
    held.subscribe(events->controllerFromUi, [this](Byte controller, Byte value, Byte channel, bool toHost) {
        sendMidi(Midi::kControlChange, channel, controller, value, toHost);
    });
    held.subscribe(events->pitchBendFromUi, [this](float value, Byte channel, bool toHost) {
        constexpr int kNumBendSteps = 1 << 14;
        // The bend has 14 bits, sent as two halves of seven, the low one first. A value of 0.5
        // gives 8192, hence 0 and 64; 1.0 would give 16384, one past the end, and needs the clamp.
        const int bend = Dsp::clampedIndex(value * kNumBendSteps, kNumBendSteps);
        sendMidi(Midi::kPitchBend, channel, bend & Midi::kDataMask, static_cast<Byte>(bend >> 7), toHost);
    });
}

void VstPlugin::sendMidi(std::uint8_t type, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, bool toHost) {
    // The marker for the default channel is compared before masking, while its full value is still
    // there.
    if (channel == LocalEvents::kDefaultMidiChannel)
        channel = kDefaultOutputChannel;
    midiPorts.send(type | (channel & Midi::kChannelMask), data1, data2, toHost);
}

void VstPlugin::setEditor(std::unique_ptr<IPluginEditor> newEditor) {
    // The typed pointer is replaced before the base takes ownership, so it no longer names the old
    // editor once that one can be destroyed.
    editor = newEditor.get();
    AudioEffectX::setEditor(std::move(newEditor));
}

/// Stands in front of the base's entry, so that the claim also covers the deletion that ends `effClose`.
std::intptr_t VstPlugin::dispatchInTurn(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                        void* ptr, float opt) {
    auto& shell = *static_cast<VstPlugin*>(static_cast<AudioEffect*>(effect->object));
    // A local of this static function, not of the shell, so it outlives the shell when `effClose`
    // deletes it.
    const GuiThreadClaim claim(shell.claimFor(opcode));
    // Deleting now would pull the shell from under calls that have yet to return. The host is told
    // 1, and the real close follows later.
    if (opcode == effClose && GuiCall::isInProgress()) {
        callQuietly([&] { shell.closeAfterGuiCall(); });
        return 1;
    }
    // Entered after the check above; otherwise an ordinary `effClose` would find its own call in
    // progress and be put off.
    std::optional<GuiCall> call;
    if (isUiThread())
        call.emplace();

    // An idle call without the claim does no work. `effIdle` still answers 1, which asks the host
    // to go on idling.
    const bool isIdle = opcode == effIdle || opcode == effEditIdle;
    if (isIdle && kGuiTimersNeedPumping && !claim)
        return opcode == effIdle;
    // The timers come before the opcode itself, so that a state waiting for `pendingStateCall` can
    // be loaded before `effGetChunk` saves one.
    if (isIdle || opcode == effGetChunk || opcode == effSetChunk || opcode == effMainsChanged)
        claim.pumpTimers();
    // After `effClose` the shell no longer exists, so nothing may touch it beyond this call.
    return shell.baseDispatcher(effect, opcode, index, value, ptr, opt);
}

/// The host is closing us from under a message box, a menu or a callback of ours. It is let go at once; the engine and
/// its scripts, which are still running further down the stack, go when they have returned.
void VstPlugin::closeAfterGuiCall() {
    callQuietly([this] { stopServingHost(); });
    disconnectFromHost();
    // The deferred close passes through `beforeDelete`, so `stopServingHost` runs a second time on
    // this path and has to bear that.
    GuiCall::finishWith([this] {
        const GuiThreadClaim claim(GuiThreadClaim::Mode::kTake);
        baseDispatcher(&cEffect, effClose, 0, 0, nullptr, 0.0f);
    });
}

GuiThreadClaim::Mode VstPlugin::claimFor(std::int32_t opcode) const {
    using enum GuiThreadClaim::Mode;
    // Where the timers need no pumping, only the close has to be kept apart from other threads.
    if (!kGuiTimersNeedPumping)
        return opcode == effClose ? kTake : kNone;

    switch (opcode) {
    case effOpen:
    case effClose:
    case effEditOpen:
    case effEditClose:
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
        return kTake;
    case effEditIdle:
        return kTakeIfFree;
    case effIdle:
        // The audio thread must not become the GUI thread just because the host idles from it.
        return isAudioThread() ? kKeep : kTakeIfFree;
    case effSetChunk:
        // In a host that never idles us, a state that is handed over would wait until the editor is opened.
        return hostSendsIdle || isAudioThread() ? kKeep : kTake;
    default:
        // Other calls hold the role if their thread already has it, but never move it.
        return kKeep;
    }
}

bool VstPlugin::asksForIdle() const {
    return kGuiTimersNeedPumping && hasName;
}

std::intptr_t VstPlugin::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt) {
    switch (opcode) {
    case effOpen:
        // The answer steers `claimFor`: with a host that idles, `effSetChunk` need not take the
        // role.
        hostSendsIdle = asksForIdle() && needIdle();
        break;
    case effEditOpen: {
        const bool opened = editorOpen(ptr);
        startEditorIdle();
        // Returns without the base's handling, since the editor has been opened here already.
        return opened;
    }
    case effEditClose:
        // The editor's state is saved first; the base closes the editor further down.
        stopEditorIdle();
        break;
    case effClose:
        // Called while the object is whole. From the destructor, a derived `beforeDelete` would no
        // longer be reached.
        beforeDelete();
        break;
    default:
        break;
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void VstPlugin::resume() {
    wantEvents(1);
    const std::scoped_lock lock(engineMutex);
    if (InternalPlugin* const plugin = internalPlugin) {
        // A block holds this mutex from start to end, so the engine is silenced between two blocks
        // and not during one. It comes after the engine mutex, as in `suspend`.
        const std::scoped_lock betweenBlocks(processingMutex);
        plugin->allSoundOff();
    }
    if (editor != nullptr)
        editor->resume();
    uiRunnablesCall = mainTimer.scheduleCall(MainTimer::kEveryTick, [this] {
        uiRunnables.drain();
        return true;
    });
}

void VstPlugin::suspend() {
    const std::scoped_lock lock(engineMutex);
    if (InternalPlugin* const plugin = internalPlugin) {
        const std::scoped_lock betweenBlocks(processingMutex);
        // Notes are only released here; `resume` cuts off whatever is still sounding.
        plugin->allNotesOff();
    }
    if (editor != nullptr)
        editor->suspend();
    // Without this tick, runnables in the queue wait until `resume` schedules it again.
    uiRunnablesCall.cancel();
}

void VstPlugin::beforeDelete() {
    stopServingHost();
    // Flushed last, when the editor and the ticks have stopped but the derived parts still exist.
    globalEvents.flush();
}

void VstPlugin::stopServingHost() {
    // Some hosts leave the editor open. Its views and scripts have to go while the engine is still whole.
    if (editor != nullptr && editor->isOpen()) {
        stopEditorIdle();
        editor->close();
    }
    {
        // Taking the mutex waits for a running block to finish, so the flag never changes in the
        // middle of one.
        const std::scoped_lock betweenBlocks(processingMutex);
        closing = true;
    }
    // These calls refer to this shell and must not fire once it is going away.
    pendingStateCall.cancel();
    uiRunnablesCall.cancel();
    editorIdleCall.cancel();
}

bool VstPlugin::editorOpen(void* window) {
    return editor != nullptr && editor->open(window);
}

void VstPlugin::startEditorIdle() {
    if (wantsEditorIdle())
        editorIdleCall = mainTimer.scheduleCall(this, &VstPlugin::idle, kEditorIdleIntervalMs);
    if (editor != nullptr)
        editor->applyEditorState();
}

void VstPlugin::stopEditorIdle() {
    editorIdleCall.cancel();
    if (editor != nullptr)
        editor->saveEditorState();
}

bool VstPlugin::idle() {
    applyPendingState();
    // The flag is cleared before the update, so a request that arrives during it is kept for the
    // next tick.
    if (displayUpdateRequested.exchange(false))
        updateDisplay();
    events->uiIdle.fire();
    if (editor == nullptr)
        return false;

    const bool midiIsActive = midiReceived.exchange(false);
    // Only changes are reported. With MIDI in the first two ticks and none in the third, listeners
    // hear true at the first and false at the third.
    if (midiIsActive != std::exchange(midiActivityReported, midiIsActive))
        events->midiInputActivity.fire(midiIsActive);
    editor->idle();
    return true;
}

} // namespace Fendrel
