// The library that ships, treated as hosts really treat it.
#include "engine/modules/registry/PluginFactory.h"
#include "platform/kit/system/TopLevelWindow.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/product/HostScenarios.h"
#include "tools/host/DemoLoop.h"

#include <cmath>
#include <gmock/gmock.h>
#include <thread>

namespace {

using namespace Testing;
using Host::Plugin;
using Mvn::ModuleKind;
using Values = std::vector<float>;

constexpr std::size_t kSecond = 48000;
constexpr Host::MidiMessage kNoteOn{0x90, 60, 100};
constexpr Host::MidiMessage kNoteOff{0x80, 60, 0};
// As an amplitude, 1e-4 is 80 dB below full scale.
constexpr float kSilence = 1e-4f;

/// The left output for one block, whatever size was announced. No buffer has a frame to spare.
Signal playBlock(Plugin& plugin, Signal left) {
    Signal right = left;
    // The same pointers serve as inputs and outputs, so the plug-in works in place and overwrites
    // `left`, which then holds the result.
    float* channels[] = {left.data(), right.data()};
    plugin.process(channels, channels, static_cast<int>(left.size()));
    return left;
}

float settledGain(Plugin& plugin) {
    // With a constant input of 1, an output sample equals the gain. Taking the last of 48000
    // frames gives fades a second to finish.
    return plugin.process({constant(kSecond, 1.0f)})[0].back();
}

Values valuesOf(const Plugin& plugin) {
    Values values;
    for (int index = 0; index < plugin.effect().numParams; ++index)
        values.push_back(plugin.parameter(index));
    return values;
}

/// Gives every parameter of the example a value that depends on `seed`.
void automate(const Plugin& plugin, int seed) {
    const Values values = exampleAutomation(plugin.effect().numParams, seed);
    for (int index = 0; index < plugin.effect().numParams; ++index)
        plugin.setParameter(index, values[index]);
}

auto areNear(const Values& values) {
    // Pointwise also fails when the two lists differ in length.
    return testing::Pointwise(testing::FloatNear(1e-5f), values);
}

struct Hosts : HostScenarios {
    const Signal loop = Host::makeDemoLoop(kSecond / 2, kSecond, 120.0)[0];
};

TEST_F(Hosts, CreateEveryTypeFromAPreset) {
    // Maps each kind to the name of the list that holds such modules in a saved state.
    const std::map<ModuleKind, std::string> racks = {{ModuleKind::Effect, "fxs"},
                                                     {ModuleKind::Modulator, "mods"},
                                                     {ModuleKind::MidiPlayer, "midiPlayers"},
                                                     {ModuleKind::Utility, "utilities"}};
    Plugin plugin(TARVO_LIBRARY);
    const auto creates = [&](const std::string& rack, const std::string& typeId) {
        // For the rack "mods" this gives {"mods": [{"uid": "it", "path": "..."}]}. One instance
        // serves for all types, so each state has to replace the module before it.
        plugin.setChunk(TestContent::state(R"({")" + rack + R"(": [{"uid": "it", "path": ")" + typeId + R"("}]})"));
        plugin.sendMidi(kNoteOn);
        // Both note messages fall within the 2048 frames of the block that follows, the release at
        // frame 400.
        plugin.sendMidi(kNoteOff, 400);
        EXPECT_TRUE(allFinite(plugin.process({noise(2048, 0.5f)})[0])) << typeId;
        const mvnjson::value saved = mvnjson::parseOrNull(plugin.chunk());
        // Effects are saved one level deeper, in the list "a" of an object, while the other racks
        // are lists themselves.
        const mvnjson::array& modules = rack == "fxs" ? saved.get(rack).getArray("a") : saved.getArray(rack);
        return modules.size() == 1 && modules[0].getString("path") == typeId;
    };

    Mvn::PluginFactory factory;
    Mvn::registerModuleTypes(factory);
    std::map<std::string, int> created;
    for (const Mvn::MvnPluginInfo* type : factory.getTypes()) {
        const std::string& rack = racks.at(type->kind);
        EXPECT_TRUE(creates(rack, std::string(type->typeId))) << type->typeId;
        ++created[rack];
    }
    // The counts are exact, 150 types in all, so registering or removing a type means changing
    // them here.
    EXPECT_EQ(created, (decltype(created){{"fxs", 120}, {"mods", 23}, {"midiPlayers", 5}, {"utilities", 2}}));
    // An unknown type must leave no module behind. This also shows that `creates` can answer
    // false.
    EXPECT_FALSE(creates("fxs", "@Unknown"));
}

TEST_F(Hosts, SendEmptyBlocksAndLongerOnesThanAnnounced) {
    installExample();
    const Signal expected = Plugin(TARVO_LIBRARY).process({loop})[0];
    ASSERT_GT(peak(expected), 0.1f);

    Plugin plugin(TARVO_LIBRARY);
    Signal heard;
    // The sizes add up to 512 + 1024 + 16384 + 6080 = 24000 frames, the whole loop. The empty
    // blocks in between must not disturb the sound.
    for (const std::size_t frames : {0, 512, 0, 0, 1024, 0, 16384, 0, 6080}) {
        // What has been heard so far is also the position in the loop, so an empty block does not
        // move it on.
        const SignalView input = SignalView(loop).subspan(heard.size(), frames);
        const Signal output = playBlock(plugin, {input.begin(), input.end()});
        heard.insert(heard.end(), output.begin(), output.end());
    }
    EXPECT_LT(largestDifference(heard, expected), 1e-5f);
}

TEST_F(Hosts, ChangeTheFormatWithoutASuspend) {
    installExample();
    Plugin plugin(TARVO_LIBRARY);
    const std::string state = plugin.chunk();
    for (const auto& [rate, frames] : {std::pair{192000.0f, 4096}, {44100.0f, 1}, {96000.0f, 333}, {48000.0f, 512}}) {
        plugin.setSampleRate(rate);
        plugin.setBlockSize(frames);
        const Signal output = plugin.process({loop})[0];
        // The loop is not resampled for the other rates, so only its loudness is compared, within
        // 6 dB.
        EXPECT_NEAR(decibels(rms(output) / rms(loop)), 0.0, 6.0) << rate;
    }
    EXPECT_EQ(plugin.chunk(), state);
}

TEST_F(Hosts, ProcessBeforeOpeningBeforeResumingAndAfterSuspending) {
    installExample();
    // With .start = false, opening and resuming are left to the test, so the next block reaches a
    // plug-in that is not yet open.
    Plugin plugin(TARVO_LIBRARY, {.start = false});
    EXPECT_TRUE(allFinite(playBlock(plugin, loop)));
    plugin.open();
    plugin.setParameter(1, 0.3f);
    const std::string state = plugin.chunk();
    // Each turn plays a block and then makes the call. The blocks thus follow the opening, a
    // resume, one suspend, a second suspend in a row, and a resume; nothing is played after the
    // last call.
    for (const auto next : {&Plugin::resume, &Plugin::suspend, &Plugin::suspend, &Plugin::resume, &Plugin::resume}) {
        EXPECT_NEAR(decibels(rms(playBlock(plugin, loop)) / rms(loop)), 0.0, 6.0);
        (plugin.*next)();
    }
    EXPECT_EQ(plugin.chunk(), state);
}

TEST_F(Hosts, LeaveNoNoteHanging) {
    // Sends the release and then plays one silent block of `frames`. The frame may lie outside
    // that block: 64 in a block of 64 is the first one past its end.
    const auto releaseInBlock = [](Plugin& plugin, int frame, std::size_t frames) {
        plugin.sendMidi(kNoteOff, frame);
        playBlock(plugin, Signal(frames));
    };
    const std::pair<const char*, std::function<void(Plugin&)>> endings[] = {
        {"in an empty block", [&](Plugin& plugin) { releaseInBlock(plugin, 0, 0); }},
        {"late in a long block", [&](Plugin& plugin) { releaseInBlock(plugin, 4999, 5000); }},
        {"after the end of its block", [&](Plugin& plugin) { releaseInBlock(plugin, 64, 64); }},
        {"before the start of its block", [&](Plugin& plugin) { releaseInBlock(plugin, -1, 64); }},
        {"at another rate",
         [&](Plugin& plugin) {
             plugin.setSampleRate(96000);
             releaseInBlock(plugin, 0, 64);
         }},
        {"at a rate too low to play",
         [&](Plugin& plugin) {
             plugin.setSampleRate(22050);
             // The release arrives while the rate is too low; the note must still be over once the
             // rate is back.
             releaseInBlock(plugin, 0, 64);
             plugin.setSampleRate(48000);
         }},
        {"after a state",
         [&](Plugin& plugin) {
             // Loads the plug-in's own state while the note sounds. The release comes only
             // afterwards and must still find the note.
             plugin.setChunk(plugin.chunk());
             releaseInBlock(plugin, 0, 64);
         }},
        {"by the panic button",
         [](Plugin& plugin) {
             // Controller 123 is MIDI's "all notes off", so no release of the single key is sent.
             plugin.sendMidi({0xB0, 123, 0});
         }},
        {"by a suspend",
         [](Plugin& plugin) {
             plugin.suspend();
             plugin.resume();
         }},
    };
    installGate();
    for (const auto& [name, endNote] : endings) {
        SCOPED_TRACE(name);
        Plugin plugin(TARVO_LIBRARY);
        // The gate must be closed before the note and open during it; otherwise the silence at the
        // end would not show that the note has ended.
        EXPECT_LT(settledGain(plugin), kSilence);
        plugin.sendMidi(kNoteOn);
        EXPECT_GT(settledGain(plugin), 0.1f);
        endNote(plugin);
        EXPECT_LT(settledGain(plugin), kSilence);
    }
}

TEST_F(Hosts, CloseManyInstancesInAnyOrderAndLoadTheLibraryAgain) {
    constexpr int kInstances = 32;
    installExample();
    std::vector<std::string> states(kInstances);
    std::vector<Values> values(kInstances);

    // A stride that shares no factor with their number visits every instance.
    for (const int stride : {1, 13, kInstances - 1}) {
        std::vector<std::unique_ptr<Plugin>> plugins;
        for (int index = 0; index < kInstances; ++index) {
            const Plugin& plugin = *plugins.emplace_back(std::make_unique<Plugin>(TARVO_LIBRARY));
            // The first stride gives each instance its values and saves its state on closing. The
            // later strides load that state and must find the same values.
            if (states[index].empty()) {
                automate(plugin, index);
                values[index] = valuesOf(plugin);
            } else {
                plugin.setChunk(states[index]);
            }
        }
        for (int turn = 1; turn <= kInstances; ++turn) {
            // Stride 1 closes 0, 1, 2 and so on; 13 begins with 12, 25, 6; 31 counts down from 30
            // to 0 and takes 31 last.
            const int index = (turn * stride + kInstances - 1) % kInstances;
            Plugin& plugin = *plugins[index];
            plugin.idle();
            EXPECT_TRUE(allFinite(playBlock(plugin, noise(512, 0.5f))));
            // Some neighbours are already closed by now, so this also shows that instances do not
            // share their values.
            EXPECT_THAT(valuesOf(plugin), areNear(values[index])) << index;
            states[index] = plugin.chunk();
            plugins[index].reset();
        }
        // With the last instance gone the library must be unloaded, so the next stride loads it
        // from scratch.
        EXPECT_FALSE(isLibraryLoaded(TARVO_LIBRARY));
    }
}

struct HostsThreads : Hosts {
    /// A few blocks, with a note that begins in one round and ends in the next.
    static Step audioOf(Plugin& plugin) {
        // The step keeps a reference, so the plug-in must outlive the threads that run it.
        return [&plugin](int round) {
            plugin.sendMidi(round % 2 == 0 ? kNoteOn : kNoteOff);
            for (int block = 0; block < 16; ++block) {
                EXPECT_TRUE(allFinite(playBlock(plugin, noise(128, 0.5f))));
                std::this_thread::yield();
            }
        };
    }

