// What the bridge answers as the effect's host.
#include "bridge/editor/VSTPluginWindow.h"
#include "bridge/processor/MVNVSTPluginInstance.h"
#include "platform/vst2/AudioEffect.h"

namespace juce {
namespace {

// Answers the calls that the effect makes to its host and passes on what they mean for the JUCE
// side. A call enters through one static function, which finds the instance in the effect's record
// and falls back to fixed answers when there is none. With an instance, questions are answered
// from its present state, and notices become listener messages, a timer, an async update or
// collected MIDI. Calls may come on different threads, so display updates and editor resizes are
// brought to the message thread.
constexpr std::string_view kHostName = "Juce VST Host";
constexpr std::intptr_t kHostVendorVersion = 257;
constexpr std::intptr_t kAutomationIsOff = 1;
constexpr std::intptr_t kProcessingOffline = 4;
constexpr int kIdleIntervalMs = 50;

// Compares the text exactly, case included. A null or unlisted ability gives 0, which in VST 2
// means "don't know" rather than a refusal.
bool hostCanDo(const char* ability) {
    constexpr std::array<std::string_view, 9> kAbilities{"supplyIdle",      "sendVstEvents",    "sendVstMidiEvent",
                                                         "sendVstTimeInfo", "receiveVstEvents", "receiveVstMidiEvent",
                                                         "supportShell",    "sizeWindow",       "shellCategory"};
    return ability != nullptr && std::ranges::count(kAbilities, ability) > 0;
}

} // namespace

std::intptr_t MVNVSTPluginInstance::audioMaster(AEffect* record, std::int32_t opcode, std::int32_t index,
                                                std::intptr_t value, void* ptr, float opt) {
    // create() writes the instance's address into resvd2 once the instance exists, and a close
    // that is put off sets it back to 0. Calls before and after that span must not reach an
    // instance, so they get the general answers.
    if (record == nullptr || record->resvd2 == 0)
        return handleGeneralCallback(opcode, ptr);
    return reinterpret_cast<MVNVSTPluginInstance*>(record->resvd2)->handleCallback(opcode, index, value, ptr, opt);
}

std::intptr_t MVNVSTPluginInstance::handleGeneralCallback(std::int32_t opcode, void* ptr) {
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return Bridge::kDefaultSampleRate;
    case audioMasterGetBlockSize:
        return Bridge::kDefaultBlockSize;
    case audioMasterGetAutomationState:
        return kAutomationIsOff;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        copyVstText(static_cast<char*>(ptr), kHostName, kVstProductStringSize);
        return 1;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterCanDo:
        return hostCanDo(static_cast<const char*>(ptr));
    default:
        return 0;
    }
}

std::intptr_t MVNVSTPluginInstance::handleCallback(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                                   void* ptr, float opt) {
    switch (opcode) {
    case audioMasterGetTime:
        // The effect gets a pointer to the bridge's own record, not a copy. processAudio() updates
        // it before it renders each block.
        return reinterpret_cast<std::intptr_t>(transport.getTimeInfo());
    case audioMasterPinConnected:
        // The VST convention is inverted here: 0 means connected. With two inputs, index 1 gives 0
        // and index 2 gives 1.
        return isConnected(value == 0 ? Bridge::Direction::kInput : Bridge::Direction::kOutput, index) ? 0 : 1;
    case audioMasterSizeWindow:
        // The width comes in index and the height in value. The answer is 1 even if no editor is
        // showing or the resize is still to run.
        resizeEditor(index, static_cast<int>(value));
        return 1;
    case audioMasterGetSampleRate:
        return ::AudioEffect::isUsableSampleRate(getSampleRate()) ? static_cast<std::intptr_t>(getSampleRate())
                                                                  : Bridge::kDefaultSampleRate;
    case audioMasterGetBlockSize:
        return getBlockSize() > 0 ? getBlockSize() : Bridge::kDefaultBlockSize;
    case audioMasterGetCurrentProcessLevel:
        return isNonRealtime() ? kProcessingOffline : 0;
    case audioMasterGetAutomationState:
        return 0;
    case audioMasterGetDirectory:
        return reinterpret_cast<std::intptr_t>(effect->getModule().directory.toRawUTF8());
    default:
        // A handled notice answers 0. Anything else gets the general answers, so the cases above
        // take precedence over those of the same opcode there.
        return handleNotice(opcode, index, ptr, opt) ? 0 : handleGeneralCallback(opcode, ptr);
    }
}

