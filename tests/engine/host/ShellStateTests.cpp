/*
 * Drives the shell's state handling through the host's side: chunks, program files and the default
 * program, read back as a program name or as chunk text. A chunk given on the test's own thread
 * loads within the call, while one from another thread normally waits for the tick that time.run()
 * brings, so the order of handOver(), chunk() and run() is what several tests are about.
 */
#include "platform/os/GuiTimer.h"
#include "tests/engine/host/ShellRig.h"

namespace {

using namespace Testing;
using testing::HasSubstr;
using testing::StartsWith;

class ShellState : public ShellRig {
protected:
    // Tests compare chunk() with this text byte for byte, which holds only while the waiting state
    // is handed back as it came and not written anew.
    static std::string stateNamed(const std::string& name) {
        return R"({"uid": "probe", "programName": ")" + name + "\"}";
    }
    std::string programName() const { return host->text(effGetProgramName); }

    // The call answers 1 from another thread even for bytes that turn out to be no state, while
    // the direct call in the first test answers 0.
    void handOver(const std::string& state) {
        onOtherThread([&] { EXPECT_EQ(host->setChunk(state), 1); });
    }
};

TEST_F(ShellState, CompressedChunkRestoresAnotherInstance) {
    start(R"({"useCompression": true})");
    host->setParameter(0, 0.25f);
    const std::string chunk = host->chunk();
    // A zlib stream usually opens with the byte 0x78, which is "x"; an uncompressed state opens
    // with "{".
    EXPECT_THAT(chunk, StartsWith("x"));

    const auto other = instantiate();
    EXPECT_EQ(other->setChunk(chunk), 0);
    EXPECT_EQ(other->parameter(0), 0.25f);
}

TEST_F(ShellState, WhatIsNoStateLoadsTheDefaultProgram) {
    start();
    EXPECT_EQ(Fendrel::kPlaceholderState.size(), 69u);
    // Length decides first: "" and "ab" count as no state and bring "Initial", while from three
    // bytes on, text that cannot be read leaves the program as it was, so "abc" keeps "Mine".
    const std::pair<std::string_view, const char*> cases[] = {
        {Fendrel::kPlaceholderState, "Initial"}, {"", "Initial"}, {"ab", "Initial"}, {"abc", "Mine"}, {"xyz!", "Mine"}};
    for (const auto& [chunk, name] : cases) {
        probe->setProgramName("Mine");
        host->setChunk(std::string(chunk));
        EXPECT_EQ(programName(), name) << chunk;
    }
}

TEST_F(ShellState, StateFromAnotherThreadWaitsForTheNextTick) {
    start();
    std::vector<std::string> loaded;
    // Records every name announced, because a "First" that was loaded and at once replaced would
    // not show in the final name.
    const auto listener = shell->getLocalEvents().programNameChanged.subscribe(
        [&](const std::string&, const std::string& name) { loaded.push_back(name); });
    probe->setProgramName("Old");

    handOver(stateNamed("First"));
    handOver(stateNamed("Second"));
    // The waiting state already answers for the chunk, though the program still has its old name
    // until the tick.
    EXPECT_EQ(host->chunk(), stateNamed("Second"));
    EXPECT_EQ(programName(), "Old");
    time.run(1);
    EXPECT_EQ(programName(), "Second");
    EXPECT_THAT(loaded, testing::Not(testing::Contains("First")));

    handOver("");
    EXPECT_EQ(host->chunk(), Fendrel::kPlaceholderState);
    time.run(1);
    EXPECT_EQ(programName(), "Initial");

    // The direct load comes later and wins; the tick after it must not bring back the state that
    // was still waiting.
    handOver(stateNamed("Stale"));
    host->setChunk(stateNamed("Fresh"));
    time.run(1);
    EXPECT_EQ(programName(), "Fresh");
}

TEST_F(ShellState, HandsBackAStateFromAnotherThreadOnlyWhenItIsOne) {
    start();
    probe->setProgramName("Playing");
    const std::string playing = host->chunk();
    // Three ways to fail: plain text, a compressed header with damaged data behind it, and valid
    // JSON that is an array and not an object.
    for (const std::string bytes : {"not a state", "x\x9c\x01\x02 damaged", "[1, 2]"}) {
        handOver(bytes);
        EXPECT_EQ(host->chunk(), playing) << bytes;
        time.run(1);
        EXPECT_EQ(programName(), "Playing") << bytes;
    }
}

TEST_F(ShellState, HostThatNeverIdlesHasItsStateLoadedAtOnce) {
    if (!Fendrel::kGuiTimersNeedPumping)
        GTEST_SKIP() << "The message loop drives the timers.";
    settings.intercept = [](const Host::Request& request) {
        return request.opcode == audioMasterNeedIdle ? std::optional<std::intptr_t>(0) : std::nullopt;
    };
    start();
    onOtherThread([&] { host->setChunk(stateNamed("Loaded")); });
    // No time passes in between, so the load has to be finished when setChunk returns on the other
    // thread.
    EXPECT_EQ(programName(), "Loaded");
}

TEST_F(ShellState, OnlyTheAaxWrapperIsGivenAChunkAgain) {
    // The host name has to match as a whole: one letter more or one less and each call writes a
    // new chunk.
    for (const auto& [hostName, reuses] : {std::pair{"VST2AAX", true}, {"VST2AAXX", false}, {"VST2AA", false}}) {
        nameHost(hostName);
        start();
        const std::string first = host->chunk();
        EXPECT_THAT(first, HasSubstr("@Probe"));

        probe->setProgramName("Changed");
        // The three jumps add up to 27, yet the old chunk still comes back, so the pause is
        // counted from the last call and not from the first. Only a gap of 10 ends it.
        for (int call = 0; call < 3; ++call) {
            time.jump(9);
            EXPECT_EQ(host->chunk() == first, reuses);
        }
        time.jump(10);
        EXPECT_THAT(host->chunk(), HasSubstr("Changed"));
    }
}

TEST_F(ShellState, SavesAndLoadsProgramFiles) {
    start(R"({"useCompression": true})");
    Fendrel::LocalEvents& hub = shell->getLocalEvents();
    probe->setProgramName("Saved");
    hub.saveProgramToFileRequest.fire(folder.path("plain"));
    // Program files are plain JSON even with compression on, so the packed file below is made from
    // the host's chunk.
    EXPECT_THAT(folder.read("plain"), StartsWith("{"));
    folder.write("packed", host->chunk());
    EXPECT_FALSE(shell->saveProgramToFile(folder.path("no/such/folder")));

    folder.write("empty", "");
    // A missing file changes nothing and keeps "Unsaved", but an empty one counts as no state and
    // loads the default.
    for (const auto& [file, name] :
         {std::pair{"plain", "Saved"}, {"packed", "Saved"}, {"missing", "Unsaved"}, {"empty", "Initial"}}) {
        probe->setProgramName("Unsaved");
        hub.loadProgramFromFileRequest.fire(folder.path(file));
        EXPECT_EQ(programName(), name) << file;
    }
}

} // namespace
