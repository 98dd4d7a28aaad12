// Carries MIDI between JUCE's buffers and the event lists of VST 2.4.
#pragma once

#include "platform/vst2/Events.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Bridge {

/// For the audio thread. It allocates only for a block that holds more than it was ever given room for.
class MidiToEffect {
public:
    void prepare();
    void release() { *this = {}; }

    /// Valid until the next call.
    VstEvents* translate(const juce::MidiBuffer& midi, int frames);

private:
    union Slot {
        Slot() : message() {}

        VstMidiEvent message;
        VstMidiSysexEvent dump;
    };

    void makeRoom(std::size_t eventCount, std::size_t dumpSize);

    std::vector<Slot> slots;
    /// The head of a `VstEvents`, then a pointer to each slot.
    std::vector<void*> list;
    std::vector<char> dumps;
};

/// Collects what the effect sends, on any thread, until the end of the next block.
class MidiFromEffect {
public:
    /// Forgets what was collected, and makes room.
    void reset();
    /// `events` may be null.
    void add(const VstEvents* events);
    /// Puts what was collected in place of the block's own messages.
    void moveTo(juce::MidiBuffer& midi);

private:
    juce::CriticalSection lock;
    juce::MidiBuffer collected;
};

} // namespace Bridge
