// How long a host waits for the example product. `tarvo-host bench` tells what its sound costs.
#include "tests/support/kit/FrameDriver.h"
#include "tests/support/product/Example.h"

#include <benchmark/benchmark.h>

namespace {

void createAndOpen(benchmark::State& state) {
    Testing::ExampleProduct product;
    for ([[maybe_unused]] auto step : state)
        product.restart();
}
BENCHMARK(createAndOpen)->Unit(benchmark::kMillisecond);

/// The skin is loaded anew each time, since the only instance takes it along when it goes.
void createOpenAndPaintEditor(benchmark::State& state) {
    Testing::FrameDriver ui;
    Testing::ExampleProduct product;
    for ([[maybe_unused]] auto step : state) {
        product.restart();
        product.host->openEditor(ui.getNativeParent());
        ui.paint();
    }
}
BENCHMARK(createOpenAndPaintEditor)->Unit(benchmark::kMillisecond);

} // namespace
