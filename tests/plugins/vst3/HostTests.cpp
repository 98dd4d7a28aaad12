// The shipped VST3 library, treated as hosts really treat it, through JUCE's own VST3 host.
#include "tests/support/bridge/FakeEffect.h"
#include "tests/support/bridge/Vst3Bundle.h"
#include "tests/support/product/HostScenarios.h"
#include "tools/host/DemoLoop.h"

#include <gmock/gmock.h>

namespace {

using namespace Testing;
using Plugin = juce::AudioPluginInstance;
using Values = std::vector<float>;

constexpr int kSecond = 48000;
constexpr float kSilence = 1e-4f;

/// The engine's own parameters, which come before the bypass switch and the MIDI controllers.
std::vector<juce::AudioProcessorParameter*> engineParameters(const Plugin& plugin) {
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (juce::AudioProcessorParameter* parameter : plugin.getParameters()) {
        // Relies on the order of the list: whatever follows the bypass switch is left out.
        if (parameter == plugin.getBypassParameter())
            break;
        parameters.push_back(parameter);
    }
    return parameters;
}

Values valuesOf(const Plugin& plugin) {
    Values values;
    for (const juce::AudioProcessorParameter* parameter : engineParameters(plugin))
        values.push_back(parameter->getValue());
    return values;
}

void automate(const Plugin& plugin, int seed) {
    const auto parameters = engineParameters(plugin);
    const Values values = exampleAutomation(static_cast<int>(parameters.size()), seed);
    // Sets the values as a host does, without a gesture or a notification, and from whichever
    // thread calls.
    for (std::size_t index = 0; index < parameters.size(); ++index)
        parameters[index]->setValue(values[index]);
}

// Compares element by element and also fails if the counts differ.
auto areNear(const Values& values) {
    return testing::Pointwise(testing::FloatNear(1e-5f), values);
}

juce::MemoryBlock stateOf(Plugin& plugin) {
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    return state;
}

void restore(Plugin& plugin, const juce::MemoryBlock& state) {
    plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

/// `input` in blocks of `frames`.
Signal play(Plugin& plugin, SignalView input, std::size_t frames = 512) {
    Signal heard;
    for (std::size_t start = 0; start < input.size(); start += frames) {
        // The last block is cut to what is left: 48000 frames in blocks of 512 make 93 full blocks
        // and one of 384.
        const Signal block = playVst3Block(plugin, input.subspan(start, std::min(frames, input.size() - start)));
        heard.insert(heard.end(), block.begin(), block.end());
    }
    return heard;
}

/// What a steady 1 has become after a second.
float settledGain(Plugin& plugin) {
    return play(plugin, constant(kSecond, 1.0f)).back();
}

double levelChange(Plugin& plugin, SignalView input, std::size_t frames = 512) {
    // The change in decibels from input to output: 0 means equally loud, and half the amplitude is
    // about -6.
    return decibels(rms(play(plugin, input, frames)) / rms(input));
}

juce::MidiBuffer noteAt(bool isOn, int frame = 0) {
    juce::MidiBuffer midi;
    // The velocity is a uint8 to pick JUCE's overload for 0 to 127; the other one takes a float
    // from 0 to 1.
    midi.addEvent(isOn ? juce::MidiMessage::noteOn(1, 60, juce::uint8{100}) : juce::MidiMessage::noteOff(1, 60), frame);
    return midi;
}

/// JUCE's, and so the library's, for as long as it lives. The last one to go lets the library be unloaded.
struct Vst3Hosts : HostScenarios {
    // Returns the instance prepared for 48000 and blocks of 512, or null after recording a
    // failure.
    std::unique_ptr<Plugin> load() const {
        auto plugin = loadVst3Bundle(TARVO_BUNDLE);
        EXPECT_NE(plugin, nullptr);
        if (plugin != nullptr)
            plugin->prepareToPlay(kSecond, 512);
        return plugin;
    }

    const Signal loop = Host::makeDemoLoop(kSecond / 2, kSecond, 120.0)[0];
    // Optional, so that a test can end JUCE's message thread and begin a new one within its run.
    std::optional<MessageThread> messageThread{std::in_place};
};

TEST_F(Vst3Hosts, SendEmptyBlocksAndLongerOnesThanAnnounced) {
    installExample();
    const Signal expected = play(*load(), loop);
    // Without an audible reference, two silent results would pass as equal.
    ASSERT_GT(peak(expected), 0.1f);

    const auto plugin = load();
    Signal heard;
    // The lengths add up to the 24000 frames of the loop. Two of them exceed the announced 512,
    // and the empty ones must neither lose nor repeat a frame.
    for (const std::size_t frames : {0, 512, 0, 0, 1024, 0, 16384, 0, 6080}) {
        // What has been heard so far is also the position in the input, as a block returns as many
        // frames as it is given.
        const Signal output = playVst3Block(*plugin, SignalView(loop).subspan(heard.size(), frames));
        heard.insert(heard.end(), output.begin(), output.end());
    }
    EXPECT_LT(largestDifference(heard, expected), 1e-5f);
}

TEST_F(Vst3Hosts, ChangeTheFormatWithoutASuspend) {
    installExample();
    const auto plugin = load();
    const juce::MemoryBlock state = stateOf(*plugin);
    // Goes from one format straight to the next without releaseResources(), with blocks down to a
    // single frame, and ends at the format it began with.
    for (const auto& [rate, frames] : {std::pair{192000, 4096}, {44100, 1}, {96000, 333}, {48000, 512}}) {
        plugin->prepareToPlay(rate, frames);
        EXPECT_NEAR(levelChange(*plugin, loop, frames), 0.0, 6.0) << rate;
    }
    // The format is no part of the state, so the bytes must not have changed.
    EXPECT_EQ(stateOf(*plugin), state);
}

TEST_F(Vst3Hosts, ProcessBeforePreparingAndAfterReleasing) {
    installExample();
    // Bypasses load(), which would already have prepared the instance.
    const auto plugin = loadVst3Bundle(TARVO_BUNDLE);
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(allFinite(playVst3Block(*plugin, loop)));
    engineParameters(*plugin)[1]->setValue(0.3f);
    const juce::MemoryBlock state = stateOf(*plugin);
    const std::function<void()> prepare = [&] { plugin->prepareToPlay(kSecond, 512); };
    const std::function<void()> release = [&] { plugin->releaseResources(); };
    // Release and prepare each come twice in a row, as a repeated call must do no harm. The
    // sequence ends prepared, which the level check below needs.
    for (const auto* next : {&prepare, &release, &release, &prepare, &prepare}) {
        (*next)();
        const Signal output = playVst3Block(*plugin, SignalView(loop).first(512));
        EXPECT_TRUE(allFinite(output));
    }
    EXPECT_NEAR(levelChange(*plugin, loop), 0.0, 6.0);
    EXPECT_EQ(stateOf(*plugin), state);
}

TEST_F(Vst3Hosts, LeaveNoNoteHanging) {
    // Sends the note-off at `frame` of a block of `frames`. The cases include a block with no
    // frames, the last frame of a block longer than announced, and frame 64 of a block whose last
    // frame is 63.
    const auto releaseInBlock = [](Plugin& plugin, int frame, std::size_t frames) {
        juce::MidiBuffer midi = noteAt(false, frame);
        playVst3Block(plugin, Signal(frames), midi);
    };
    const std::pair<const char*, std::function<void(Plugin&)>> endings[] = {
        {"in an empty block", [&](Plugin& plugin) { releaseInBlock(plugin, 0, 0); }},
        {"late in a long block", [&](Plugin& plugin) { releaseInBlock(plugin, 4999, 5000); }},
        {"after the end of its block", [&](Plugin& plugin) { releaseInBlock(plugin, 64, 64); }},
        {"at another rate",
         [&](Plugin& plugin) {
             // The note-off arrives while the plug-in runs at another rate, and the result is
             // judged back at the usual one.
             plugin.prepareToPlay(96000, 512);
             releaseInBlock(plugin, 0, 64);
             plugin.prepareToPlay(kSecond, 512);
         }},
        {"at a rate too low to play",
         [&](Plugin& plugin) {
             plugin.prepareToPlay(22050, 512);
             releaseInBlock(plugin, 0, 64);
             plugin.prepareToPlay(kSecond, 512);
         }},
        {"after a state",
         [&](Plugin& plugin) {
             // Loads the instance's own state while the note sounds, so nothing but the loading
             // itself could make it miss the note-off.
             restore(plugin, stateOf(plugin));
             releaseInBlock(plugin, 0, 64);
         }},
        {"by a suspend",
         [](Plugin& plugin) {
             // No note-off is sent here: the suspend alone has to end the note.
             plugin.releaseResources();
             plugin.prepareToPlay(kSecond, 512);
         }},
    };
    installGate();
    for (const auto& [name, endNote] : endings) {
        SCOPED_TRACE(name);
        const auto plugin = load();
        // The gate is silent before the note, open for as long as it is held, and silent again
        // after the ending. The middle check keeps a plug-in that never sounds from passing.
        EXPECT_LT(settledGain(*plugin), kSilence);
        juce::MidiBuffer midi = noteAt(true);
        playVst3Block(*plugin, Signal(64), midi);
        EXPECT_GT(settledGain(*plugin), 0.1f);
        endNote(*plugin);
        EXPECT_LT(settledGain(*plugin), kSilence);
    }
}

TEST_F(Vst3Hosts, CloseManyInstancesInAnyOrderAndLoadTheLibraryAgain) {
    constexpr int kInstances = 32;
    installExample();
    std::vector<juce::MemoryBlock> states(kInstances);
    std::vector<Values> values(kInstances);
    // A VST3 bundle on Linux keeps its binary under Contents, in a folder for the architecture,
    // named after the bundle.
    const std::string library = (std::filesystem::path(TARVO_BUNDLE) / "Contents" / "x86_64-linux" /
                                 (std::filesystem::path(TARVO_BUNDLE).stem().string() + ".so"))
                                    .string();

    // A stride that shares no factor with their number visits every instance.
    for (const int stride : {1, 13, kInstances - 1}) {
        // Begins JUCE anew for this pass, since the previous one ended it to have the library
        // unloaded.
        messageThread.emplace();
        std::vector<std::unique_ptr<Plugin>> plugins;
        for (int index = 0; index < kInstances; ++index) {
            Plugin& plugin = *plugins.emplace_back(load());
            // The first pass gives each instance values of its own; the later ones restore what
            // the pass before has saved.
            if (states[index].isEmpty()) {
                automate(plugin, index);
                values[index] = valuesOf(plugin);
            } else {
                restore(plugin, states[index]);
            }
        }
        for (int turn = 1; turn <= kInstances; ++turn) {
            // Stride 1 closes 0, 1, 2 and so on; 13 closes 12, 25, 6; 31 runs backwards from 30 to
            // 0 and closes 31 last.
            const int index = (turn * stride + kInstances - 1) % kInstances;
            Plugin& plugin = *plugins[index];
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            EXPECT_TRUE(allFinite(playVst3Block(plugin, noise(512, 0.5f))));
            // Closing the others must not have touched this instance's values.
            EXPECT_THAT(valuesOf(plugin), areNear(values[index])) << index;
            states[index] = stateOf(plugin);
            plugins[index].reset();
        }
        // All instances are closed by now, so this lets go of the last hold on the library.
        messageThread.reset();
        EXPECT_FALSE(isLibraryLoaded(library));
    }
}

struct Vst3HostsThreads : Vst3Hosts {
    /// A few blocks, with a note that begins in one round and ends in the next.
    static Step audioOf(Plugin& plugin) {
        return [&plugin](int round) {
            // The note goes on in even rounds and off in odd ones.
            juce::MidiBuffer midi = noteAt(round % 2 == 0);
            for (int block = 0; block < 16; ++block) {
                // The seed differs from block to block: round 0 uses 1 to 16, round 1 goes on with
                // 17 to 32.
                EXPECT_TRUE(allFinite(playVst3Block(plugin, noise(128, 0.5f, round * 16 + block + 1), midi)));
                std::this_thread::yield();
            }
        };
    }

    static Step automationOf(const Plugin& plugin) {
        return [&plugin](int round) {
            for (int pass = 0; pass < 8; ++pass) {
                automate(plugin, round + pass);
                std::this_thread::yield();
            }
        };
    }

    // Passed to runTogether(), so that calls from other threads that need the message thread can
    // be answered.
    static void serveOtherThreads() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }

    /// JUCE's host asks for texts on the message thread, and lets other threads wait for it meanwhile.
    static void runMessageLoop(const Plugin& plugin, int milliseconds) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
        for (const juce::AudioProcessorParameter* parameter : engineParameters(plugin))
            EXPECT_FALSE(parameter->getCurrentValueAsText().isEmpty());
    }

