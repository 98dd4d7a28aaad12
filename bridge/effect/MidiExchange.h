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

/// Collects what the effect sends, on any thread, until the end of the next block. What it sends from within a block,
/// on the thread that runs it, takes no lock.
class MidiFromEffect {
public:
    MidiFromEffect();

    /// Forgets what other threads have sent, and makes room.
    void reset();
    /// `events` may be null.
    void add(const VstEvents* events);
    /// For the audio thread, before it hands the block to the effect.
    void beginBlock() { blockThread.store(juce::Thread::getCurrentThreadId(), std::memory_order_relaxed); }
    /// Puts what was collected in place of the block's own messages. The audio thread only tries the lock: what
    /// another thread is adding at that moment comes with the next block.
    void moveTo(juce::MidiBuffer& midi);

private:
    static void collect(juce::MidiBuffer& into, const VstEvents* events);

    std::atomic<juce::Thread::ThreadID> blockThread = nullptr;
    /// The block's thread only.
    juce::MidiBuffer fromBlock;
    juce::CriticalSection lock;
    juce::MidiBuffer collected;
};

} // namespace Bridge
