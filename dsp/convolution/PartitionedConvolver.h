// Convolves one channel without latency, by overlap-add of equal blocks. It serves one thread at a time.
#pragma once

#include "dsp/convolution/BlockKernels.h"

#include <optional>

namespace mvnconv {

/// The impulse without the near-silence at its end; empty for a null pointer.
std::span<const float> trimImpulse(const float* ir, std::size_t irLen);

/// The smallest power of two not below `blockSize`. A block whose segments, twice as long, could not be counted throws
/// `std::length_error`, as a buffer too long for the library would.
std::size_t roundBlockSize(std::size_t blockSize);

template <typename Kernel>
class PartitionedConvolver {
public:
    /// Copies the impulse. The block size is rounded up to a power of two, whatever the impulse's length. Without a
    /// block size or an audible impulse it returns false and leaves the convolver empty.
    bool init(std::size_t blockSize, const float* ir, std::size_t irLen);

    /// Overwrites `output`, which may be `input`, with silence while empty. It takes any length and never allocates.
    void process(const float* input, float* output, std::size_t len);

    /// With `clearOnly` it forgets the audio and frees nothing; otherwise it becomes empty.
    void reset(bool clearOnly);

    bool isEmpty() const { return !kernel; }

private:
    using Segment = typename Kernel::Segment;

    void processWithinBlock(const float* input, float* output, std::size_t count);
    void sumOlderProducts();

    std::optional<Kernel> kernel;
    std::vector<Segment> impulseSegments;

    /// A ring in which the input block that is i blocks old lies i places after `newest`.
    std::vector<Segment> inputHistory;
    std::size_t newest = 0;

    Segment olderProducts;
    Segment sum;
    std::vector<float> overlap;
    std::vector<float> inputBlock;
    std::size_t inputFill = 0;
};

extern template class PartitionedConvolver<DirectBlockKernel>;
extern template class PartitionedConvolver<FftBlockKernel>;

/// For short blocks and short impulses: its cost for each sample grows with the impulse's length.
using DirectConvolver = PartitionedConvolver<DirectBlockKernel>;
using UniformConvolver = PartitionedConvolver<FftBlockKernel>;

} // namespace mvnconv
