/*
 * Drives the plugin base class through a probe that logs the calls it gets, and compares the log
 * with the expected order. Rendering splits a block at note events and control ticks, and the log
 * shows the slices as offset+count. Parameter writes may come from different threads and are only
 * noted; applyDirtyParameters later hands the newest values to the plugin, while the test shell's
 * clock, moved by hand, triggers editor refreshes. A shared registry keeps the uids unique.
 */
#include "engine/base/plugin/InternalPlugin.h"

#include "engine/base/json/Parser.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/shell/TestShell.h"

#include <gtest/gtest.h>

#include <thread>

namespace Fendrel {
namespace {

using mvnjson::parseOrNull;

/// Writes down what its base asks of it. Parameter 1 is bipolar and parameter 2 is capped at 0.9.
class Probe : public InternalPlugin {
public:
    Probe(LocalEvents& events, PluginRegistry& registry, std::string uid, std::string& callLog)
        : InternalPlugin(events, registry, std::move(uid)), log(callLog) {}

    std::string getTypeId() const override { return "@Probe"; }
    std::string getDisplayName() const override { return "Probe"; }
    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 0; }
    int getControlRate() const override { return controlRate; }
    int getNumParameters() const override { return numParameters; }
    std::string getParameterName(int) const override { return {}; }
    bool isParameterBipolar(int index) const override { return index == 1; }

    bool processBlock(float**, float**, int offset, int count) override {
        log += std::to_string(offset) + "+" + std::to_string(count) + " ";
        return true;
    }
    bool processBlockAdding(float** inputs, float** outputs, int offset, int count) override {
        log += "add:";
        return processBlock(inputs, outputs, offset, count);
    }
    void controlRateTick() override { log += "tick "; }
    void noteOn(std::uint8_t, std::uint8_t note, std::uint8_t) override { log += "note" + std::to_string(note) + " "; }
    // Logs whether the plugin is still running at this point; deletion has to stop it first.
    void beforeDelete() override { log += isStarted() ? "deleted-running " : "deleted "; }

    int controlRate = 128;
    int numParameters = 3;
    std::vector<std::pair<int, float>> changes;
    std::vector<std::vector<int>> refreshes;

private:
    // Applied before onParameterChanged, which therefore receives 0.9 when 1.0 was written to
    // parameter 2.
    void filterParameterValue(int index, float& value) override { value = index == 2 ? std::min(value, 0.9f) : value; }
    void onParameterChanged(int index, float value) override { changes.emplace_back(index, value); }
    void refreshParameters(const ParameterSet& changed) override {
        // The init capture runs once per call, not per index, so a refresh adds exactly one row to
        // refreshes.
        changed.forEach([&indices = refreshes.emplace_back()](int index) { indices.push_back(index); });
    }
    void jonParseError(const std::string& message) override { log += message; }

    std::string& log;
};

struct Peer : IPluginUiPeer {
    void removeFromParent() override { ++removals; }
    int removals = 0;
};

class InternalPluginTest : public ::testing::Test {
protected:
    InternalPluginTest() {
        registry.setRenamer([](const std::string& uid) { return uid + "_"; });
        plugin.start();
    }

    PluginPtr<Probe> make(std::string uid) {
        return PluginPtr<Probe>(new Probe(shell.events, registry, std::move(uid), log));
    }

    /// Renders a block with note-ons 1, 2, ... at the given times, and gives what happened.
    std::string render(int frames, std::initializer_list<int> noteTimes = {}, bool adding = false) {
        std::vector<VstMidiEvent> events;
        std::uint8_t note = 0;
        for (const int time : noteTimes)
            events.push_back({.deltaFrames = time, .midiData = {Midi::kNoteOn, ++note, 100, 0}});
        MidiEventsSource source(events);
        (plugin.*(adding ? &Probe::processAdding : &Probe::process))(source, nullptr, nullptr, frames);
        // Empties the log while returning it, so the next render starts with a blank one.
        return std::exchange(log, {});
    }

