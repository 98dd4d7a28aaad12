/*
 * Hosts one VST 2.4 plug-in: creates it, drives it through its dispatcher and answers its calls
 * back. Both constructors end in create, which by default also opens and resumes the plug-in if
 * the settings ask for a start. For each block, process delivers the queued MIDI, runs the
 * plug-in, empties the queue and moves the transport on. Calls from the plug-in enter at the
 * static hostCallback, which finds the Plugin object they belong to and lets answer reply, after
 * the intercept from the settings has had its chance.
 */
#include "tools/host/Plugin.h"

#include <cmath>
#include <stdexcept>

namespace Host {
namespace {

constexpr int kBeatsPerBar = 4;
constexpr std::string_view kAbilities[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                           "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow",
                                           "supplyIdle"};

/// A plug-in calls back before its record is known to us, and can only be told apart by who is creating it.
thread_local Plugin* pluginBeingCreated = nullptr;

VstEntry* findEntry(const Fendrel::DynamicLibrary& library) {
    // The order decides when a library exports several of these names: the one of VST 2.4 comes
    // first.
    for (const char* name : {"VSTPluginMain", "main", "MAIN"})
        if (VstEntry* const entry = library.find<VstEntry>(name))
            return entry;
    return nullptr;
}

// The pointers lead into the channels' own storage and hold only while no channel is resized.
std::vector<float*> pointersTo(Audio& audio, std::size_t frame) {
    std::vector<float*> pointers;
    for (std::vector<float>& channel : audio)
        pointers.push_back(channel.data() + frame);
    return pointers;
}

} // namespace

Plugin::Plugin(const std::string& libraryPath, Settings settings)
    : config(std::move(settings)), library(std::make_unique<Fendrel::DynamicLibrary>(libraryPath)) {
    VstEntry* const entry = findEntry(*library);
    if (entry == nullptr)
        throw std::runtime_error(libraryPath + " is not a VST 2.4 library");
    create(entry);
}

Plugin::Plugin(const Entry& entry, Settings settings) : config(std::move(settings)) {
    create(entry);
}

// Takes things down in the reverse order of setting them up. effClose comes last, because the
// plug-in frees itself there and `instance` must not be used afterwards. The library is a member,
// so its code is still loaded while this body runs.
Plugin::~Plugin() {
    closeEditor();
    if (isResumed)
        suspend();
    dispatch(effClose);
}

void Plugin::create(const Entry& entry) {
    // Room for the largest number of events is made here, so that queueing them later need not
    // allocate.
    midiInput.reserve(kMaxEvents);
    midiOutput.reserve(kMaxEvents);
    time.sampleRate = config.sampleRate;
    time.tempo = config.tempo;
    time.timeSigNumerator = kBeatsPerBar;
    time.timeSigDenominator = 4;
    // The flags tell the plug-in which fields of the time record it may read.
    time.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
    if (config.playing)
        time.flags |= kVstTransportPlaying | kVstTransportChanged;

    pluginBeingCreated = this;
    instance = entry(hostCallback);
    // Cleared before the check below can throw, so that no later callback on this thread reaches
    // an object that was never finished.
    pluginBeingCreated = nullptr;
    if (instance == nullptr || instance->magic != kEffectMagic)
        throw std::runtime_error("the library made no plug-in");
    // This field is reserved for the host, and hostCallback reads it to get back to this object,
    // which therefore must stay at its address.
    instance->resvd1 = reinterpret_cast<std::intptr_t>(this);

    // Without `start`, the caller has to call open and resume.
    if (config.start) {
        open();
        resume();
    }
}

std::intptr_t Plugin::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                               float opt) const {
    return instance->dispatcher(instance, opcode, index, value, ptr, opt);
}

std::string Plugin::text(EffectOpcode opcode, int index) const {
    std::array<char, 1024> buffer{}; // Plug-ins write far past the sizes that the interface names.
    dispatch(opcode, index, 0, buffer.data());
    // Ends the string even if the plug-in filled the whole buffer. If it wrote nothing, the zeros
    // give an empty string.
    buffer.back() = '\0';
    return buffer.data();
}

// The sample rate and block size are set before resume, since plug-ins expect them to change only
// while suspended.
void Plugin::open() {
    dispatch(effOpen);
    setSampleRate(config.sampleRate);
    setBlockSize(config.blockSize);
}

void Plugin::resume() {
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    isResumed = true;
}

void Plugin::suspend() {
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    isResumed = false;
}

