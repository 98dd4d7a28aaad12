/*
 * Moves the tail work of the two-stage convolver to a background worker through three hooks, which
 * create, trigger and await it. `prepareTailJobs` has to come before `startTailJob`, which uses
 * the worker unchecked.
 */
#include "engine/effects/convolution/MultiThreadedTwoStageConvolver.h"

#include "engine/base/threads/BackgroundProcessor.h"

namespace mvnconv {

template <typename Head>
class MultiThreadedTwoStageConvolver<Head>::Worker final : public Mvn::BackgroundProcessor {
public:
    explicit Worker(MultiThreadedTwoStageConvolver& owner) : convolver(owner) {}
    // Stops while this is still a `Worker`; in the base's destructor `process` could no longer
    // reach this override.
    ~Worker() override { stop(); }

private:
    void process() override { convolver.runTailJob(); }

    MultiThreadedTwoStageConvolver& convolver;
};

template <typename Head>
MultiThreadedTwoStageConvolver<Head>::MultiThreadedTwoStageConvolver() = default;

// Defined here because the header only declares the worker's type, and deleting it needs the full
// one.
template <typename Head>
MultiThreadedTwoStageConvolver<Head>::~MultiThreadedTwoStageConvolver() = default;

template <typename Head>
void MultiThreadedTwoStageConvolver<Head>::prepareTailJobs() {
    if (!worker) {
        worker = std::make_unique<Worker>(*this);
    }
}

template <typename Head>
void MultiThreadedTwoStageConvolver<Head>::startTailJob() {
    worker->trigger();
}

template <typename Head>
void MultiThreadedTwoStageConvolver<Head>::waitTailJob() {
    // Without a worker no job was started, so there is nothing to wait for.
    if (worker) {
        worker->waitUntilIdle();
    }
}

// The header declares these `extern`, so another head needs a line in both places.
template class MultiThreadedTwoStageConvolver<DirectConvolver>;
template class MultiThreadedTwoStageConvolver<UniformConvolver>;

} // namespace mvnconv
