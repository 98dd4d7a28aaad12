// Runs one job at a time on a high-priority thread of its own. One thread, the audio thread, triggers and waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Mvn {

class BackgroundProcessor {
public:
    /// Throws `std::system_error` when no thread can be started.
    BackgroundProcessor();
    virtual ~BackgroundProcessor();

    /// Asks for one run of `process`; triggers before it starts count as one. Waits for a run in progress.
    void trigger();
    /// Returns when no run is pending. What `process` wrote may then be read.
    void waitUntilIdle();

protected:
    /// Lets a run in progress finish, drops one that has not started, and ends the worker for good. The derived
    /// class's destructor calls it first, while `process` still has its data.
    void stop();

    /// The job, on the worker thread. An exception ends the run and is dropped.
    virtual void process() = 0;

private:
    void threadLoop();

    std::mutex mutex;
    std::condition_variable condition;
    bool running = true;
    std::atomic<bool> pending{false};
    std::thread worker;
};

} // namespace Mvn