    static Step automationOf(const Plugin& plugin) {
        return [&plugin](int round) {
            for (int pass = 0; pass < 8; ++pass) {
                automate(plugin, round + pass);
                // Asks for a parameter's text in between, so that reading overlaps with the audio
                // as well.
                plugin.text(effGetParamDisplay, pass % plugin.effect().numParams);
                std::this_thread::yield();
            }
        };
    }

    static Values valuesIn(const std::string& state) {
        // Loads the state into a fresh instance, so the answer is what the state holds and not
        // what the saving plug-in has in memory.
        const Plugin plugin(TARVO_LIBRARY);
        plugin.setChunk(state);
        return valuesOf(plugin);
    }
};

TEST_F(HostsThreads, SaveLoadAndAutomateWhileAudioRuns) {
    installExample();
    Plugin plugin(TARVO_LIBRARY);
    // The seeds of the automation thread, round + pass, stay far below 1000, so these values
    // differ from the ones it sets.
    automate(plugin, 1000);
    const Values values = valuesOf(plugin);
    const std::string states[] = {R"({"internalPresetPath": "Cathedral.mvnp"})", plugin.chunk()};

    const Step gui = [&](int round) {
        plugin.idle();
        if (round % 3 == 0)
            plugin.setChunk(states[0]);
    };
    const Step worker = [&](int round) {
        EXPECT_TRUE(mvnjson::parseOrNull(plugin.chunk()).isObject());
        // Alternates between the preset and the saved values, while the GUI step loads only the
        // preset, and the two may overlap.
        plugin.setChunk(states[round % 2]);
    };
    runTogether(30, {gui, worker, audioOf(plugin), automationOf(plugin)});

    // Whether or not the last state has been loaded yet, it is the one that is saved.
    std::jthread([&] { plugin.setChunk(states[1]); }).join();
    // The values must be those of states[1], which replaces whatever the four threads left.
    EXPECT_THAT(valuesIn(plugin.chunk()), areNear(values));
}

TEST_F(HostsThreads, LoseNoNoteOffToSavingAndFormatChanges) {
    installGate();
    Plugin plugin(TARVO_LIBRARY);
    for (int note = 0; note < 6; ++note) {
        const Step gui = [&](int round) {
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, round == 0 ? 96000.0f : 48000.0f);
            // The size doubles from round to round and from note to note: 32 and 64 for the first
            // note, 1024 and 2048 for the sixth. The note begins in round 0 and is released in
            // round 1, while rate and size change.
            plugin.dispatch(effSetBlockSize, 0, 32 << (note + round));
            plugin.chunk();
        };
        runTogether(2, {gui, audioOf(plugin)});
        EXPECT_LT(settledGain(plugin), kSilence);
    }
}

