#include "bridge/effect/MidiExchange.h"

namespace Bridge {
namespace {

constexpr std::size_t kPreparedEvents = 256;
constexpr std::size_t kPreparedBytes = 4096;
constexpr int kShortMessageSize = sizeof VstMidiEvent::midiData;

} // namespace

void MidiToEffect::prepare() {
    makeRoom(kPreparedEvents, kPreparedBytes);
}

void MidiToEffect::makeRoom(std::size_t eventCount, std::size_t dumpSize) {
    if (dumps.size() < dumpSize)
        dumps.resize(dumpSize);
    if (!slots.empty() && slots.size() >= eventCount)
        return;

    constexpr std::size_t kGrowthStep = 32;
    slots.resize((eventCount / kGrowthStep + 1) * kGrowthStep);
    list.assign(offsetof(VstEvents, events) / sizeof(void*), nullptr);
    for (Slot& slot : slots)
        list.push_back(&slot);
}

VstEvents* MidiToEffect::translate(const juce::MidiBuffer& midi, int frames) {
    std::int32_t eventCount = 0;
    std::size_t dumpSize = 0;
    for (const juce::MidiMessageMetadata event : midi) {
        ++eventCount;
        if (event.numBytes > kShortMessageSize)
            dumpSize += static_cast<std::size_t>(event.numBytes);
    }
    makeRoom(static_cast<std::size_t>(eventCount), dumpSize);

    Slot* slot = slots.data();
    char* dump = dumps.data();
    for (const juce::MidiMessageMetadata event : midi) {
        const int frame = std::clamp(event.samplePosition, 0, std::max(frames - 1, 0));
        if (event.numBytes > kShortMessageSize) {
            slot->dump = VstMidiSysexEvent{.deltaFrames = frame, .dumpBytes = event.numBytes, .sysexDump = dump};
            dump = std::copy_n(event.data, event.numBytes, dump);
        } else {
            slot->message = VstMidiEvent{.deltaFrames = frame};
            std::copy_n(event.data, event.numBytes, slot->message.midiData);
        }
        ++slot;
    }

    static_assert(offsetof(VstEvents, numEvents) == 0);
    std::memcpy(list.data(), &eventCount, sizeof eventCount);
    return reinterpret_cast<VstEvents*>(list.data());
}

void MidiFromEffect::reset() {
    const juce::ScopedLock guard(lock);
    collected.clear();
    collected.ensureSize(kPreparedBytes);
}

void MidiFromEffect::add(const VstEvents* events) {
    const juce::ScopedLock guard(lock);
    for (const VstEvent* event : eventsOf(events)) {
        const auto* const dump = reinterpret_cast<const VstMidiSysexEvent*>(event);
        if (const VstMidiEvent* message = asMidiEvent(event))
            collected.addEvent(message->midiData, kShortMessageSize, message->deltaFrames);
        else if (dump != nullptr && dump->type == kVstSysExType && dump->sysexDump != nullptr && dump->dumpBytes > 0)
            collected.addEvent(dump->sysexDump, dump->dumpBytes, dump->deltaFrames);
    }
}

void MidiFromEffect::moveTo(juce::MidiBuffer& midi) {
    const juce::ScopedLock guard(lock);
    midi.swapWith(collected);
    collected.clear();
}

} // namespace Bridge