    Values valuesIn(const juce::MemoryBlock& state) const {
        // Judges a state by what a fresh instance makes of it, not by its bytes.
        const auto plugin = load();
        restore(*plugin, state);
        return valuesOf(*plugin);
    }
};

TEST_F(Vst3HostsThreads, SaveLoadAndAutomateWhileAudioRuns) {
    installExample();
    const auto plugin = load();
    const juce::MemoryBlock untouched = stateOf(*plugin);
    automate(*plugin, 1000);
    const Values values = valuesOf(*plugin);
    // The host hands the new values to the processor with a block, so without this one the second
    // state could miss them.
    playVst3Block(*plugin, Signal(64));
    const juce::MemoryBlock states[] = {untouched, stateOf(*plugin)};

    const Step gui = [&](int round) {
        runMessageLoop(*plugin, 1);
        if (round % 3 == 0)
            restore(*plugin, states[0]);
    };
    const Step saving = [&](int round) {
        EXPECT_GT(stateOf(*plugin).getSize(), 160u);
        // Alternates between the untouched and the automated state, while the GUI step restores
        // the untouched one in every third round.
        restore(*plugin, states[round % 2]);
    };
    runTogether(30, {gui, saving, audioOf(*plugin), automationOf(*plugin)}, serveOtherThreads);

    // Whether or not the last state has been loaded yet, it is the one that is saved.
    std::atomic<bool> isRestored = false;
    // The flag is set after restore() has returned. Meanwhile this thread must keep serving
    // messages, as the worker may be waiting for it.
    const std::jthread worker([&] { restore(*plugin, states[1]), isRestored = true; });
    while (!isRestored)
        serveOtherThreads();
    EXPECT_THAT(valuesIn(stateOf(*plugin)), areNear(values));
}

