#include "engine/project/SampleServices.h"

#include <algorithm>

namespace Mvn {

SampleLoaderThread::~SampleLoaderThread() {
    {
        const std::scoped_lock lock(mutex);
        isStopping = true;
    }
    condition.notify_one();
    if (worker.joinable())
        worker.join();
}

void SampleLoaderThread::start(int64_t queueSize) {
    constexpr int64_t kMaxQueueSize = 1 << 20;
    const std::scoped_lock lock(mutex);
    if (worker.joinable())
        return;
    requests.emplace(static_cast<size_t>(std::clamp<int64_t>(queueSize, 1, kMaxQueueSize)) + 1);
    worker = std::thread(&SampleLoaderThread::threadLoop, this);
}

bool SampleLoaderThread::post(Request request) {
    const std::scoped_lock lock(mutex);
    if (!requests || !requests->push(std::move(request)))
        return false;
    condition.notify_one();
    return true;
}

void SampleLoaderThread::threadLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex);
            condition.wait(lock, [this] { return isStopping || !requests->isEmpty(); });
            if (isStopping)
                return;
        }
        try {
            if (const auto request = requests->pop())
                (*request)->run();
        } catch (const std::exception&) {
            // One sample that does not load must end neither the others nor the host.
        }
    }
}

} // namespace Mvn