void Plugin::setSampleRate(float rate) {
    config.sampleRate = rate;
    time.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Plugin::setBlockSize(int frames) {
    config.blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

std::string Plugin::chunk() const {
    char* bytes = nullptr;
    const std::intptr_t size = dispatch(effGetChunk, 0, 0, &bytes);
    // The bytes belong to the plug-in, which may reuse them at a later call, so they are copied at
    // once.
    return bytes != nullptr && size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

// Takes the bytes by value because the dispatcher wants a pointer to data that is not const.
std::intptr_t Plugin::setChunk(std::string bytes) const {
    return dispatch(effSetChunk, 0, std::ssize(bytes), bytes.data());
}

bool Plugin::sendMidi(MidiMessage message, int frame) {
    if (midiInput.size() == kMaxEvents)
        return false;
    // The queue stays sorted by frame, and upper_bound puts an event behind those of the same
    // frame. A note-off and a note-on sent in this order for frame 64 also arrive in this order.
    const auto later = std::ranges::upper_bound(midiInput, frame, {}, &VstMidiEvent::deltaFrames);
    midiInput.insert(later, {.deltaFrames = frame, .midiData = {message[0], message[1], message[2], 0}});
    return true;
}

void Plugin::deliverMidi() {
    eventList.clear();
    for (VstMidiEvent& event : midiInput)
        eventList.add(event);
    if (eventList.size() > 0)
        dispatch(effProcessEvents, 0, 0, eventList.get());
}

void Plugin::process(float** inputs, float** outputs, int frames) {
    deliverMidi();
    instance->processReplacing(instance, inputs, outputs, frames);
    // Cleared only after the block, as a plug-in may hold on to the events it was given until it
    // has processed them.
    midiInput.clear();
    advanceTransport(frames);
}

Audio Plugin::process(const Audio& input) {
    const std::size_t length = frameCount(input);
    Audio inputs;
    // Input channels repeat until the plug-in has enough: mono goes to both inputs of a stereo
    // plug-in, and surplus channels are dropped. With no input the length is 0, so the empty
    // vectors are never read.
    for (std::size_t channel = 0; std::ssize(inputs) < instance->numInputs; ++channel)
        inputs.push_back(input.empty() ? std::vector<float>() : input[channel % input.size()]);
    Audio outputs(static_cast<std::size_t>(std::max(instance->numOutputs, 0)), std::vector<float>(length));

    const auto blockSize = static_cast<std::size_t>(config.blockSize);
    // The last block may be shorter: 1000 frames at a block size of 512 run as 512 and 488. The
    // temporary pointer lists live until the call returns.
    for (std::size_t frame = 0; frame < length; frame += blockSize)
        process(pointersTo(inputs, frame).data(), pointersTo(outputs, frame).data(),
                static_cast<int>(std::min(blockSize, length - frame)));
    return outputs;
}

void Plugin::advanceTransport(int frames) {
    // The change is reported for the first block only.
    time.flags &= ~kVstTransportChanged;
    if ((time.flags & kVstTransportPlaying) == 0)
        return;
    time.samplePos += frames;
    // Counts quarter notes: 512 frames at 120 BPM and 48000 Hz advance it by about 0.0213. The bar
    // start is the last multiple of 4, so position 9.5 lies in the bar that starts at 8.
    time.ppqPos += frames * time.tempo / (60.0 * time.sampleRate);
    time.barStartPos = std::floor(time.ppqPos / kBeatsPerBar) * kBeatsPerBar;
}

std::vector<VstMidiEvent> Plugin::takeMidiOutput() {
    std::vector<VstMidiEvent> events = midiOutput; // A copy, so that the room for the next ones stays.
    midiOutput.clear();
    return events;
}

std::optional<ERect> Plugin::editorRect() const {
    ERect* rect = nullptr;
    if ((instance->flags & effFlagsHasEditor) != 0)
        dispatch(effEditGetRect, 0, 0, &rect);
    // Copies the rectangle, which stays the plug-in's own. Without an editor, or without an
    // answer, there is none.
    return rect != nullptr ? std::optional(*rect) : std::nullopt;
}

bool Plugin::openEditor(void* window) {
    // Some plug-ins answer 0 from an editor that they did open, so it is closed whatever the answer.
    isEditorOpen = true;
    return dispatch(effEditOpen, 0, 0, window) != 0;
}

void Plugin::closeEditor() {
    if (isEditorOpen)
        dispatch(effEditClose);
    isEditorOpen = false;
}

void Plugin::idle() {
    // The flag is cleared before the call, so a request that comes in during effIdle is not lost.
    // An answer other than 0 asks for another round.
    if (wantsIdle.exchange(false) && dispatch(effIdle) != 0)
        wantsIdle = true;
    if (isEditorOpen)
        dispatch(effEditIdle);
}

std::intptr_t Plugin::hostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                   void* ptr, float opt) {
    // The object under construction goes first, because resvd1 is not filled in until the entry
    // function has returned.
    Plugin* plugin = pluginBeingCreated;
    if (plugin == nullptr && effect != nullptr)
        plugin = reinterpret_cast<Plugin*>(effect->resvd1);
    // Nobody can be found to answer, but the version is the same for every plug-in.
    if (plugin == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return plugin->answer({.opcode = opcode, .index = index, .value = value, .ptr = ptr, .opt = opt});
}

std::intptr_t Plugin::answer(const Request& request) {
    if (config.intercept)
        if (const std::optional<std::intptr_t> result = config.intercept(request))
            return *result;

    char* const buffer = static_cast<char*>(request.ptr);
    switch (request.opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        // The plug-in gets a pointer to the live record, which advanceTransport updates after each
        // block.
        return reinterpret_cast<std::intptr_t>(&time);
    case audioMasterGetSampleRate:
        return static_cast<std::intptr_t>(config.sampleRate);
    case audioMasterGetBlockSize:
        return config.blockSize;
    case audioMasterProcessEvents:
        // Events beyond the limit are dropped, which keeps the list within the room reserved for
        // it.
        for (const VstEvent* event : eventsOf(static_cast<const VstEvents*>(request.ptr)))
            if (const VstMidiEvent* midi = asMidiEvent(event); midi != nullptr && midiOutput.size() < kMaxEvents)
                midiOutput.push_back(*midi);
        return 1;
    case audioMasterNeedIdle:
        wantsIdle = true;
        return 1;
    case audioMasterGetVendorString:
        copyVstText(buffer, "veltrane", kVstVendorStringSize);
        return 1;
    case audioMasterGetProductString:
        copyVstText(buffer, "tarvo-host", kVstProductStringSize);
        return 1;
    case audioMasterCanDo:
        // Compares the text, not the pointer, and answers 0 to a null one.
        return buffer != nullptr && std::ranges::count(kAbilities, buffer) > 0;
    case audioMasterWantMidi:
    // The reply is 1 although nothing is resized here: that is the work of an intercept such as
    // EditorSession's.
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    default:
        return 0;
    }
}

} // namespace Host
