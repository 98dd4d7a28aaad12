// Convolves one channel with a long impulse, without latency: short blocks for its start, long ones for the rest. It
// serves one thread at a time.
#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

namespace mvnconv {

/// The long tail begins after two tail periods. It is computed once a period, in a job that has a whole period to
/// finish. The start of the impulse is the caller's work: `Head` takes one middle block of it, and the first tail the
/// rest, one middle block ahead, which costs a fraction of doing it all in short blocks.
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
    static constexpr std::size_t kMiddleBlocksPerPeriod = 8;

    /// A later part of the impulse, whose output is computed before the block in which it is played.
    struct Tail {
        UniformConvolver convolver;
        std::vector<float> playing;

        void init(std::size_t blockSize, std::span<const float> impulse);
        void clear();
        bool isPresent() const { return !playing.empty(); }
        void addTo(float* output, std::size_t position, std::size_t count) const;
    };

    /// Called by `init` when the impulse has a long tail.
    virtual void prepareTailJobs() {}
    virtual void startTailJob() { runTailJob(); }
    virtual void waitTailJob() {}

    void finishMiddleBlock();
    void finishPeriod();

    Head head;
    Tail firstTail;
    Tail longTail;
    std::size_t middleBlockSize = 0;
    std::vector<float> periodInput;
    std::size_t periodFill = 0;
    std::vector<float> jobInput;
    std::vector<float> jobOutput;
};

extern template class TwoStageConvolver<DirectConvolver>;
extern template class TwoStageConvolver<UniformConvolver>;

} // namespace mvnconv
