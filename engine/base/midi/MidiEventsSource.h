// Where the processing of a block reads its MIDI events from. Audio thread; reading allocates nothing.
#pragma once

#include "platform/vst2/Events.h"

#include <span>
#include <vector>

namespace Fendrel {

class IMidiEventsSource {
public:
    virtual ~IMidiEventsSource() = default;

    /// Goes back to the first event.
    virtual void reset() = 0;
    /// Null after the last event.
    virtual const VstMidiEvent* next() = 0;
    virtual int getNumEvents() const = 0;
};

/// A view of events that somebody else keeps for the length of the block.
class MidiEventsSource final : public IMidiEventsSource {
public:
    MidiEventsSource() = default;
    explicit MidiEventsSource(std::span<const VstMidiEvent> events) : events(events) {}

    void setEvents(std::span<const VstMidiEvent> newEvents) {
        events = newEvents;
        reset();
    }

    /// What `next` would give.
    const VstMidiEvent* peek() const { return readIndex < events.size() ? &events[readIndex] : nullptr; }

    void reset() override { readIndex = 0; }
    const VstMidiEvent* next() override { return readIndex < events.size() ? &events[readIndex++] : nullptr; }
    int getNumEvents() const override { return static_cast<int>(events.size()); }

private:
    std::span<const VstMidiEvent> events;
    std::size_t readIndex = 0;
};

/// Interleaves several sources by time. Of simultaneous events, that of the later source comes first.
class MidiEventsMerger final : public IMidiEventsSource {
public:
    explicit MidiEventsMerger(std::size_t numSources) : sources(numSources) {}

    MidiEventsSource& getSource(std::size_t index) { return sources[index]; }

    void reset() override;
    const VstMidiEvent* next() override;
    int getNumEvents() const override;

private:
    std::vector<MidiEventsSource> sources;
};

} // namespace Fendrel
