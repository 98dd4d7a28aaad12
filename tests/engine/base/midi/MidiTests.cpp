/*
 * Covers the path of MIDI events through the engine: decoding raw bytes into calls, merging
 * several sources, queueing events by time, handing blocks to the host, and tracking which keys
 * are down. Event times are counted in `deltaFrames`, and many tests give each event a distinct
 * note or time so that the order of output can be read off. The containers have fixed limits and
 * refuse what exceeds them, which their callers learn from the return value of `addEvent`.
 */
#include "engine/base/midi/MidiEventsGenerator.h"
#include "engine/base/midi/MidiEventsProcessor.h"
#include "engine/base/midi/MidiEventsScheduler.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "tests/support/AllocationCounter.h"

#include <gmock/gmock.h>

#include <thread>

namespace Fendrel {
namespace {

using testing::ElementsAre;
using testing::Pair;
using Byte = std::uint8_t;

/// An operation's name and its arguments.
using Call = std::pair<std::string, std::vector<float>>;

struct Recorder : MidiEventsProcessor {
    // The casts are required: a braced list does not accept the implicit narrowing from integer
    // variables to float. Booleans are recorded as 0 or 1.
    void record(const char* name, auto... arguments) { calls.push_back({name, {static_cast<float>(arguments)...}}); }

    void noteOn(Byte channel, Byte note, Byte velocity) override { record("on", channel, note, velocity); }
    void noteOff(Byte channel, Byte note, Byte velocity) override { record("off", channel, note, velocity); }
    void allNotesOff(Byte channel, Byte number, Byte value) override { record("all", channel, number, value); }
    void programChange(Byte channel, Byte program) override { record("program", channel, program); }
    void modWheel(Byte channel, float value) override { record("wheel", channel, value); }
    void sustain(Byte channel, bool on) override { record("sustain", channel, on); }
    void volume(Byte channel, float value) override { record("volume", channel, value); }
    void pan(Byte channel, float value) override { record("pan", channel, value); }
    void pitchBend(Byte channel, float value) override { record("bend", channel, value); }
    void polyPressure(Byte channel, Byte note, Byte value) override { record("poly", channel, note, value); }
    void channelPressure(Byte channel, Byte value) override { record("pressure", channel, value); }

