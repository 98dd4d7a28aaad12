/*
 * Plays notes on a voice manager and reads the result from the rendered sum, the voice counts and
 * what the test voice recorded. A voice outputs its note number, so notes that are powers of two
 * show in the sum which voices sounded. A voice that has ended says so in its next process(), and
 * the manager then takes it back into the pool. Voices are reused, so start() must reset whatever
 * an earlier note left behind.
 */
#include "engine/base/voices/VoiceManager.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace Fendrel {
namespace {

/// A mono voice whose output is its note number. A note-off ends it.
class NoteVoice : public IVoiceWithFadeout {
public:
    explicit NoteVoice(int& noteOffCount) : noteOffs(noteOffCount) {}

    int getNumChannels() const override { return 1; }
    bool process(float**, float** outputs, int offset, int count) override {
        if (ended)
            return false;
        // Adds to the output instead of setting it, as several voices share one buffer.
        for (int i = 0; i < count; ++i)
            outputs[0][offset + i] += getNote();
        return true;
    }
    void start() override {
        IVoiceWithFadeout::start();
        ended = false;
    }
    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        IVoiceWithFadeout::noteOff(channel, note, velocity);
        ended = true;
        noteOffVelocity = velocity;
        ++noteOffs;
    }
    void pitchBend(std::uint8_t, float value) override { bend = value; }
    void subVoiceStarted(IVoice*) override { subVoiceNews += "started "; }
    void subVoiceStopped(IVoice*) override { subVoiceNews += "stopped "; }
    void subVoiceDeleted(IVoice*) override { subVoiceNews += "deleted "; }

    int noteOffVelocity = -1;
    float bend = 0.5f;
    std::string subVoiceNews;

private:
    bool ended = false;
    int& noteOffs;
};

class Manager : public VoiceManager<NoteVoice> {
public:
    using VoiceManager::VoiceManager;

    // A negative velocity starts the note and releases it at once, with the magnitude as release
    // velocity.
    NoteVoice* play(std::uint8_t note, std::uint8_t channel = 0, std::int8_t velocity = 100) {
        return static_cast<NoteVoice*>(noteOn(note, velocity, channel, nullptr));
    }

    /// Renders the middle frame of three, and gives the sum of the notes that sounded.
    float render() {
        // The -1 in each frame checks the bounds: process() must clear the middle one before
        // voices add to it and leave its neighbours untouched.
        std::array<float, 3> left{-1.0f, -1.0f, -1.0f};
        std::array<float, 3> right = left;
        float* outputs[] = {left.data(), right.data()};
        const bool sounding = process(nullptr, outputs, 1, 1);
        EXPECT_EQ(sounding, getNumActiveVoices() > 0);
        // The voice is mono, so the right channel must receive the same sum as the left.
        EXPECT_EQ(right, (std::array{-1.0f, left[1], -1.0f}));
        return left[1];
    }

    int steals = 0;

private:
    // Only counts the request and frees nothing, so the pool really can run empty.
    void stealVoice(IVoice*) override { ++steals; }
};

class VoiceManagerTest : public ::testing::Test {
protected:
    int noteOffs = 0;
    // The voices keep a reference to noteOffs, so the counter is declared first and destroyed
    // last.
    Manager manager{noteOffs, 2, 8};
};

TEST_F(VoiceManagerTest, AsksForAStealAtHalfThePoolAndRefusesWhenItIsEmpty) {
    for (std::uint8_t note = 1; note <= 8; ++note) {
        EXPECT_NE(manager.play(note), nullptr);
        // Four voices play without a request; notes 5 to 8 each ask for one, making four.
        EXPECT_EQ(manager.steals, std::max(note - 4, 0));
    }
    EXPECT_EQ(manager.play(9), nullptr);
    EXPECT_EQ(manager.steals, 4);
    // With a pool of one the limit is still one voice, not the zero that halving would round down
    // to.
    EXPECT_EQ(Manager(noteOffs, 2, 1).getMaxVoices(), 1);
}

TEST_F(VoiceManagerTest, FreesFinishedVoicesWithoutSkippingOthersOrAllocating) {
    const std::size_t allocations = Testing::countAllocations([&] {
        for (int round = 0; round < 5; ++round) {
            for (const std::uint8_t note : {1, 2, 4, 1, 8})
                manager.play(note);
            manager.play(1, 3);
            // Six voices add up to 17. This ends both voices of note 1 on channel 0 but not the
            // one on channel 3, leaving 1 + 2 + 4 + 8 = 15.
            manager.noteOff(1, 0, 0);
            EXPECT_EQ(manager.render(), 15.0f);
            EXPECT_EQ(manager.getNumActiveVoices(), 4);

            manager.allVoicesOff(true);
            // Voices that are switched off stay active until the next render, which takes them
            // out.
            EXPECT_EQ(manager.getNumActiveVoices(), 4);
            EXPECT_EQ(manager.render(), 0.0f);
            EXPECT_EQ(manager.getFreeVoices().size(), 8u);
        }
    });
    EXPECT_EQ(allocations, 0u);
}

