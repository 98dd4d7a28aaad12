/*
 * Queues notes in test players and plays blocks through their stack, with a text log of where the
 * block is cut and which notes come out at each cut. Players are added to the rig and then to the
 * stack, and the order of adding decides whose events pass through whom. A last test covers how
 * the effects stack saves and reads its list.
 */
#include "engine/base/json/Parser.h"
#include "tests/engine/modules/core/Probe.h"
#include "tests/support/modules/TestModules.h"

namespace {

using namespace Testing;
using testing::ElementsAre;

constexpr int kNoteOn = 0x90;

struct MidiPlayers : testing::Test {
    Mvn::MvnMidiPlayer& add(const char* settings) {
        auto& player = static_cast<Mvn::MvnMidiPlayer&>(rig.add("@TestEcho", {.settings = settings}));
        stack.addPlugin(&player);
        return player;
    }

    /// The stretches and the notes of one block of 64 frames.
    std::vector<std::string> playBlock() {
        // "110+54" stands for 54 frames from offset 110. The block starts at 100, so an event at
        // 10 cuts it at 110.
        std::vector<std::string> log;
        stack.playBlock(
            nullptr, 100, 64,
            [&](int offset, int count) { log.push_back(std::to_string(offset) + "+" + std::to_string(count)); },
            [&](const VstMidiEvent& event) { log.push_back("note " + std::to_string(event.midiData[1])); });
        return log;
    }

    ModuleRig rig{registerTestModules};
    // Built from the rig's instrument, so it has to be declared after the rig.
    Mvn::MvnMidiPlayersStack stack{rig.instrument};
};

TEST_F(MidiPlayers, SplitABlockAtTheirEventsInOrderOfTimeAndThenOfPosition) {
    auto& first = add("{}");
    auto& second = add(R"({"transpose": 12})");
    second.addEvent(kNoteOn, 2, 100, 0, 10);
    second.addEvent(kNoteOn, 3, 100, 0, 0);
    first.addEvent(kNoteOn, 1, 100, 0, 10);
    first.addEvent(kNoteOn, 4, 100, 0, 64);

    // What the first player sends passes through the second, so note 1 becomes 13; the second's
    // own notes 3 and 2 are not transposed. At equal times the first player's note comes first.
    EXPECT_THAT(playBlock(), ElementsAre("note 3", "100+10", "note 13", "note 2", "110+54"));
    // An event at 64 lies one frame past the block and is played at the start of the next, as 4 +
    // 12 = 16.
    EXPECT_THAT(playBlock(), ElementsAre("note 16", "100+64"));
}

TEST_F(MidiPlayers, GoOnPastARefusedEventAndDeliverALateOneAtOnce) {
    auto& first = add("{}");
    add(R"({"refuse": 1, "delay": 5})");
    first.addEvent(kNoteOn, 1, 100, 0, 10);
    first.addEvent(kNoteOn, 2, 100, 0, 20);

    // The refused note 1 leaves no cut at 10 and does not hold up note 2. The second player adds
    // its own copy of note 2, with no stretch between the two.
    EXPECT_THAT(playBlock(), ElementsAre("100+20", "note 2", "note 2", "120+44"));
}

TEST_F(MidiPlayers, TakeNoPartWhileBypassedAndForgetWhatTheyHadQueued) {
    auto& player = add(R"({"delay": 200, "refuse": 1})");
    const auto offer = [&](std::uint8_t note) {
        VstMidiEvent event;
        Fendrel::initVstMidiEvent(event, kNoteOn, note, 100, 0, 0);
        bool pending = false;
        const bool passes = stack.collectEvents(event, 0, &pending);
        return std::pair(passes, pending);
    };
    EXPECT_EQ(offer(1), std::pair(false, false));
    EXPECT_EQ(offer(2), std::pair(true, true));

    // The parameter works the other way round from its name: 0 bypasses the player and 1 lets it
    // take part.
    player.setParameter(Mvn::MvnPlugin::kBypass, 0.0f);
    EXPECT_EQ(offer(1), std::pair(true, false));
    player.setParameter(Mvn::MvnPlugin::kBypass, 1.0f);
    // Pending stays false after the return, so the event queued before the bypass is gone for
    // good.
    EXPECT_EQ(offer(1), std::pair(false, false));
}

TEST(EffectsStack, WrapsItsListAndReadsBothForms) {
    ModuleRig rig(registerProbes);
    Mvn::EffectsStack stack(rig.instrument);
    // A bare array is accepted, but saving always wraps the list under "a".
    ASSERT_TRUE(stack.setState(R"([{"path": "@Probe", "uid": "one"}])"));
    const mvnjson::value saved = mvnjson::parseOrNull(stack.getStateAsString());
    EXPECT_EQ(saved.get("a").at(0).getString("uid"), "one");

    // An object without "a" is refused and the old list stays, whereas an empty "a" is valid and
    // clears it.
    EXPECT_FALSE(stack.setState(R"({"b": []})"));
    EXPECT_EQ(stack.size(), 1);
    EXPECT_TRUE(stack.setState(R"({"a": []})"));
    EXPECT_EQ(stack.size(), 0);
}

} // namespace
