// The event records of the VST 2.4 binary interface. `VstMidiEvent` is also the engine's own MIDI event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum VstEventType : std::int32_t { kVstMidiType = 1, kVstSysExType = 6 };

constexpr std::int32_t kVstMidiEventIsRealtime = 1;

/// What every event begins with; `type` says which record it really is.
struct VstEvent {
    std::int32_t type = 0;
    std::int32_t byteSize = 0;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    char data[16] = {};
};

struct VstMidiEvent {
    std::int32_t type = kVstMidiType;
    std::int32_t byteSize = 32;
    /// Frames from the start of the block.
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    std::int32_t noteLength = 0;
    std::int32_t noteOffset = 0;
    std::uint8_t midiData[4] = {};
    std::int8_t detune = 0;
    std::uint8_t noteOffVelocity = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t reserved2 = 0;
};

struct VstMidiSysexEvent {
    std::int32_t type = kVstSysExType;
    std::int32_t byteSize = 48;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    std::int32_t dumpBytes = 0;
    std::intptr_t reserved1 = 0;
    char* sysexDump = nullptr;
    std::intptr_t reserved2 = 0;
};

/// The head of an event list. The pointers run on past the declared two: read them through `eventsOf`.
struct VstEvents {
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    VstEvent* events[2] = {};
};

/// The entries of a list that may be null. An entry may be null too.
inline std::span<VstEvent* const> eventsOf(const VstEvents* list) {
    if (list == nullptr || list->numEvents <= 0)
        return {};
    const auto* const first = reinterpret_cast<const std::byte*>(list) + offsetof(VstEvents, events);
    return {reinterpret_cast<VstEvent* const*>(first), static_cast<std::size_t>(list->numEvents)};
}

/// The event as a MIDI event, or null when it is none.
inline const VstMidiEvent* asMidiEvent(const VstEvent* event) {
    const auto* const midi = reinterpret_cast<const VstMidiEvent*>(event);
    return midi != nullptr && midi->type == kVstMidiType ? midi : nullptr;
}

/// An event list with room for `Capacity` entries, to hand across the interface. It does not own the events.
template <std::size_t Capacity>
class VstEventList {
public:
    /// False when the list is full.
    template <typename Event>
    bool add(Event& event) {
        if (size() == Capacity)
            return false;
        entries[numEvents++] = reinterpret_cast<VstEvent*>(&event);
        return true;
    }

    void clear() { numEvents = 0; }
    std::size_t size() const { return static_cast<std::size_t>(numEvents); }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(this); }

private:
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    VstEvent* entries[Capacity < 2 ? 2 : Capacity] = {};
};

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32 && offsetof(VstMidiEvent, midiData) == 24);
static_assert(sizeof(VstMidiSysexEvent) == 48 && offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(sizeof(VstEvents) == 32 && offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEventList<2>) == sizeof(VstEvents));
