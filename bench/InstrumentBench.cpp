// The cost of a whole instrument: 48 kHz, stereo, host blocks of 512 frames.
#include "plugins/product/ModuleTypes.h"
#include "tests/support/modules/InstrumentRig.h"
#include "tests/support/modules/TestModules.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Testing;

// Builds instruments of different shapes, namely effects in series, idle layers and held notes,
// and times how they process blocks of noise. Those benchmarks prepare a rig and hand it to play,
// which holds the timed loop and reports the share of a processor core. Loading is measured apart,
// by setting a saved state again and again.
constexpr int kBlockFrames = 512;

void registerTypes(Mvn::PluginFactory& factory) {
    Mvn::registerModuleTypes(factory);
    registerTestModules(factory);
}

const InstrumentSetup kEffectProduct{.description = R"({"isSynth": false})", .registerTypes = registerTypes};

void addGains(InstrumentRig& rig, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        rig->addEffect("@Gain", {});
}

void play(benchmark::State& state, InstrumentRig& rig) {
    StereoSignal input{noise(kBlockFrames, 0.5f, 1), noise(kBlockFrames, 0.5f, 2)};
    // The copy is made for its size; its contents are cleared before each block.
    StereoSignal output = input;
    float* inputs[] = {input.left.data(), input.right.data()};
    float* outputs[] = {output.left.data(), output.right.data()};
    for ([[maybe_unused]] auto iteration : state) {
        // The clearing is inside the timed loop, so its small cost is part of the result.
        for (float* channel : outputs)
            std::fill_n(channel, kBlockFrames, 0.0f);
        rig.process(inputs, outputs, kBlockFrames);
        benchmark::DoNotOptimize(output);
    }
    // Seconds of processor time for 100 seconds of audio.
    state.counters["percentOfCore"] = {kBlockFrames / rig->getSampleRate() / 100.0,
                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}

void gainsInSeries(benchmark::State& state) {
    InstrumentRig rig(kEffectProduct);
    addGains(rig, state.range());
    play(state, rig);
}

void idleLayers(benchmark::State& state, const char* description) {
    InstrumentRig rig({.description = description, .registerTypes = registerTypes});
    // The layers are named layer0, layer1 and so on, so no two share a name.
    for (std::int64_t i = 0; i < state.range(); ++i)
        rig.addSoundingLayer("layer" + std::to_string(i));
    play(state, rig);
}

void soundingVoices(benchmark::State& state) {
    InstrumentRig rig(kEffectProduct);
    rig.addSoundingLayer("layer");
    // Each note has its own key, 0 to 15 for sixteen voices, and none is released while the blocks
    // are timed.
    for (int note = 0; note < state.range(); ++note)
        rig.noteOn(note);
    play(state, rig);
}

void loadGains(benchmark::State& state) {
    InstrumentRig rig(kEffectProduct);
    rig.load("{}");
    addGains(rig, state.range());
    // Taken once, outside the loop. The state is then set on a rig that already holds the same
    // gains, so the time includes dealing with the modules already there.
    const std::string text = rig->getStateAsString();
    for ([[maybe_unused]] auto iteration : state)
        rig->setState(text);
}

// The run with no gains gives the base cost to subtract from the other two.
BENCHMARK(gainsInSeries)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
// The two captures differ only in dontProcessModsOnIdleLayers, so the gap between their times is
// the effect of that setting.
BENCHMARK_CAPTURE(idleLayers, ticked, R"({"isSynth": false})")->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(idleLayers, resting, R"({"isSynth": false, "dontProcessModsOnIdleLayers": true})")
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(soundingVoices)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadGains)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
