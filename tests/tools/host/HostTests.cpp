/*
 * Runs the host's commands inside the test process and reads their results from string streams,
 * WAV files and state files. The commands load a probe plug-in that turns gain, notes and beat
 * position into sample values, so a rendered file shows what the host passed on. The fixture
 * supplies a folder, one second of input and an output path, and it empties both streams before
 * each run, so their text belongs to the latest run. The last test needs none of this: it gives
 * the Plugin class a hand-made effect and records the opcodes that reach it.
 */
#include "engine/base/audio-files/WavFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/host/Commands.h"
#include "tools/host/Plugin.h"

#include <gmock/gmock.h>
#include <sstream>

namespace Host {
namespace {

using testing::HasSubstr;

class DevelopmentHost : public testing::Test {
protected:
    int runHost(const std::vector<std::string>& arguments) {
        output.str("");
        errors.str("");
        return run(arguments, output, errors);
    }

    // Must stay ahead of the paths below, which are initialised from it in the order of
    // declaration.
    Testing::TemporaryFolder folder;
    const std::string in = folder.write(
        "in.wav",
        *Fendrel::encodeWav({.sampleRate = 44100, .numChannels = 1, .samples = Testing::constant(44100, 0.5f)}));
    const std::string out = folder.path("sortie é.wav");
    std::ostringstream output;
    std::ostringstream errors;
};

TEST_F(DevelopmentHost, RendersWithParametersNotesAndTempo) {
    ASSERT_EQ(runHost({"render", PROBE_PLUGIN, "--in", in, "--out", out, "--set", "Gain=0.5", "--block", "441",
                       "--tempo", "90", "--note", "60:0.105:0.2:7", "--tail", "0.5"}),
              0)
        << errors.str();

    const Fendrel::AudioClip clip = Fendrel::decodeWav(folder.read("sortie é.wav")).value();
    ASSERT_EQ(clip.numChannels, 2);
    // One second of input and half a second of tail: 44100 + 22050 frames. The input is mono, but
    // the file has the probe's two outputs.
    ASSERT_EQ(clip.numFrames(), 66150u);
    EXPECT_EQ(clip.sampleRate, 44100);
    const auto left = [&](std::size_t frame) { return clip.samples[2 * frame]; };
    // The input 0.5 times the gain 0.5.
    EXPECT_EQ(left(0), 0.25f);
    // The note starts at 0.105 s, frame 4630.5, rounded up to 4631, and adds its velocity of 7. It
    // ends 0.2 s later, at 13450.5, so the probe's click of -1 falls on 13451. Both lie 221 frames
    // into a block of 441, so the offset within the block counts too.
    EXPECT_EQ(left(4631), 7.25f);
    EXPECT_EQ(left(13451), -0.75f);
    EXPECT_EQ(left(44100), 0.0f);
    // The right channel holds the beat position at the start of the block. Frame 44100 starts
    // block 100, and one second at 90 beats a minute is 1.5 beats.
    EXPECT_FLOAT_EQ(clip.samples[2 * 44100 + 1], 1.5f);
}

TEST_F(DevelopmentHost, CarriesAStateFromOneRunToTheNext) {
    const std::string state = folder.path("state");
    // Here the parameter is named by its index, 0, rather than by "Gain".
    ASSERT_EQ(runHost({"bench", PROBE_PLUGIN, "--seconds", "0.1", "--set", "0=0.125", "--save-state", state}), 0);
    EXPECT_THAT(output.str(), HasSubstr("ns per frame"));

    ASSERT_EQ(runHost({"info", PROBE_PLUGIN, "--state", state}), 0);
    EXPECT_THAT(output.str(), testing::AllOf(HasSubstr("Probe"), HasSubstr("0x50726f62"), HasSubstr("0.1250")));
}

// With a display, as under the test runner, each of these would wait for a click on the probe's box. They leave this
// process without one.
TEST_F(DevelopmentHost, NeverWaitsOnABoxWithoutAnEditorAndWritesWhatItSays) {
    // These are 11 bytes, while the probe takes only a state the size of its one float, so it
    // shows its message.
    const std::string state = folder.write("state", "not a state");
    const std::vector<std::vector<std::string>> commands = {
        {"render", PROBE_PLUGIN, "--in", in, "--out", out, "--state", state},
        {"info", PROBE_PLUGIN, "--state", state},
        {"bench", PROBE_PLUGIN, "--seconds", "0.01", "--state", state},
    };
    for (const std::vector<std::string>& command : commands) {
        // The message arrives on the stderr of the process, not in the stream passed to run, so it
        // has to be captured there. A refused state does not make the command fail.
        testing::internal::CaptureStderr();
        EXPECT_EQ(runHost(command), 0) << errors.str();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Probe: cannot read a state of 11 bytes\n") << command[0];
    }
    EXPECT_TRUE(folder.contains("sortie é.wav"));
}

TEST_F(DevelopmentHost, AnswersHelpToEitherSpelling) {
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(runHost({help}), 0);
        EXPECT_TRUE(output.str().starts_with("usage: tarvo-host COMMAND LIBRARY")) << help;
    }
}

TEST_F(DevelopmentHost, AMistakeGivesOneLineAndNoFile) {
    const std::string text = folder.write("text", "no audio here");
    const struct {
        std::vector<std::string> arguments;
        const char* complaint;
    } mistakes[] = {
        {{folder.path("absent")}, "absent"},
        {{text}, "text"},
        {{PROBE_PLUGIN, "--in", folder.path("absent.wav")}, "cannot read"},
        {{PROBE_PLUGIN, "--in", text}, "not a WAV file"},
        {{PROBE_PLUGIN, "--loud"}, "unknown option"},
        {{PROBE_PLUGIN, PROBE_PLUGIN}, "one at a time"},
        {{PROBE_PLUGIN, "--block"}, "--block needs"},
        {{PROBE_PLUGIN, "--block", "0"}, "--block: \"0\" is not a number from 1"},
        {{PROBE_PLUGIN, "--set", "Gain=nan"}, "not a number"},
        {{PROBE_PLUGIN, "--set", "Pan=1"}, "no parameter \"Pan\""},
        {{PROBE_PLUGIN, "--out", folder.path("absent/out.wav")}, "cannot write"},
        {{PROBE_PLUGIN, "--save-state", folder.path("absent/state")}, "cannot write"},
        {{PROBE_PLUGIN, "--save-state", folder.path("")}, "cannot write"},
        {{PROBE_PLUGIN, "--in", in, "--seconds", "1"}, "--seconds"},
        {{PROBE_PLUGIN, "--save-state", folder.path("./sortie é.wav")}, "one file"},
        {{}, "no plug-in library"},
    };
    // Every case follows "render --out", so an empty list lacks only the library, and a second
    // --out takes the place of the first. The case with "./" spells the output path in another
    // way, which a plain comparison of the two texts would miss.
    for (const auto& [extra, complaint] : mistakes) {
        std::vector<std::string> arguments = {"render", "--out", out};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ(runHost(arguments), 1) << complaint;
        EXPECT_THAT(errors.str(), HasSubstr(complaint));
        EXPECT_EQ(std::ranges::count(errors.str(), '\n'), 1) << errors.str();
        // Holds also for the cases where only the state file cannot be written: no audio file may
        // remain from them.
        EXPECT_FALSE(folder.contains("sortie é.wav"));
    }
}

TEST(HostCore, ClosesAnEditorWhateverItsOpeningAnswered) {
    // Both are static because the lambdas below become plain function pointers, which cannot
    // capture anything.
    static std::vector<std::int32_t> calls;
    static AEffect effect{};
    effect.magic = kEffectMagic;
    effect.flags = effFlagsHasEditor;
    // Answers 0 to everything, so the opening of the editor counts as refused.
    effect.dispatcher = [](AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) -> std::intptr_t {
        calls.push_back(opcode);
        return 0;
    };

    {
        // The inner block destroys the plug-in before the calls are compared, so that effClose is
        // among them. The editor must be closed even after a refusal, and before the effect
        // itself.
        Plugin plugin([](audioMasterCallback) { return &effect; }, {.start = false});
        EXPECT_FALSE(plugin.openEditor(nullptr));
    }
    EXPECT_THAT(calls, testing::ElementsAre(effEditOpen, effEditClose, effClose));
}

} // namespace
} // namespace Host