    std::vector<Call> calls;
};

TEST(MidiEventsProcessor, DecodesEveryKindOfMessage) {
    // The low four bits of the status give the channel, and the top bit of data bytes is dropped:
    // BC becomes 3C, which is 60, and 80 becomes 0. A note-on with velocity 0 is delivered as a
    // note-off. Bends are compared exactly: 20 in the high byte is 4096 of 16384 and gives 0.25,
    // yet the highest bend, 16383, must give a full 1. Sustain switches on from 64. The last three
    // messages lead to no call.
    const std::pair<std::array<Byte, 3>, std::vector<Call>> cases[] = {
        {{0x93, 60, 100}, {{"on", {3, 60, 100}}}},
        {{0x9F, 0xBC, 0x80}, {{"off", {15, 60, 0}}}},
        {{0x80, 60, 64}, {{"off", {0, 60, 64}}}},
        {{0xA1, 60, 5}, {{"poly", {1, 60, 5}}}},
        {{0xC2, 7, 9}, {{"program", {2, 7}}}},
        {{0xD4, 7, 9}, {{"pressure", {4, 7}}}},
        {{0xE0, 0x00, 0x00}, {{"bend", {0, 0}}}},
        {{0xE0, 0x00, 0x20}, {{"bend", {0, 0.25f}}}},
        {{0xE0, 0x00, 0x40}, {{"bend", {0, 0.5f}}}},
        {{0xE5, 0x7F, 0x7F}, {{"bend", {5, 1}}}},
        {{0xB0, 1, 127}, {{"wheel", {0, 1}}}},
        {{0xB0, 7, 0}, {{"volume", {0, 0}}}},
        {{0xB6, 10, 64}, {{"pan", {6, 64 / 127.0f}}}},
        {{0xB0, 64, 63}, {{"sustain", {0, 0}}}},
        {{0xB0, 64, 64}, {{"sustain", {0, 1}}}},
        {{0xB0, 120, 2}, {{"all", {0, 120, 2}}}},
        {{0xB0, 123, 0}, {{"all", {0, 123, 0}}}},
        {{0xB0, 11, 100}, {}},
        {{0xF8, 60, 100}, {}},
        {{0x10, 60, 100}, {}},
    };
    for (const auto& [message, expected] : cases) {
        Recorder recorder;
        recorder.processMidiMessage(message.data());
        EXPECT_EQ(recorder.calls, expected) << testing::PrintToString(message);
    }
}

TEST(MidiEventsProcessor, NamesOnlyTheCommonControllers) {
    int named = 0;
    // Goes through the whole byte range, beyond the 128 controllers MIDI knows, so an index past a
    // table of names would show up. Unnamed ones must give an empty string.
    for (int controller = 0; controller < 256; ++controller) {
        const std::string name(getControllerName(static_cast<Byte>(controller)));
        named += !name.empty();
        EXPECT_TRUE(name.empty() || name.starts_with(std::to_string(controller) + " - ")) << name;
    }
    EXPECT_EQ(named, 13);
}

VstMidiEvent noteAt(int deltaFrames, Byte note) {
    VstMidiEvent event;
    initVstMidiEvent(event, Midi::kNoteOn, note, 100, 0, deltaFrames);
    return event;
}

TEST(MidiEventsMerger, InterleavesByTimeAndPrefersTheLaterSource) {
    const VstMidiEvent first[] = {noteAt(0, 1), noteAt(10, 3)};
    const VstMidiEvent third[] = {noteAt(10, 2), noteAt(11, 4)};
    // Source 1 gets no events and must simply be passed over.
    MidiEventsMerger merger(3);
    merger.getSource(0).setEvents(first);
    merger.getSource(2).setEvents(third);
    for (int pass = 0; pass < 2; ++pass) {
        // Rewinds the sources, so the second pass must yield the same events without setting them
        // again.
        merger.reset();
        std::vector<int> notes;
        while (const VstMidiEvent* event = merger.next())
            notes.push_back(event->midiData[1]);
        // Notes 2 and 3 are both due at frame 10; note 2 comes first because its source has the
        // higher index.
        EXPECT_THAT(notes, ElementsAre(1, 2, 3, 4));
        EXPECT_EQ(merger.getNumEvents(), 4);
    }
}

/// Empties a scheduler into (time, note) pairs.
std::vector<std::pair<int, int>> play(MidiEventsScheduler& scheduler) {
    std::vector<std::pair<int, int>> played;
    for (; scheduler.front(); scheduler.popFront())
        played.emplace_back(scheduler.front()->deltaFrames, scheduler.front()->midiData[1]);
    return played;
}

TEST(MidiEventsScheduler, SortsStablyAndAgesWhereverTheRingStands) {
    MidiEventsScheduler scheduler;
    for (std::size_t start = 0; start < MidiEventsScheduler::kDefaultCapacity; ++start) {
        Byte note = 0;
        // Notes 1 to 5 are given in this order of times. Advancing by 10 turns 15, 13, 15, 4 and
        // 20 into 5, 3, 5, 0 and 10: the overdue event is held at 0 instead of going negative.
        // Notes 1 and 3 tie at 5 and keep the order in which they were added.
        for (const int time : {15, 13, 15, 4, 20})
            scheduler.addEvent(Midi::kNoteOn, ++note, 100, 0, time);
        scheduler.advance(10);
        ASSERT_THAT(play(scheduler), ElementsAre(Pair(0, 4), Pair(3, 2), Pair(5, 1), Pair(5, 3), Pair(10, 5)));
        // The scheduler is empty by now, and this extra pop must leave it fit for the next round.
        // The same object serves all rounds, so the order has to hold wherever earlier rounds left
        // the queue.
        scheduler.popFront();
    }
}

TEST(MidiEventsScheduler, RefusesThe65thEvent) {
    MidiEventsScheduler scheduler;
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(scheduler.addEvent(Midi::kNoteOn, 1, 100, 0, 5));
    // Due at 0, this event would sort before the others, but a full scheduler turns it away
    // instead of dropping one it has accepted.
    EXPECT_FALSE(scheduler.addEvent(Midi::kNoteOn, 2, 100, 0, 0));
    EXPECT_THAT(play(scheduler), testing::AllOf(testing::SizeIs(64), testing::Each(Pair(5, 1))));
}

TEST(MidiEventsGenerator, HandsOverUpTo256EventsPerBlockWithoutAllocating) {
    MidiEventsGenerator generator;
    int accepted = 0;
    std::span<VstMidiEvent> block;
    const auto fillAndTake = [&] {
        for (int i = 0; i < 300; ++i)
            accepted += generator.addEvent(Midi::kNoteOn, 60, 100, 0, i);
        block = generator.takeEvents();
        // Added after the block was taken, so it belongs to the next one. The checks below still
        // find the taken block unchanged, with 256 events and a note-on in front.
        generator.addEvent(Midi::kNoteOff, 60, 0, 0, 0);
    };
    EXPECT_EQ(Testing::countAllocations(fillAndTake), 0u);
    EXPECT_EQ(accepted, 256);
    // Stops the test on a wrong size, as the next lines index into the block.
    ASSERT_EQ(block.size(), 256u);
    EXPECT_THAT(block[0].midiData, ElementsAre(Midi::kNoteOn, 60, 100, 0));
    EXPECT_EQ(block[0].flags, kVstMidiEventIsRealtime);
    // The events with times 0 to 255 were kept and the later 44 refused, so a full block loses its
    // newest events and not its oldest.
    EXPECT_EQ(asMidiEvent(eventsOf(generator.getHostList()).back())->deltaFrames, 255);

    EXPECT_TRUE(generator.hasEvents());
    EXPECT_EQ(generator.takeEvents().size(), 1u);
    EXPECT_FALSE(generator.hasEvents());
    EXPECT_TRUE(generator.takeEvents().empty());
    // Taking an empty block clears the host's list as well, or the host would be given the last
    // events again.
    EXPECT_TRUE(eventsOf(generator.getHostList()).empty());
}

TEST(MidiEventsGeneratorThreads, KeepsTheOrderAcrossBlocks) {
    constexpr int kEvents = 5000;
    MidiEventsGenerator generator;
    // Declared after the generator, so it is joined before the generator is destroyed.
    const std::jthread editor([&] {
        for (int sent = 0; sent < kEvents; std::this_thread::yield())
            sent += generator.addEvent(Midi::kNoteOn, 60, 100, 0, sent);
    });
    for (int received = 0; received < kEvents; std::this_thread::yield()) {
        for (const VstMidiEvent& event : generator.takeEvents())
            EXPECT_EQ(event.deltaFrames, received++);
    }
}

TEST(MidiKeyboardState, ReportsKeysAndPressureButNotWheelsAsChanges) {
    MidiKeyboardState keyboard;
    // A new keyboard counts as changed, so a display draws it once. Asking also clears the mark,
    // which is why the second check can expect false.
    EXPECT_TRUE(keyboard.takeChanged());
    // Key 128 is one past the last MIDI note and is ignored.
    keyboard.setKey(128, 100);
    keyboard.setModWheel(1.0f);
    keyboard.setPitchBend(0.0f);
    EXPECT_FALSE(keyboard.takeChanged());
    EXPECT_FALSE(keyboard.isHeld(-1));

    keyboard.setKey(60, 100);
    keyboard.setKey(64, 90);
    // Velocity 0 releases the key. The last note remains 64, since a release does not make its key
    // the last one played.
    keyboard.setKey(60, 0);
    EXPECT_TRUE(keyboard.takeChanged());
    EXPECT_FALSE(keyboard.isHeld(60));
    EXPECT_EQ(keyboard.getVelocity(64), 90);
    EXPECT_EQ(keyboard.getLastNote(), 64);

    keyboard.releaseAllKeys();
    EXPECT_TRUE(keyboard.takeChanged());
    EXPECT_FALSE(keyboard.isHeld(64));

    keyboard.setChannelPressure(127);
    EXPECT_TRUE(keyboard.takeChanged());
    EXPECT_EQ(keyboard.getChannelPressure(), 1.0f);
}

} // namespace
} // namespace Fendrel
