// What the shell and an instrument without modules cost: 48 kHz, stereo, blocks of 512 frames.
#include "tests/support/product/TestProduct.h"

#include <benchmark/benchmark.h>

namespace {

// Starts a product from an empty preset and times its host processing one block per iteration,
// once for each oversampling setting from 0 to 2.
void emptyProduct(benchmark::State& state) {
    Testing::TestProduct product;
    product.content.writePreset("Init.mvnp", "{}");
    product.start();
    product.engine().setOversampling(static_cast<int>(state.range(0)));

    const int frames = product.settings.blockSize;
    Testing::Signal input = Testing::noise(frames), left(frames), right(frames);
    float* inputs[] = {input.data(), input.data()};
    float* outputs[] = {left.data(), right.data()};
    for ([[maybe_unused]] auto step : state)
        product.host->process(inputs, outputs, frames);

    // A block of 512 frames at 48 kHz lasts 10.67 ms, so an iteration that takes 0.1067 ms of
    // processor time is reported as 1 percent.
    const double secondsPerBlock = frames / static_cast<double>(product.settings.sampleRate);
    using benchmark::Counter;
    state.counters["percentOfCore"] =
        Counter(secondsPerBlock / 100, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

BENCHMARK(emptyProduct)->ArgName("stages")->DenseRange(0, 2);

} // namespace
