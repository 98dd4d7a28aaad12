// What all instances share for loading samples in the background. Each is a singleton of `Fendrel::Executionner`,
// made when a project asks for background loading. Any thread but the audio thread may use them.
#pragma once

#include "engine/base/process/Registry.h"
#include "engine/base/threads/LockFreeQueue.h"
#include "engine/base/threads/Runnable.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mvnjson {
class value;
}

namespace Mvn {

/// Both are keyed by the sample's path.
class SampleMetaDataRegistry
    : public Fendrel::Registry<std::string, std::shared_ptr<const mvnjson::value>, std::mutex> {};
class InMemorySampleDataRegistry
    : public Fendrel::Registry<std::string, std::shared_ptr<const std::vector<float>>, std::mutex> {};

class SampleLoaderThread {
public:
    using Request = std::unique_ptr<Fendrel::Runnable>;

    /// Waits for the request in progress and drops the others.
    ~SampleLoaderThread();

    /// Starts the thread with room for that many requests. A second start does nothing.
    void start(int64_t queueSize);
    /// False when the loader has not been started or is full.
    bool post(Request request);

private:
    void threadLoop();

    std::mutex mutex;
    std::condition_variable condition;
    std::optional<Fendrel::LockFreeQueue<Request>> requests;
    bool isStopping = false;
    std::thread worker;
};

} // namespace Mvn
