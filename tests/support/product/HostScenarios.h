// What the tests of the shipped libraries install and how they run a host's threads, for either format.
#pragma once

#include "engine/base/json/Parser.h"
#include "engine/effects/utility/GainEffect.h"
#include "tests/support/Signals.h"
#include "tests/support/product/ShippedLibrary.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace Testing {

using Step = std::function<void(int round)>;

/// Runs the first step on this thread and each other one on a thread of its own. All begin every round together.
/// While the first thread waits for the others, it runs `idle` over and over, if there is one: a host's message thread
/// goes on serving the threads that wait for it.
inline void runTogether(int rounds, const std::vector<Step>& steps, const std::function<void()>& idle = {}) {
    std::mutex mutex;
    std::condition_variable changed;
    const std::ptrdiff_t count = std::ssize(steps);
    std::ptrdiff_t arrivals = 0;
    const auto waitFor = [&](std::unique_lock<std::mutex>& lock, const std::function<bool()>& isDone,
                             const std::function<void()>& whileWaiting) {
        if (!whileWaiting)
            return changed.wait(lock, isDone);
        while (!changed.wait_for(lock, std::chrono::milliseconds(1), isDone)) {
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    };
    // The last round ends for all together too, so that the first thread serves the others until then.
    const auto run = [&](const Step& step, const std::function<void()>& whileWaiting) {
        for (int round = 0; round <= rounds; ++round) {
            std::unique_lock lock(mutex);
            const std::ptrdiff_t turn = arrivals++ / count;
            changed.notify_all();
            waitFor(
                lock, [&] { return arrivals / count > turn; }, whileWaiting);
            lock.unlock();
            if (round < rounds)
                step(round);
        }
    };
    std::vector<std::jthread> threads;
    for (const Step& step : std::span(steps).subspan(1))
        threads.emplace_back(run, step, std::function<void()>());
    run(steps.front(), idle);
}

/// A value for each of `count` parameters of the example that depends on `seed`. Its on-off switches get 0 or 1.
inline std::vector<float> exampleAutomation(int count, int seed) {
    std::vector<float> values = noise(static_cast<std::size_t>(count), 0.5f, static_cast<unsigned>(seed + 1));
    for (const int onOffSwitch : {0, 2, 16})
        if (onOffSwitch < count)
            values[onOffSwitch] = std::copysign(0.5f, values[onOffSwitch]);
    for (float& value : values)
        value += 0.5f;
    return values;
}

struct HostScenarios : ShippedLibrary {
    void installExample() const {
        remove(installed / "data.mvnz");
        copy(Fendrel::toPath(TARVO_EXAMPLE), installed / "data.mvnz", std::filesystem::copy_options::recursive);
    }

    /// An envelope lets the input through while a note is held, so that one that hangs is heard.
    void installGate() {
        mvnjson::value preset = mvnjson::parseOrNull(TestContent::gainState(0.5f));
        preset["mods"] = mvnjson::parseOrNull(R"([{"path": "@ADSR", "uid": "envelope", "processingLevel": 1,
            "pluginSettings": {"globalTriggeringMode": 3, "minReleaseTime": 10, "maxReleaseTime": 10},
            "links": [{"uid": "gain", "k": 1, "p": )" +
                                              std::to_string(Mvn::GainEffect::kGain) + "}]}]");
        content.write("presets/Init.mvnp", preset.serialize());
        install();
    }
};

} // namespace Testing
