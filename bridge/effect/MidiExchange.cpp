/*
 * Turns a block's JUCE messages into one VST event list, and gathers the effect's own events back
 * into a JUCE buffer. The first direction sizes its storage before it fills it, because the list
 * and the dump events point into that storage. The second keeps two buffers, one that the block's
 * thread fills without a lock and one that other threads fill under it, and joins them when the
 * block ends.
 */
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

// Resizing may move the slots, so the pointer list is rebuilt with them; 256 events give (256 / 32
// + 1) * 32 = 288 slots. An empty store gets 32 even for no events, so the list has its head
// before `translate` writes the count there.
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
        // A block of 0 frames still gives the range 0 to 0, which `std::clamp` needs.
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

MidiFromEffect::MidiFromEffect() {
    fromBlock.ensureSize(kPreparedBytes);
    collected.ensureSize(kPreparedBytes);
}

void MidiFromEffect::reset() {
    const juce::ScopedLock guard(lock);
    collected.clear();
    collected.ensureSize(kPreparedBytes);
}

void MidiFromEffect::add(const VstEvents* events) {
    // Relaxed order is enough: a thread can find its own id here only if it stored it itself.
    if (juce::Thread::getCurrentThreadId() == blockThread.load(std::memory_order_relaxed))
        return collect(fromBlock, events);
    const juce::ScopedLock guard(lock);
    collect(collected, events);
}

void MidiFromEffect::collect(juce::MidiBuffer& into, const VstEvents* events) {
    for (const VstEvent* event : eventsOf(events)) {
        const auto* const dump = reinterpret_cast<const VstMidiSysexEvent*>(event);
        if (const VstMidiEvent* message = asMidiEvent(event))
            into.addEvent(message->midiData, kShortMessageSize, message->deltaFrames);
        else if (dump != nullptr && dump->type == kVstSysExType && dump->sysexDump != nullptr && dump->dumpBytes > 0)
            into.addEvent(dump->sysexDump, dump->dumpBytes, dump->deltaFrames);
    }
}

void MidiFromEffect::moveTo(juce::MidiBuffer& midi) {
    // Ends the route without a lock first, so that what this thread sends after the block goes to
    // the locked buffer.
    blockThread.store(nullptr, std::memory_order_relaxed);
    midi.swapWith(fromBlock);
    fromBlock.clear();
    const juce::ScopedTryLock guard(lock);
    if (guard.isLocked() && !collected.isEmpty()) {
        midi.addEvents(collected, 0, -1, 0);
        collected.clear();
    }
}

} // namespace Bridge