    Testing::TestShell shell;
    PluginRegistry registry;
    std::string log;
    Peer peer;
    // Declared last because it refers to the shell's events, the registry and the log: it is
    // constructed after them and destroyed before them.
    Probe plugin{shell.events, registry, "probe", log};
};

TEST_F(InternalPluginTest, ControlPeriodsRunOnAcrossBlocks) {
    EXPECT_EQ(render(100), "0+100 ");
    // The first block used 100 frames of the 128-frame control period, so the tick comes after 28
    // more. The remaining 72 count towards the next period, whose tick is due after another 56.
    EXPECT_EQ(render(100), "0+28 tick 28+72 ");
    EXPECT_EQ(render(0), "");
    // 184 = 56 + 128 ends exactly on a period, and that tick still belongs to this block.
    EXPECT_EQ(render(184, {}, true), "add:0+56 tick add:56+128 tick ");

    // After a restart with rate 0 no ticks split the block, only the note does.
    plugin.controlRate = 0;
    plugin.start();
    EXPECT_EQ(render(1000, {300}), "0+300 note1 300+700 ");
}

TEST_F(InternalPluginTest, EventsTakeEffectAtTheirFrames) {
    // A time before the block counts as frame 0. Note 5 at time 4 is listed after two notes at 10,
    // so it is played at 10, where rendering has already arrived. At 128 the tick precedes note 6.
    // Note 7 at 200, the end of the block, is not played in it.
    EXPECT_EQ(render(200, {-5, 0, 10, 10, 4, 128, 200}),
              "note1 note2 0+10 note3 note4 note5 10+118 tick note6 128+72 ");
}

TEST_F(InternalPluginTest, DeliversTheLastValueOfEachWrittenParameterInOrder) {
    plugin.numParameters = 128;
    plugin.start();
    plugin.setUiPeer(&peer);
    // Reserved so that the probe's own vector does not allocate inside the counted section.
    plugin.changes.reserve(8);

    // Delivery goes by rising index, not by order of writing: 127 is written first and arrives
    // last. Of the two writes to 64 just the second arrives, and indices 128 and -1 are ignored.
    const std::pair<int, float> writes[] = {{127, 0.5f}, {2, 1.0f}, {64, 0.1f}, {64, 0.2f}, {128, 1.0f}, {-1, 1.0f}};
    const std::size_t allocations = Testing::countAllocations([&] {
        for (const auto& [index, value] : writes)
            plugin.setParameter(index, value);
        plugin.applyDirtyParameters();
        plugin.applyDirtyParameters();
    });

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(plugin.changes, (decltype(plugin.changes){{2, 0.9f}, {64, 0.2f}, {127, 0.5f}}));
    EXPECT_EQ(plugin.getParameter(128), 0.0f);
}

TEST_F(InternalPluginTest, RefreshesAnAttachedEditorOncePerBurst) {
    plugin.setUiPeer(&peer);
    plugin.setParameter(0, 0.1f);
    shell.advance(60);
    Testing::onOtherThread([&] { plugin.setParameter(2, 0.1f); });
    // Now 101 ms after the first write and 41 after the second. The second must not restart the
    // wait, or the refresh would come at 162.
    shell.advance(41);
    EXPECT_TRUE(plugin.refreshes.empty());
    shell.advance(4);
    EXPECT_EQ(plugin.refreshes.size(), 1u);

    // At the first tick 102 ms after the first write of a burst, however late a tick takes up the request.
    shell.advance(300);
    plugin.setParameter(1, 0.1f);
    shell.advance(101);
    EXPECT_EQ(plugin.refreshes.size(), 1u);
    shell.advance(1);
    EXPECT_EQ(plugin.refreshes.size(), 2u);
    // A tick that comes only after the interval refreshes at once.
    shell.advance(200);
    plugin.setParameter(2, 0.3f);
    shell.jump(150);
    EXPECT_EQ(plugin.refreshes.size(), 3u);
    shell.advance(200);
    plugin.setParameter(0, 0.2f);
    shell.advance(50);
    // Detaching drops the pending request, so the last write to parameter 0 adds no row.
    plugin.detachUi();
    shell.advance(300);
    EXPECT_EQ(plugin.refreshes, (decltype(plugin.refreshes){{0, 2}, {1}, {2}}));
    EXPECT_EQ(peer.removals, 1);
}

TEST_F(InternalPluginTest, DeletionWindsDownAndLeavesNothingBehind) {
    PluginPtr<Probe> other = make("probe");
    EXPECT_EQ(other->getUid(), "probe_");
    EXPECT_EQ(other->getInstanceNumber(), plugin.getInstanceNumber() + 1);
    other->start();
    other->setUiPeer(&peer);
    other->setParameter(0, 1.0f);
    shell.advance(10);

    other.reset();
    // Long enough for the refresh requested before the deletion to come due; it must not reach the
    // deleted plugin.
    shell.advance(200);
    EXPECT_EQ(log, "deleted ");
    EXPECT_EQ(peer.removals, 1);
    EXPECT_EQ(registry.getValues(), std::vector<InternalPlugin*>{&plugin});
}

// A uid has fourteen digits, the last two below 60 like seconds. A hundred are made far faster
// than one per second, yet each must exceed the one before, so reading the clock alone is not
// enough.
TEST_F(InternalPluginTest, UnnamedPluginsGetRisingTimeStamps) {
    std::string previous;
    for (int i = 0; i < 100; ++i) {
        const std::string uid = make({})->getUid();
        ASSERT_EQ(uid.size(), 14u);
        ASSERT_EQ(uid.find_first_not_of("0123456789"), std::string::npos);
        ASSERT_LT(uid.substr(12), "60");
        ASSERT_LT(std::exchange(previous, uid), uid);
    }
}

TEST_F(InternalPluginTest, ConvertsBetweenValuesAndTexts) {
    // 25.6 is cut, not rounded. The bipolar 0.25 maps to 2 * 0.25 - 1 = -0.5.
    EXPECT_EQ(plugin.getParameterDisplay(0, 0.256f), "25 %");
    EXPECT_EQ(plugin.getParameterDisplay(1, 0.25f), "-50 %");
    EXPECT_EQ(plugin.valueFromText(0, " 50 %"), 0.5f);
    // Standard number parsing accepts "nan" and "inf", so they need refusing apart from plain
    // words.
    for (const char* text : {"", "loud", "nan", "inf"})
        EXPECT_EQ(plugin.valueFromText(0, text), 0.0f) << text;
}

TEST_F(InternalPluginTest, AsksTheShellForRateAndTempoWhenThereIsOne) {
    shell.setTempo(90.0f);
    EXPECT_EQ(std::tuple(plugin.getSampleRate(), plugin.getTempo(), plugin.hasTempoChanged()),
              std::tuple(48000.0f, 90.0f, true));

    LocalEvents loneHub(nullptr);
    const Probe lone(loneHub, registry, "lone", log);
    EXPECT_EQ(std::tuple(lone.getSampleRate(), lone.getTempo(), lone.hasTempoChanged()),
              std::tuple(44100.0f, 120.0f, false));
}

TEST_F(InternalPluginTest, StateMovesTheUidAndAProgramDoesNot) {
    const mvnjson::value state = parseOrNull(R"({"uid": "moved", "pluginName": "Probe", "path": "@Probe",
        "instanceName": "Mine", "programName": "Warm", "parameters": [0.25, 1.0, 0.5]})");
    std::string announced;
    const auto subscription = shell.events.programNameChanged.subscribe(
        [&](const std::string& uid, const std::string& name) { announced += uid + ":" + name + " "; });

