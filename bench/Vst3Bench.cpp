// What the two shipped libraries cost over the installed content: 48 kHz, stereo, blocks of 512 frames. They take turns
// block by block, so that whatever else the machine does falls on both alike.
#include "plugins/product/Tarvo.h"
#include "tests/support/Signals.h"
#include "tools/host/Plugin.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace {

constexpr int kFrames = 512;

/// The median time of a block.
class Stopwatch {
public:
    // Each call adds one time to the list, on a clock that does not jump when the system time is
    // set.
    void time(const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }

    // Sorts the times in place and takes the one at half the count, so 10000 times give the one at
    // index 5000. At least one time must have been taken.
    double median() {
        std::ranges::sort(microseconds);
        return microseconds[microseconds.size() / 2];
    }

private:
    std::vector<double> microseconds;
};

void vst3AgainstVst2(benchmark::State& state) {
    if (!juce::File(Mvn::builtInContentFolder()).getChildFile(Mvn::Tarvo::kArchiveName).exists())
        return state.SkipWithError("No content is installed. XDG_DATA_HOME says where to look.");

    // Declared before both plug-ins, so JUCE's message manager is there when they are created and
    // goes after them.
    const juce::ScopedJuceInitialiser_GUI guiServices;
    Host::Plugin vst2(TARVO_LIBRARY);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, TARVO_BUNDLE);
    const auto vst3 = format.createInstanceFromDescription(*types[0], vst2.settings().sampleRate, kFrames);
    vst3->prepareToPlay(vst2.settings().sampleRate, kFrames);

    const Testing::Signal input = Testing::noise(kFrames);
    // Both libraries work in place on these two buffers: `channels` and `block` merely point into
    // them.
    Testing::Signal left = input, right = input;
    float* channels[] = {left.data(), right.data()};
    juce::AudioBuffer<float> block(channels, 2, kFrames);
    juce::MidiBuffer midi;
    Stopwatch vst2Time, vst3Time;
    for ([[maybe_unused]] auto step : state) {
        // Refilled outside the timed call. Otherwise the second library would hear the output of
        // the first.
        left = right = input;
        vst2Time.time([&] { vst2.process(channels, channels, kFrames); });
        left = right = input;
        vst3Time.time([&] { vst3->processBlock(block, midi); });
    }
    state.counters["vst2Microseconds"] = vst2Time.median();
    state.counters["vst3Microseconds"] = vst3Time.median();
    // With medians of 100 and 120 microseconds this gives 20.
    state.counters["percentMore"] = 100 * (vst3Time.median() / vst2Time.median() - 1);
}

BENCHMARK(vst3AgainstVst2)->Iterations(10000);

} // namespace
