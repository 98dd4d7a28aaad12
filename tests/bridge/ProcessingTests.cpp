/*
 * Sends blocks of ones through the bridge and judges them by the last sample: 2 comes from the
 * fake effect, 1 is the untouched input and 0 is silence. The fixture is also the play head, so a
 * test sets the position and then reads back the time info that the effect would get. MIDI goes in
 * and comes out through the fixture's one buffer, which keeps its events from block to block
 * unless something removes them.
 */
#include "tests/support/bridge/FakeEffect.h"

#include <limits>

namespace {

using namespace Testing;
using namespace testing;

struct Processing : Bridged, juce::AudioPlayHead {
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Starts a new bridge each time, so a test can change flags or abilities and call it again.
    // The calls are cleared last, which leaves only those of the blocks to be counted.
    void play() {
        start();
        bridge->setPlayHead(this);
        bridge->prepareToPlay(48000, 512);
        effect.calls.clear();
    }

    /// The last sample that a block of ones comes out with.
    template <typename Sample = float>
    Sample process(int channels = 2, int frames = 512, bool isBypassed = false) {
        juce::AudioBuffer<Sample> block(channels, frames);
        for (int channel = 0; channel < channels; ++channel)
            std::fill_n(block.getWritePointer(channel), frames, Sample{1});
        if (isBypassed)
            bridge->processBlockBypassed(block, midi);
        else
            bridge->processBlock(block, midi);
        // The last frame of the last channel shows a block that was handled only in part, for
        // example the first 512 of 2000 frames.
        return block.getSample(channels - 1, frames - 1);
    }

    // Runs a block first, because that is when the bridge takes over the position. The result
    // refers to memory that the next block may rewrite, so keep a copy to compare later.
    const VstTimeInfo& timeOfNextBlock() {
        process();
        return *reinterpret_cast<const VstTimeInfo*>(effect.askHost(audioMasterGetTime));
    }

