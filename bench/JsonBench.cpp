// Parsing and writing a state of the kind that hosts hand over: modules with settings, parameters and links.
#include "engine/base/json/Parser.h"

#include <benchmark/benchmark.h>

namespace {

// Builds a synthetic state of 200 modules and measures both directions, text to value and value to
// text. Both benchmarks start from instrumentState, so their throughput in bytes refers to the
// same document.
mvnjson::value moduleState(int index) {
    mvnjson::value state = mvnjson::parseOrNull(R"({
        "pluginName": "Stereo Chorus", "instanceName": "Chorus", "programName": "Slow and wide", "path": "@Chorus",
        "settings": {"dryWetDezipperTime": 20.0, "clearOnTransportStop": true, "oversampling": 2},
        "links": [{"e": true, "k": 1.0, "m": 0.0, "M": 0.75, "p": 3, "t": 1, "uid": "20240101120000"}]})");
    // Makes each uid unique, from 20240101120000 for the first module to 20240101120199 for the
    // last.
    state["uid"] = std::to_string(20240101120000 + index);
    // Values are repeatable fractions from 0 up to, but not including, 1. Module 2, parameter 3
    // gives 113 % 101 = 12, so 12 / 101, about 0.119.
    for (int parameter = 0; parameter < 24; ++parameter)
        state["parameters"].append((index * 31 + parameter * 17) % 101 / 101.0);
    return state;
}

mvnjson::value instrumentState() {
    mvnjson::value state;
    for (int index = 0; index < 200; ++index)
        state["effects"].append(moduleState(index));
    return state;
}

/// Includes freeing the value.
void parseState(benchmark::State& state) {
    const std::string text = instrumentState().serialize();
    for (auto _ : state)
        benchmark::DoNotOptimize(mvnjson::parseOrNull(text));
    state.SetBytesProcessed(state.iterations() * std::ssize(text));
}
BENCHMARK(parseState);

void writeState(benchmark::State& state) {
    const mvnjson::value json = instrumentState();
    for (auto _ : state)
        benchmark::DoNotOptimize(json.serialize());
    // Serializes once more, after the timing has ended, to learn the length of the text.
    state.SetBytesProcessed(state.iterations() * std::ssize(json.serialize()));
}
BENCHMARK(writeState);

} // namespace
