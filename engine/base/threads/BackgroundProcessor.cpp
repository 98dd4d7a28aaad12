#include "engine/base/threads/BackgroundProcessor.h"

#include "platform/os/Process.h"

namespace Mvn {

BackgroundProcessor::BackgroundProcessor() : worker([this] { threadLoop(); }) {}

BackgroundProcessor::~BackgroundProcessor() {
    stop();
}

void BackgroundProcessor::trigger() {
    {
        const std::lock_guard lock(mutex);
        pending = running;
    }
    condition.notify_all();
}

void BackgroundProcessor::waitUntilIdle() {
    if (!pending)
        return;
    std::unique_lock lock(mutex);
    condition.wait(lock, [this] { return !pending; });
}

void BackgroundProcessor::stop() {
    {
        const std::lock_guard lock(mutex);
        running = false;
        pending = false;
    }
    condition.notify_all();
    if (worker.joinable())
        worker.join();
}

void BackgroundProcessor::threadLoop() {
    Fendrel::raiseCurrentThreadPriority();

    std::unique_lock lock(mutex);
    while (true) {
        condition.wait(lock, [this] { return pending || !running; });
        if (!running)
            return;
        try {
            process();
        } catch (...) {
            // Leaving the thread, it would end the host.
        }
        pending = false;
        condition.notify_all();
    }
}

} // namespace Mvn
