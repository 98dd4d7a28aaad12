// Convolves one channel with a long impulse, without latency: short blocks for its start, long ones for the rest. It
// serves one thread at a time.
#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

namespace mvnconv {

/// With a tail period of T samples, `Head` takes the impulse up to T. The first tail, up to 2 T, is computed in short
/// blocks one period ahead. The long tail is computed once a period, in a job that has a whole period to finish.
template <typename Head>
class TwoStageConvolver {
public:
    virtual ~TwoStageConvolver() = default;

    /// Copies the impulse. The smaller size is the head's; both are rounded up to powers of two. Without both sizes or
    /// an audible impulse it returns false and leaves the convolver empty.
    bool init(std::size_t headBlockSize, std::size_t tailBlockSize, const float* ir, std::size_t irLen);

    /// Overwrites `output`, which may be `input`, with silence while empty. It takes any length and never allocates.
    void process(const float* input, float* output, std::size_t len);

    /// With `clearOnly` it forgets the audio and frees nothing; otherwise it becomes empty.
    void reset(bool clearOnly);

protected:
    /// Touches only what the other members leave alone between `startTailJob` and `waitTailJob`.
    void runTailJob();

private:
    /// A later part of the impulse, whose output for the next period is computed while this period's is played.
    struct Tail {
        UniformConvolver convolver;
        std::vector<float> upcoming;
        std::vector<float> playing;

        void init(std::size_t blockSize, std::size_t period, std::span<const float> impulse);
        void clear();
        bool isPresent() const { return !playing.empty(); }
        void addTo(float* output, std::size_t position, std::size_t count) const;
    };

    /// Called by `init` when the impulse has a long tail.
    virtual void prepareTailJobs() {}
    virtual void startTailJob() { runTailJob(); }
    virtual void waitTailJob() {}

    void finishShortBlock();
    void finishPeriod();

    Head head;
    Tail firstTail;
    Tail longTail;
    std::size_t shortBlockSize = 0;
    std::vector<float> periodInput;
    std::size_t periodFill = 0;
    std::vector<float> jobInput;
};

extern template class TwoStageConvolver<DirectConvolver>;
extern template class TwoStageConvolver<UniformConvolver>;

} // namespace mvnconv
