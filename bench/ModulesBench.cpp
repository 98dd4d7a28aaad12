// The cost of each module type, with one note held: 48 kHz, stereo, host blocks of 512 frames. Each type runs at its
// defaults, with its own parameters moved by an LFO ("/modulated"), and on silence after a loud passage
// ("/silenceAfterLoud"), which must cost no more than the passage. scripts/bench-types prints them in one table.
#include "bench/TypeSetups.h"
#include "engine/base/audio-files/WavFile.h"
#include "engine/filters/Filters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using namespace Testing;
using Bench::kBlockFrames;

/// What every module hears, one block over and over.
StereoSignal loudBlock() {
    return {noise(kBlockFrames, Bench::kInputAmplitude, 1), noise(kBlockFrames, Bench::kInputAmplitude, 2)};
}

void measure(benchmark::State& state, ModuleRig& rig, const StereoSignal& input = loudBlock()) {
    StereoSignal block = input;
    for ([[maybe_unused]] auto iteration : state) {
        block = input;
        float* channels[] = {block.left.data(), block.right.data()};
        rig.processInPlace(channels, kBlockFrames);
        benchmark::DoNotOptimize(block);
    }
    // Seconds of processor time for 100 seconds of audio.
    state.counters["percentOfCore"] = {kBlockFrames / rig.sampleRate() / 100.0,
                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}

void runInSeries(benchmark::State& state, const std::string& typeId, int numModules) {
    ModuleRig rig(Mvn::registerModuleTypes, HostSetup{.blockFrames = kBlockFrames});
    for (int i = 0; i < numModules; ++i)
        rig.add(typeId);
    rig.noteOn();
    measure(state, rig);
}

/// Each LFO moves the speed of the next, and the last one a gain.
void runLinkedLfos(benchmark::State& state) {
    constexpr int kNumLfos = 64;
    ModuleRig rig(Mvn::registerModuleTypes, HostSetup{.blockFrames = kBlockFrames});
    Mvn::MvnPlugin* target = &rig.add("@Gain");
    for (int i = 0; i < kNumLfos; ++i) {
        Mvn::MvnPlugin& lfo = rig.add("lLFO");
        rig.link(lfo, *target, i == 0 ? "Gain" : "Speed");
        target = &lfo;
    }
    measure(state, rig);
}
BENCHMARK(runLinkedLfos)->Name("lLFO/linked:64")->Unit(benchmark::kMicrosecond);

/// Stutters a chord.
void runPlayingAnimator(benchmark::State& state) {
    ModuleRig rig(Mvn::registerModuleTypes, "@MidiStepAnimator",
                  {.state = R"({"steps": [{"noteType": 0.5, "arpType": 0.9, "arpTypeMax": 11}]})"},
                  HostSetup{.blockFrames = kBlockFrames});
    for (const int key : {60, 64, 67})
        rig.noteOn(key);
    measure(state, rig);
}
BENCHMARK(runPlayingAnimator)->Name("@MidiStepAnimator/playing")->Unit(benchmark::kMicrosecond);

void runOversampled(benchmark::State& state, const char* typeId, const char* settings) {
    ModuleRig rig(Mvn::registerModuleTypes, typeId, {.settings = settings}, HostSetup{.blockFrames = kBlockFrames});
    measure(state, rig);
}
BENCHMARK_CAPTURE(runOversampled, Bitcrush, "@Bitcrush", R"({"oversample": true})")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runOversampled, QRDRV, "@QRDRV", R"({"oversample": 3})")->Unit(benchmark::kMicrosecond);

/// With a stereo impulse of 3 s. The time is that of all threads.
void runConvolver(benchmark::State& state) {
    const std::string room = *Fendrel::encodeWav({48000, 2, noise(2 * 3 * 48000, 0.05f)});
    ModuleRig rig(Mvn::registerModuleTypes, "@Convolver", {.state = R"({"impulse1": "impulses/room.mvns"})"},
                  HostSetup{.blockFrames = kBlockFrames, .content = {{"impulses/room.mvns", room}}});
    measure(state, rig);

    // At the pace of a sound card, which leaves the workers their time.
    using Clock = std::chrono::steady_clock;
    const std::chrono::duration<double> blockTime(kBlockFrames / rig.sampleRate());
    const Signal input = noise(kBlockFrames);
    double slowest = 0.0;
    for (int block = 0; block < 100; ++block) {
        const auto start = Clock::now();
        rig.process(input);
        slowest = std::max(slowest, (Clock::now() - start) / blockTime);
        std::this_thread::sleep_until(start + blockTime);
    }
    state.counters["slowestBlockPercent"] = 100.0 * slowest;
}
BENCHMARK(runConvolver)
    ->Name("@Convolver/3s")
    ->Iterations(4000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

void runWithSweptCutoff(benchmark::State& state, const std::string& typeId) {
    ModuleRig rig(Mvn::registerModuleTypes, typeId, {}, HostSetup{.blockFrames = kBlockFrames});
    rig.link(rig.add("lLFO"), rig.module(), "Cutoff");
    rig.noteOn();
    measure(state, rig);
}

void runModulated(benchmark::State& state, const std::string& typeId) {
    ModuleRig rig(Mvn::registerModuleTypes, typeId, {}, HostSetup{.blockFrames = kBlockFrames});
    if (!Bench::modulateOwnParameters(rig)) {
        state.SkipWithError("no parameters of its own");
        return;
    }
    rig.noteOn();
    measure(state, rig);
}

/// Two seconds of the blocks that the other benchmarks play, then silence for as long as the measurement runs, so
/// that tails ring out into the range of denormal numbers.
void runSilenceAfterLoud(benchmark::State& state, const std::string& typeId) {
    constexpr int kLoudSeconds = 2;
    ModuleRig rig(Mvn::registerModuleTypes, typeId, {}, HostSetup{.blockFrames = kBlockFrames});
    rig.noteOn();
    const StereoSignal loud = loudBlock();
    for (int block = 0; block < kLoudSeconds * static_cast<int>(rig.sampleRate()) / kBlockFrames; ++block)
        rig.process(loud.left, loud.right);
    measure(state, rig, {Signal(kBlockFrames), Signal(kBlockFrames)});
}

void addBenchmark(const std::string& name, const std::string& typeId, int numModules) {
    benchmark::RegisterBenchmark(name.c_str(), runInSeries, typeId, numModules)->Unit(benchmark::kMicrosecond);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const std::string& typeId : Bench::registeredTypeIds()) {
        addBenchmark(typeId, typeId, 1);
        benchmark::RegisterBenchmark((typeId + "/modulated").c_str(), runModulated, typeId)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((typeId + "/silenceAfterLoud").c_str(), runSilenceAfterLoud, typeId)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const int numModules : {10, 100})
        addBenchmark("@Gain/inSeries:" + std::to_string(numModules), "@Gain", numModules);

    Mvn::PluginFactory filters;
    Mvn::registerFilters(filters);
    for (const Mvn::MvnPluginInfo* type : filters.getTypes()) {
        const std::string typeId(type->typeId);
        benchmark::RegisterBenchmark((typeId + "/sweptCutoff").c_str(), runWithSweptCutoff, typeId)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