    PositionInfo position;
    juce::MidiBuffer midi;
};

TEST_F(Processing, SoundsOnlyWhilePrepared) {
    start();
    EXPECT_EQ(process(), 0.0f);
    bridge->reset();
    bridge->prepareToPlay(48000, 8);
    // Preparing raises a block size of 8 to 16, a lower floor than the 32 used at opening.
    EXPECT_EQ(effect.received(effSetBlockSize).back(), 16);
    // Preparing writes parameters twice, and must still leave the first one at 0.1.
    EXPECT_EQ(effect.parameterWrites, 2);
    EXPECT_EQ(effect.program().values[0], 0.1f);
    EXPECT_EQ(process(), 2.0f);
    bridge->reset();
    bridge->releaseResources();
    EXPECT_EQ(process(), 0.0f);
    // Preparing switches on, the reset after it switches off and on again, and releasing switches
    // off. The reset before preparing sends nothing.
    EXPECT_THAT(effect.received(effMainsChanged), ElementsAre(1, 0, 1, 0));
}

/// A rate that no host could mean reaches neither the effect nor its questions; the effect keeps the last usable one.
TEST_F(Processing, PassesOnOnlyARateThatAHostCouldMean) {
    start();
    // A usable rate comes first, so that an answer of 96000 below would betray a stale value. The
    // host is to answer 44100 instead.
    bridge->prepareToPlay(96000, 512);
    for (const double wild : {1e300, 1e20, 2.7e8, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(wild);
        effect.calls.clear();
        bridge->prepareToPlay(wild, 512);
        EXPECT_THAT(effect.received(effSetSampleRate, &Call::opt), IsEmpty());
        EXPECT_EQ(effect.askHost(audioMasterGetSampleRate), 44100);
    }
    bridge->prepareToPlay(1536000, 512);
    EXPECT_THAT(effect.received(effSetSampleRate, &Call::opt), Contains(1536000.0f));
    EXPECT_EQ(effect.askHost(audioMasterGetSampleRate), 1536000);
}

TEST_F(Processing, TakesAnyBufferAndEveryKindOfEffect) {
    // Covers effects that add to the output, that replace it, and that also take doubles. The plus
    // turns the enumerator into an int, as all elements of the list need one type.
    for (const std::int32_t flags : {0, +effFlagsCanReplacing, effFlagsCanReplacing | effFlagsCanDoubleReplacing}) {
        effect.record.flags = flags;
        play();
        for (const int channels : {1, 2})
            for (const int frames : {1, 2000, 512})
                EXPECT_EQ(process(channels, frames), 2.0f);
    }
    EXPECT_TRUE(bridge->supportsDoublePrecisionProcessing());
    EXPECT_EQ(process<double>(1, 2000), 2.0);
}

TEST_F(Processing, BypassesByItselfUnlessTheEffectCan) {
    play();
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    EXPECT_EQ(bridge->getBypassParameter(), nullptr);
    // Without the ability the bridge skips the effect and leaves both sound and MIDI as they came.
    EXPECT_EQ(process(2, 64, true), 1.0f);
    EXPECT_EQ(midi.getNumEvents(), 1);

    effect.abilities = {"bypass"};
    play();
    for (const bool isBypassed : {false, true, true, false, false})
        EXPECT_EQ(process(2, 64, isBypassed), 2.0f);
    // Five blocks lead to two calls, since the effect hears only of changes and the first block is
    // not bypassed anyway.
    EXPECT_THAT(effect.received(effSetBypass), ElementsAre(1, 0));
}

TEST_F(Processing, CarriesMidiThereAndBack) {
    effect.abilities = {"receiveVstMidiEvent"};
    effect.answers[effProcessEvents] = [&](const Call& call) {
        return effect.askHost(audioMasterProcessEvents, 0, 0, call.ptr);
    };
    play();
    const std::vector<std::uint8_t> dump(5000, 0x11);
    const std::array messages{juce::MidiMessage::programChange(1, 5),
                              juce::MidiMessage::createSysExMessage(dump.data(), std::ssize(dump)),
                              juce::MidiMessage::noteOn(1, 60, 1.0f)};
    // Positions outside the block are moved to its edges: -3 becomes 0, and 700 becomes 511 in a
    // block of 512.
    midi.addEvent(messages[0], -3);
    midi.addEvent(messages[1], 9);
    for (int count = 0; count < 300; ++count)
        midi.addEvent(messages[2], 700);
    process();

    ASSERT_EQ(midi.getNumEvents(), 302);
    for (std::size_t count = 0; const auto event : midi) {
        // The first two events have entries of their own, and the 300 notes after them share the
        // third.
        const std::size_t index = std::min<std::size_t>(count++, 2);
        EXPECT_EQ(event.samplePosition, (std::array{0, 9, 511}[index]));
        EXPECT_EQ(event.getMessage().getDescription(), messages[index].getDescription());
    }
    // The effect now sends nothing back, so an empty buffer proves that the incoming events do not
    // stay in it.
    effect.answers.clear();
    process();
    EXPECT_TRUE(midi.isEmpty());
}

TEST_F(Processing, FollowsThePlayHead) {
    play();
    constexpr std::int32_t kAlways = kVstAutomationReading | kVstAutomationWriting;
    position.setIsPlaying(true);
    position.setBpm(90.0);
    position.setPpqPosition(6.5);
    position.setTimeInSamples(1234);
    position.setTimeSignature(TimeSignature{7, 8});
    const VstTimeInfo first = timeOfNextBlock();
    EXPECT_THAT((std::array{first.tempo, first.ppqPos, first.samplePos}), ElementsAre(90.0, 6.5, 1234.0));
    EXPECT_EQ(first.timeSigNumerator, 7);
    EXPECT_EQ(first.flags, kAlways | kVstTransportChanged | kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid |
                               kVstTimeSigValid);

    // Drops everything the play head knew. The tempo stays at 90 but loses its valid flag, and the
    // transport counts as unchanged because it was already playing.
    position = {};
    position.setIsPlaying(true);
    position.setIsLooping(true);
    const VstTimeInfo second = timeOfNextBlock();
    EXPECT_EQ(second.tempo, 90.0);
    EXPECT_EQ(second.flags, kAlways | kVstTransportPlaying | kVstTransportCycleActive);

    position.setTimeInSeconds(2.0);
    // The offset counts 80ths of a frame at the true rate: two seconds at 25 fps give 2 * 25 * 80
    // = 4000, and at 23.976 fps 3836.16, which becomes 3836.
    const std::tuple<FrameRate, int, int> timeCodes[] = {
        {fps25, 1, 4000}, {fps23976, 10, 3836}, {fps2997drop, 4, 4795}, {fps30drop, 5, 4800}, {fps60drop, 13, 9600}};
    for (const auto& [rate, number, offset] : timeCodes) {
        position.setFrameRate(rate);
        EXPECT_EQ(timeOfNextBlock().smpteFrameRate, number);
        EXPECT_EQ(timeOfNextBlock().smpteOffset, offset);
    }
}

} // namespace