    // The uid moves before the name is announced, so listeners hear "moved:Warm", and the registry
    // entry moves along instead of doubling.
    ASSERT_TRUE(plugin.setState(state));
    EXPECT_EQ(parseOrNull(plugin.getStateAsString()), state);
    EXPECT_EQ(registry.find("moved"), &plugin);
    EXPECT_EQ(registry.size(), 1u);

    // A program without a name becomes "Default", and its uid is ignored. The integer 1 leaves
    // parameter 0 at 0.25, while "-" takes parameter 1 from 1.0 to 0.5.
    ASSERT_TRUE(plugin.setProgramState(R"({"uid": "other", "parameters": [1, "-", "x"]})"));
    mvnjson::value program;
    plugin.getProgramState(program, false);
    EXPECT_EQ(program, parseOrNull(R"({"self": "moved", "pluginName": "Probe", "path": "@Probe",
        "instanceName": "moved", "programName": "Default", "parameters": [0.25, 0.5, 0.5]})"));
    EXPECT_EQ(announced, "moved:Warm moved:Default ");
}

TEST_F(InternalPluginTest, RefusedStatesChangeNothing) {
    const std::string before = plugin.getStateAsString();
    // The last state has a usable program name beside its bad uid; the name must not be taken over
    // alone.
    for (const char* state : {"[]", R"({"parameters": [1.0]})", R"({"uid": 5, "programName": "New"})"})
        EXPECT_FALSE(plugin.setState(state)) << state;
    EXPECT_FALSE(plugin.setProgramState("[1.0]"));
    EXPECT_FALSE(plugin.setProgramState("{\n\"programName\": oops}"));
    EXPECT_TRUE(log.starts_with("syntax error at line 2 near: ")) << log;
    EXPECT_EQ(plugin.getStateAsString(), before);
}

using InternalPluginThreads = InternalPluginTest;

TEST_F(InternalPluginThreads, TheLastWriteArrivesWhileAnOverlongProgramGrowsTheValues) {
    plugin.setUiPeer(&peer);
    std::atomic<bool> writing = true;
    std::thread audio([&] {
        while (writing)
            plugin.applyDirtyParameters();
        // The loop's last pass may have run before the final write, so one more is needed after
        // writing turns false.
        plugin.applyDirtyParameters();
    });
    std::thread automation([&] {
        for (int i = 1; i <= 5000; ++i)
            plugin.setParameter(0, static_cast<float>(i) / 5000.0f);
        writing = false;
    });
    // Offers 1000 entries while the other threads use the values; the store grows to
    // kMaxParameters and no further.
    plugin.setParameters(mvnjson::array(1000));
    shell.advance(250);
    // The order matters: audio ends only once automation has cleared writing. After both joins
    // changes can be read without a race.
    automation.join();
    audio.join();

    EXPECT_EQ(plugin.changes.back(), std::pair(0, 1.0f));
    EXPECT_EQ(plugin.getNumStoredParameters(), InternalPlugin::kMaxParameters);
}

} // namespace
} // namespace Fendrel
