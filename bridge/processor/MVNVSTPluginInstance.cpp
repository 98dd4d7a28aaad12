// The life of the bridge, and what it tells about its effect.
#include "bridge/processor/MVNVSTPluginInstance.h"

#include "bridge/analytics/Client.h"
#include "bridge/editor/VSTPluginWindow.h"
#include "bridge/effect/StateImage.h"
#include "platform/vst2/AudioEffect.h"

namespace juce {
namespace {

using Bridge::Direction;

// Builds the bridge around an effect, closes it again, and answers the host's questions about
// names, channels, layouts and state. Creation has two rounds: the effect is first opened without
// an instance, because the JUCE base class needs the buses when it is constructed, and is then set
// up again with its callbacks reaching the instance. Destruction goes through a close that is
// brought to the message thread where one is running. Most descriptions are asked of the effect
// anew, with the module's name as the fallback.
constexpr int kMinInitialBlockSize = 32;

// The effect's answer is used as an index, so it is checked at both ends: 2 gives "Synth", while
// -1 and 12 give an empty text.
String categoryName(std::intptr_t category) {
    constexpr std::array kNames{"Unknown",     "Effect",          "Synth",  "Analysis",
                                "Mastering",   "Spacial",         "Reverb", "Surround",
                                "Restoration", "Offline Process", "Shell",  "Tone generation"};
    return category >= 0 && category < std::ssize(kNames) ? kNames[static_cast<std::size_t>(category)] : "";
}

/// Work that is done once, by whichever of two threads comes for it first.
struct Errand {
    void runUnlessTaken() {
        // exchange() gives back the old value, so just one caller sees false and does the work.
        // The other returns at once, without waiting for the work to end.
        if (isTaken.exchange(true))
            return;
        work();
        done.signal();
    }

