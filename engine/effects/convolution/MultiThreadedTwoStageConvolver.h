// A two-stage convolver whose long tail is computed on a thread of its own. One thread at a time calls it.
#pragma once

#include "dsp/convolution/TwoStageConvolver.h"

#include <memory>

namespace Mvn {
class BackgroundProcessor;
}

namespace mvnconv {

/// The output is that of the base, bit for bit; `process` waits only when the worker is a whole tail period late.
///
/// The thread starts in the first `init` with a long tail, which throws `std::system_error` if it cannot. Short
/// impulses in a pool of many voices so cost no threads.
template <typename Head>
class MultiThreadedTwoStageConvolver final : public TwoStageConvolver<Head> {
public:
    MultiThreadedTwoStageConvolver();
    ~MultiThreadedTwoStageConvolver() override;

private:
    class Worker;

    void prepareTailJobs() override;
    void startTailJob() override;
    void waitTailJob() override;

    /// As a member it is joined before the base's buffers go.
    std::unique_ptr<Mvn::BackgroundProcessor> worker;
};

extern template class MultiThreadedTwoStageConvolver<DirectConvolver>;
extern template class MultiThreadedTwoStageConvolver<UniformConvolver>;

} // namespace mvnconv