TEST_F(VoiceManagerTest, SustainHoldsBackTheNoteOffsOfItsChannel) {
    NoteVoice* soft = manager.play(60);
    NoteVoice* hard = manager.play(61);
    NoteVoice* stillDown = manager.play(62);
    NoteVoice* elsewhere = manager.play(60, 1);
    manager.setSustain(0, true);
    // A channel beyond MIDI's sixteen must do no harm to the pedals of the others.
    manager.setSustain(200, true);
    manager.noteOff(60, 0, 0);
    manager.noteOff(61, 90, 0);
    manager.noteOff(60, 40, 1);
    // The key counts as up although the pedal keeps the voice sounding. The one note-off so far is
    // that of channel 1.
    EXPECT_FALSE(soft->isHeld());
    EXPECT_EQ(noteOffs, 1);

    manager.setSustain(0, false);
    manager.setSustain(0, false);
    manager.noteOff(61, 90, 0);
    // elsewhere, soft and hard make three: lifting the pedal twice and repeating a note-off add
    // nothing.
    EXPECT_EQ(noteOffs, 3);
    // The held-back release velocity 0 reaches the voice as 1, while 90 is kept as it is.
    EXPECT_EQ(std::tuple(soft->noteOffVelocity, hard->noteOffVelocity), std::tuple(1, 90));
    EXPECT_TRUE(stillDown->isHeld());
    EXPECT_LT(soft->getStartStamp(), hard->getStartStamp());
    EXPECT_LT(elsewhere->getReleaseStamp(), soft->getReleaseStamp());
}

TEST_F(VoiceManagerTest, ChannelMessagesReachOneChannelOrAll) {
    NoteVoice* first = manager.play(60, 0);
    NoteVoice* second = manager.play(60, 1);
    NoteVoice* released = manager.play(60, 2, -30);
    EXPECT_EQ(released->noteOffVelocity, 30);

    manager.pitchBend(1, 1.0f);
    EXPECT_EQ(std::tuple(first->bend, second->bend), std::tuple(0.5f, 1.0f));
    manager.allNotesOff(1);
    EXPECT_EQ(std::tuple(first->noteOffVelocity, second->noteOffVelocity), std::tuple(-1, 127));
    manager.allNotesOff(IVoiceManager::kAllChannels);
    // Notes ended by allNotesOff get velocity 127, and a voice already released at 30 gets it too.
    EXPECT_EQ(std::tuple(first->noteOffVelocity, released->noteOffVelocity), std::tuple(127, 127));
}

TEST_F(VoiceManagerTest, AnOwnerHearsOfEveryEndOfItsSubVoices) {
    NoteVoice& owner = *manager.play(60);
    {
        Manager inner(noteOffs, 2, 2);
        IVoice* returned = inner.noteOn(60, 100, 0, &owner);
        returned->returnToPool();
        // The second return must do nothing, or the voice would stand in the pool twice and the
        // owner would hear of it again.
        returned->returnToPool();
        EXPECT_EQ(inner.getFreeVoices().size(), 2u);
        EXPECT_EQ(std::exchange(owner.subVoiceNews, {}), "started deleted ");

        inner.noteOn(60, 100, 0, &owner);
        inner.takeFreeVoice()->setOwner(&owner);
    }
    // The last two entries came while inner was destroyed with one voice playing and the other
    // taken but never started.
    EXPECT_EQ(owner.subVoiceNews, "started deleted stopped ");
}

TEST_F(VoiceManagerTest, FadesFollowASquareLawAndEndInSilence) {
    NoteVoice& voice = *manager.play(1);
    NoteVoice& cut = *manager.play(2);
    NoteVoice& rising = *manager.play(4);

    voice.startFadeOut(voice.getStealFadeRate());
    // The level falls by 1/128 a step and the gain is its square: first (127/128)², about 0.984,
    // and 0 at the 128th step.
    for (int step = 127; step >= 0; --step)
        ASSERT_EQ(voice.nextFadeGain(), static_cast<float>(step * step) / (128 * 128));
    // Reaching 0 is not yet silence. The voice counts as silenced, and can be removed, only after
    // one more gain has been taken.
    EXPECT_FALSE(voice.isSilenced());
    EXPECT_EQ(voice.nextFadeGain(), 0.0f);
    // A rate of 0 cuts the voice at once, without a gain being taken from it.
    cut.startFadeOut(0.0f);

    rising.startFadeIn(0.75f);
    EXPECT_EQ(rising.nextFadeGain(), 0.5625f);
    // The level goes from 0.75 to 1.5 and is held at 1; the first gain was 0.75² = 0.5625.
    EXPECT_EQ(rising.nextFadeGain(), 1.0f);
    EXPECT_FALSE(rising.isFadingIn());

    manager.removeSilencedVoices();
    EXPECT_EQ(manager.render(), 4.0f);
    // The voice may be one that has just faded out, so starting a note must set its gain back to
    // 1.
    EXPECT_EQ(manager.play(8)->nextFadeGain(), 1.0f);
}

} // namespace
} // namespace Fendrel