    std::function<void()> work;
    std::atomic<bool> isTaken = false;
    // Signalled after the work has returned, so whoever waits for it may then destroy what the
    // work used.
    WaitableEvent done;
};

} // namespace

std::unique_ptr<MVNVSTPluginInstance> MVNVSTPluginInstance::create(ModuleHandle::Entry entry, double sampleRate,
                                                                   int blockSize,
                                                                   const Array<int>& metaParameterIndexes,
                                                                   const String& productTag,
                                                                   const Analytics::Service& analyticsService) {
    const ModuleHandle::Ptr module = new ModuleHandle(std::move(entry));
    // A module that does not open and an effect that cannot be constructed both end as null,
    // before anything is registered.
    auto instance = module->open() ? createFromModule(module, sampleRate, blockSize, metaParameterIndexes) : nullptr;
    if (instance == nullptr)
        return nullptr;

    instance->startAnalytics(productTag, analyticsService);
    // Has to come before initialise(): the effect calls its host while it is being opened, and
    // from here on those calls reach this instance instead of the general answers.
    instance->effect->visit()->resvd2 = reinterpret_cast<std::intptr_t>(instance.get());
    instance->initialise(sampleRate, blockSize);
    return instance;
}

std::unique_ptr<MVNVSTPluginInstance> MVNVSTPluginInstance::createFromModule(ModuleHandle::Ptr module,
                                                                             double sampleRate, int blockSize,
                                                                             const Array<int>& metaParameterIndexes) {
    auto hosted = Bridge::HostedEffect::constructEffect(std::move(module), audioMaster);
    if (hosted == nullptr)
        return nullptr;

    // A block size of 0 or 20 becomes 32 here, and 512 stays 512. The effect thus has a workable
    // size before it is opened.
    const int maxFrames = std::max(blockSize, kMinInitialBlockSize);
    hosted->dispatchToEffect(effIdentify);
    hosted->dispatchToEffect(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    hosted->dispatchToEffect(effSetBlockSize, 0, maxFrames);
    hosted->dispatchToEffect(effOpen);

    // The effect has to be open by now, since it is asked for its buses. They cannot be added
    // later in this flow, as the constructor hands them to the base class.
    BusesProperties buses;
    for (const Bridge::Bus& bus : Bridge::queryBusIO(*hosted))
        buses.addBus(bus.direction == Direction::kInput, bus.name, bus.layout);

    std::unique_ptr<MVNVSTPluginInstance> instance(
        new MVNVSTPluginInstance(std::move(hosted), buses, metaParameterIndexes));
    instance->setRateAndBufferSizeDetails(sampleRate, maxFrames);
    return instance;
}

// The effect is declared before the programs and the name, whose initialisers use it, so the order
// of those members matters.
MVNVSTPluginInstance::MVNVSTPluginInstance(std::unique_ptr<Bridge::HostedEffect> hosted, const BusesProperties& buses,
                                           const Array<int>& metaParameterIndexes)
    : AudioPluginInstance(buses), effect(std::move(hosted)) {
    buildParameterList(metaParameterIndexes);
    supportsSoftBypass = effect->canDo("bypass");
}

void MVNVSTPluginInstance::startAnalytics(const String& productTag, const Analytics::Service& service) {
    const Analytics::PostHog::Product product{.wrapperType = getWrapperTypeDescription(wrapperType),
                                              .tag = productTag.toStdString(),
                                              .name = "TARVO",
                                              .version = "1.1.5",
                                              .buildType = Analytics::PostHog::BuildType::kRelease};
    // The client is declared after the settings it is given, and is therefore destroyed before
    // them.
    analytics = std::make_unique<Analytics::PostHog::Client>(analyticsSettings, product, service);
}

void MVNVSTPluginInstance::initialise(double sampleRate, int maxFrames) {
    Logger::writeToLog("Initialising VST: " + name + " (" + effect->getVersionText() + ")");
    setRateAndBufferSizeDetails(sampleRate, maxFrames);

    effect->dispatchToEffect(effIdentify);
    if (::AudioEffect::isUsableSampleRate(sampleRate))
        effect->dispatchToEffect(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    // Without a positive size the effect keeps the one from createFromModule(). The processor
    // itself has already recorded the size as given, so the host callback answers with its default
    // block size while that is 0.
    if (maxFrames > 0)
        effect->dispatchToEffect(effSetBlockSize, 0, std::max(maxFrames, kMinInitialBlockSize));
    effect->dispatchToEffect(effOpen);

    if (programs.count() > 1)
        programs.select(0);
    else
        effect->dispatchToEffect(effSetProgram);

    // Tells the effect that each of its pins is in use, whatever the bus layout. An effect without
    // pins on a side skips that loop.
    for (int pin = effect->read(&AEffect::numInputs) - 1; pin >= 0; --pin)
        effect->dispatchToEffect(effConnectInput, pin, 1);
    for (int pin = effect->read(&AEffect::numOutputs) - 1; pin >= 0; --pin)
        effect->dispatchToEffect(effConnectOutput, pin, 1);

    // The program names are not fetched from a shell, which is a container for other effects.
    if (effect->dispatchToEffect(effGetPlugCategory) != kPlugCategShell)
        programs.refreshProgramNames();
    wantsMidi = asksForMidi();
    updateLatency();
}

bool MVNVSTPluginInstance::asksForMidi() const {
    // A synth counts as wanting MIDI even if it does not claim the ability.
    return effect->canDo("receiveVstMidiEvent") || effect->hasFlags(effFlagsIsSynth);
}

MVNVSTPluginInstance::~MVNVSTPluginInstance() {
    // Done in the body, while the members are still alive: the effect may call back into this
    // instance as it closes.
    closeOnMessageThread();
}

void MVNVSTPluginInstance::closeOnMessageThread() {
    const MessageManager* const messages = MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no thread to go to, and a thread that holds the message
    // lock may close directly. Posting and waiting there could block the very thread that has to
    // run the message.
    if (messages == nullptr || messages->currentThreadHasLockedMessageManager())
        return close();

    // Shared with the posted message, which may still be in the queue after this function has
    // returned. In that case the errand is already taken and the captured this is not used.
    const auto errand = std::make_shared<Errand>();
    errand->work = [this] { close(); };
    if (!MessageManager::callAsync([errand] { errand->runUnlessTaken(); }))
        return close();

    // The loop may yet stop before it gets to our message.
    constexpr int kCheckIntervalMs = 100;
    // Each round waits up to 100 ms. If the loop has been told to stop and nobody has begun, this
    // thread does the work itself, and the next wait ends at once. If the message thread has
    // begun, the waiting goes on until it is done, because this object must outlive the close.
    while (!errand->done.wait(kCheckIntervalMs))
        if (!errand->isTaken && messages->hasStopMessageBeenSent())
            errand->runUnlessTaken();
}

void MVNVSTPluginInstance::close() {
    if (Fendrel::GuiCall::isInProgress()) {
        // The host is deleting us from under a message box or a menu. The call that showed it has to return first.
        effect->visit()->resvd2 = 0;
        Fendrel::GuiCall::finishWith([hosted = effect] { hosted->close(); });
    } else {
        effect->close();
    }
    // These come after the close because the effect can still ask for idle time or a display
    // update while it closes, which would start them again.
    stopTimer();
    cancelPendingUpdate();
}

const String MVNVSTPluginInstance::getName() const {
    const auto product = effect->askText(effGetProductString);
    return product.wasAnswered && product.text.isNotEmpty() ? product.text : name;
}

void MVNVSTPluginInstance::fillInPluginDescription(PluginDescription& description) const {
    const String effectName = effect->askText(effGetEffectName).text;
    const File& file = effect->getModule().file;

    description.pluginFormatName = "VST";
    description.name = name;
    description.descriptiveName = effectName.isNotEmpty() ? effectName : name;
    description.manufacturerName = effect->askText(effGetVendorString).text;
    description.version = effect->getVersionText();
    description.category = categoryName(effect->dispatchToEffect(effGetPlugCategory));
    description.isInstrument = effect->hasFlags(effFlagsIsSynth);
    description.uniqueId = description.deprecatedUid = effect->getUniqueId();
    description.numInputChannels = getTotalNumInputChannels();
    description.numOutputChannels = getTotalNumOutputChannels();
    description.fileOrIdentifier = file.getFullPathName();
    description.lastFileModTime = file.getLastModificationTime();
    description.lastInfoUpdateTime = Time::getCurrentTime();
}

void MVNVSTPluginInstance::getExtensions(ExtensionsVisitor& visitor) const {
    // The client lives on the stack, so a visitor must not keep it beyond the call. The record
    // still belongs to the effect.
    struct Client final : ExtensionsVisitor::VSTClient {
        AEffect* getAEffectPtr() const noexcept override { return record; }
        AEffect* record = nullptr;
    } client;
    client.record = effect->visit().get();
    visitor.visitVSTClient(client);
}

void* MVNVSTPluginInstance::getPlatformSpecificData() {
    return effect->visit().get();
}

bool MVNVSTPluginInstance::isBusesLayoutSupported(const BusesLayout& layout) const {
    // With more than one bus on a side, no layout but the present one is accepted. Otherwise the
    // effect's pin counts are the upper limit: with two inputs and two outputs, mono to stereo
    // passes and four outputs do not.
    if (!hasOnlyMainBuses())
        return layout == getBusesLayout();
    return layout.getMainInputChannels() <= effect->read(&AEffect::numInputs) &&
           layout.getMainOutputChannels() <= effect->read(&AEffect::numOutputs);
}

bool MVNVSTPluginInstance::isConnected(Direction direction, int channel) const {
    return channel < (direction == Direction::kInput ? getTotalNumInputChannels() : getTotalNumOutputChannels());
}

String MVNVSTPluginInstance::getChannelName(Direction direction, int channel) const {
    // A channel outside the current layout gets an empty name without the effect being asked. So
    // does one that the effect does not describe.
    const auto pin = isConnected(direction, channel) ? askPin(*effect, direction, channel) : std::nullopt;
    return pin ? pin->label : String();
}

bool MVNVSTPluginInstance::isInStereoPair(Direction direction, int channel) const {
    if (!isConnected(direction, channel))
        return false;
    const auto pin = askPin(*effect, direction, channel);
    // An effect that does not describe the pin is taken to be stereo.
    return !pin || pin->isStereo;
}

const String MVNVSTPluginInstance::getInputChannelName(int index) const {
    return getChannelName(Direction::kInput, index);
}

const String MVNVSTPluginInstance::getOutputChannelName(int index) const {
    return getChannelName(Direction::kOutput, index);
}

bool MVNVSTPluginInstance::isInputChannelStereoPair(int index) const {
    return isInStereoPair(Direction::kInput, index);
}

bool MVNVSTPluginInstance::isOutputChannelStereoPair(int index) const {
    return isInStereoPair(Direction::kOutput, index);
}

void MVNVSTPluginInstance::getStateInformation(MemoryBlock& image) {
    image = saveToFXBFile(*effect, Bridge::StateKind::kBank);
}

void MVNVSTPluginInstance::getCurrentProgramStateInformation(MemoryBlock& image) {
    image = saveToFXBFile(*effect, Bridge::StateKind::kProgram);
}

void MVNVSTPluginInstance::setStateInformation(const void* image, int size) {
    // While this is open, an idle request from the effect runs no timers or repaints in the middle
    // of loading.
    const Bridge::EffectCallScope scope;
    // The size is checked before the cast, which would turn a negative number into a huge one.
    if (image != nullptr && size > 0)
        loadFromFXBFile(*effect, {static_cast<const char*>(image), static_cast<std::size_t>(size)});
}

AudioProcessorEditor* MVNVSTPluginInstance::createEditor() {
    if (!hasEditor())
        return nullptr;
    auto* const window = new VSTPluginWindow(*this, effect);
    // Stored after the window's constructor has returned, so a resize that the effect asks for
    // during it does not reach this window. A new target object is made each time, leaving the old
    // one to resizes already posted.
    editorTarget.store(std::make_shared<const EditorTarget>(window));
    return window;
}

} // namespace juce