TEST_F(HostsThreads, OpenCloseAndAutomateTheEditorWhileAudioRuns) {
    installExample();
    const auto window = Kit::TopLevelWindow::create("Host", {920, 480});
    ASSERT_NE(window, nullptr) << "There is no display.";

    // The second time, the library has been unloaded after showing its editor.
    for (int load = 0; load < 2; ++load) {
        Plugin plugin(TARVO_LIBRARY);
        const Step gui = [&](int round) {
            // In ten rounds the editor is opened in rounds 0 and 5. The first time there is none
            // to close.
            if (round % 5 == 0) {
                plugin.closeEditor();
                EXPECT_TRUE(plugin.openEditor(window->getNativeHandle()));
            }
            window->processEvents(15);
            plugin.idle();
        };
        const Step saving = [&](int) { EXPECT_NE(plugin.chunk(), ""); };
        runTogether(10, {gui, saving, audioOf(plugin), automationOf(plugin)});

        // The editor follows the host, and writes nothing back.
        automate(plugin, 1000);
        const Values values = valuesOf(plugin);
        // Round 0 reopens the editor after the values were read, so anything it wrote back would
        // show in the state saved below.
        gui(0);
        plugin.closeEditor();
        EXPECT_THAT(valuesIn(plugin.chunk()), areNear(values));
    }
}

TEST_F(HostsThreads, AddAndRemoveInstancesWhileOthersPlay) {
    installExample();
    Plugin first(TARVO_LIBRARY), second(TARVO_LIBRARY);
    const std::string state = first.chunk();
    const Step gui = [&](int round) {
        // This instance lives for one round only, so it is made, automated and closed while the
        // other two play.
        const Plugin passing(TARVO_LIBRARY);
        automate(passing, round);
        first.idle();
    };
    runTogether(10, {gui, audioOf(first), audioOf(second)});
    // The automation of the passing instances must not have reached this one.
    EXPECT_EQ(first.chunk(), state);
}

} // namespace