bool MVNVSTPluginInstance::handleNotice(std::int32_t opcode, std::int32_t index, void* ptr, float opt) {
    // The lookup comes before the opcode is known, so index may be no parameter at all. JUCE's
    // array gives null when out of range, hence the checks below.
    AudioProcessorParameter* const parameter = getParameters()[index];
    switch (opcode) {
    case audioMasterAutomate:
        if (parameter != nullptr)
            parameter->sendValueChangedMessageToListeners(opt);
        return true;
    case audioMasterBeginEdit:
        if (parameter != nullptr)
            parameter->beginChangeGesture();
        return true;
    case audioMasterEndEdit:
        if (parameter != nullptr)
            parameter->endChangeGesture();
        return true;
    case audioMasterIdle:
        runPendingGuiWork();
        return true;
    case audioMasterWantMidi:
        wantsMidi = true;
        return true;
    case audioMasterProcessEvents:
        // The events are gathered here and leave with the block, when processAudio() moves them to
        // the host's buffer.
        midiFromEffect.add(static_cast<const VstEvents*>(ptr));
        return true;
    case audioMasterIOChanged:
        updateLatency();
        return true;
    case audioMasterNeedIdle:
        // On Linux this is what drives the engine's timers. The answer 0 promises it nothing, so it loads a state on
        // the thread that brings it: VST3 hosts read the parameters back straight away.
        startTimer(kIdleIntervalMs);
        return true;
    case audioMasterUpdateDisplay:
        triggerAsyncUpdate();
        return true;
    default:
        return false;
    }
}

void MVNVSTPluginInstance::runPendingGuiWork() {
    // A scope that is already open, such as the one in setStateInformation(), keeps GUI work out
    // of that call. The scope opened below likewise stops a timer or repaint whose effect call
    // asks for idle again from coming back in here.
    if (!MessageManager::existsAndIsCurrentThread() || Bridge::EffectCallScope::isOpen())
        return;
    const Bridge::EffectCallScope scope;
    callPendingTimersSynchronously();
    handleUpdateNowIfNeeded();
    // Counts down because a repaint may remove windows. An index that has become too high gives
    // null.
    for (int index = ComponentPeer::getNumPeers() - 1; index >= 0; --index)
        if (ComponentPeer* const peer = ComponentPeer::getPeer(index))
            peer->performAnyPendingRepaintsNow();
}

// The effect asks from inside a dispatch, so this takes no lock of JUCE's: the message thread holds the editor's lock
// as it makes the editor, which asks the effect for its size. From another thread the resize is posted for the editor
// that shows now, and it touches nothing else, since the processor may be gone by the time it runs.
void MVNVSTPluginInstance::resizeEditor(int width, int height) {
    // Captures no this. The copied shared pointer keeps the target readable after another editor
    // has replaced it.
    const auto resize = [target = editorTarget.load(), width, height] {
        if (target == nullptr)
            return;
        if (VSTPluginWindow* const window = target->getComponent())
            window->resizeToEffectSize({width, height});
    };
    if (MessageManager::existsAndIsCurrentThread())
        resize();
    else
        MessageManager::callAsync(resize);
}

void MVNVSTPluginInstance::timerCallback() {
    // The effect may cause this processor to be deleted during effIdle, so the weak reference is
    // looked at after the call and before the timer is touched.
    const WeakReference<MVNVSTPluginInstance> self(this);
    if (effect->dispatchToEffect(effIdle) == 0 && self != nullptr)
        stopTimer();
}

void MVNVSTPluginInstance::handleAsyncUpdate() {
    updateHostDisplay(ChangeDetails().withParameterInfoChanged(true).withProgramChanged(true));
}

} // namespace juce