TEST_F(Vst3HostsThreads, OpenCloseAndAutomateTheEditorWhileAudioRuns) {
    installExample();
    // The second time, the library has been unloaded after showing its editor.
    for (int load = 0; load < 2; ++load) {
        messageThread.emplace();
        // The loop's counter hides the method's name, hence this->.
        const auto plugin = this->load();
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const Step gui = [&](int round) {
            if (round % 5 == 0) {
                // The old editor must go first: JUCE returns the existing one while it lives, and
                // the reset below would then delete the very editor it had just been given.
                editor.reset();
                editor.reset(plugin->createEditorIfNeeded());
                ASSERT_NE(editor, nullptr);
                editor->setVisible(true);
                editor->addToDesktop(0);
            }
            runMessageLoop(*plugin, 15);
        };
        const Step saving = [&](int) { EXPECT_GT(stateOf(*plugin).getSize(), 160u); };
        runTogether(10, {gui, saving, audioOf(*plugin), automationOf(*plugin)}, serveOtherThreads);

        // JUCE's host hands what other threads set to the edit controller later, on a timer or as it saves, after
        // what the message thread has set since: let the automation thread's values land before the last ones.
        stateOf(*plugin);
        // The editor follows the host, and writes nothing back.
        automate(*plugin, 1000);
        const Values values = valuesOf(*plugin);
        // Round 0 is one that opens the editor anew, so it starts up with the values already set.
        gui(0);
        editor.reset();
        // The host hands the values to the processor with the next block.
        playVst3Block(*plugin, Signal(64));
        EXPECT_THAT(valuesIn(stateOf(*plugin)), areNear(values));
    }
}

TEST_F(Vst3HostsThreads, AddAndRemoveInstancesWhileOthersPlay) {
    installExample();
    const auto first = load();
    const auto second = load();
    const juce::MemoryBlock state = stateOf(*first);
    const Step gui = [&](int round) {
        // Lives for one round: it is created, automated and destroyed while the other two play.
        const auto passing = load();
        automate(*passing, round);
        runMessageLoop(*first, 1);
    };
    runTogether(10, {gui, audioOf(*first), audioOf(*second)}, serveOtherThreads);
    // Neither the notes and noise played nor the passing instances may have left a trace in the
    // state.
    EXPECT_EQ(stateOf(*first), state);
}

} // namespace
