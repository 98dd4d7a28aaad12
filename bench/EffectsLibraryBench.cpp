// The cost of each library effect at its defaults: 48 kHz, stereo, host blocks of 512 frames cut into pieces of 128.
#include "dsp/maths/Denormals.h"
#include "effects-library/Catalogue.h"
#include "effects-library/blocks/generators/Random.h"

#include <benchmark/benchmark.h>

#include <array>

namespace Nimb::T7M {
namespace {

// Registers one benchmark for each catalogue entry during static initialisation, before main runs,
// and sends them all through runEffect. Each run creates its own effect, initialises it with a
// host description and feeds it the same block of noise over and over.
constexpr float kSampleRate = 48000.0f;
constexpr int kBlockFrames = 512;
constexpr int kPieceFrames = 128;

void runEffect(benchmark::State& state, const CatalogueEntry* entry) {
    // Declared before the effect, which is given its address, so it is also destroyed after it.
    T7HostInfo host;
    host.maxBlockSize = kPieceFrames;
    host.setSampleRate(kSampleRate);
    const auto effect = entry->create(nullptr);
    effect->init(&host);

    std::array<std::array<float, kBlockFrames>, 4> buffers{};
    kvRandom::fillBipolar(buffers[0]);
    kvRandom::fillBipolar(buffers[1]);
    const float* const inputs[] = {buffers[0].data(), buffers[1].data()};
    float* const outputs[] = {buffers[2].data(), buffers[3].data()};

    const Fendrel::Dsp::ScopedFlushToZero flushToZero;
    for ([[maybe_unused]] auto iteration : state) {
        // Four pieces at offsets 0, 128, 256 and 384. The buffer pointers stay the same and the
        // offset selects the piece.
        for (int offset = 0; offset < kBlockFrames; offset += kPieceFrames) {
            int flags = 0;
            effect->process(inputs, outputs, kPieceFrames, &flags, offset);
            // The song position moves on with each piece, as it would while a host plays.
            host.songPositionBeats += kPieceFrames * host.beatsPerSample;
        }
        benchmark::DoNotOptimize(buffers);
    }
    // Seconds of processor time for 100 seconds of audio.
    state.counters["percentOfCore"] = {kBlockFrames / kSampleRate / 100.0,
                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}

[[maybe_unused]] const bool kRegistered = [] {
    // The benchmarks keep the address of the entry, so the catalogue must outlive the run.
    for (const CatalogueEntry& entry : effectCatalogue())
        benchmark::RegisterBenchmark(entry.typeId.c_str(), runEffect, &entry)->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
} // namespace Nimb::T7M
