/*
 * Splits the impulse into segments of one block each and keeps as many encoded input blocks in a
 * ring. The products of past blocks are summed once, when a block begins; each later step encodes
 * the unfinished block again, adds its product with the first segment and decodes. The first half
 * of the result plus the saved overlap is the output, and a full block leaves its second half as
 * the next overlap.
 */
#include "dsp/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace mvnconv {

// Only the end is trimmed: {0.5, 0, 0.2, 1e-7} keeps three samples. The span points into the
// caller's memory.
std::span<const float> trimImpulse(const float* ir, std::size_t irLen) {
    constexpr float kSilence = 1e-6f;
    std::size_t length = ir ? irLen : 0;
    while (length > 0 && std::abs(ir[length - 1]) < kSilence) {
        --length;
    }
    return {ir, length};
}

std::size_t roundBlockSize(std::size_t blockSize) {
    // With 64-bit sizes this is 2^62, so twice a block still fits. 480 becomes 512, and 0 becomes
    // 1.
    constexpr std::size_t kLongestBlock = std::size_t{1} << (std::numeric_limits<std::size_t>::digits - 2);
    if (blockSize > kLongestBlock)
        throw std::length_error("convolution block too long");
    return std::bit_ceil(blockSize);
}

template <typename Kernel>
bool PartitionedConvolver<Kernel>::init(std::size_t blockSize, const float* ir, std::size_t irLen) {
    reset(false);
    const std::span<const float> impulse = trimImpulse(ir, irLen);
    if (blockSize == 0 || impulse.empty()) {
        return false;
    }

    // A block longer than the impulse costs more, yet it is kept: the block decides how the sums group, and so round.
    const std::size_t frames = std::max(roundBlockSize(blockSize), Kernel::kMinBlockSize);
    // The kernel stays local until the buffers are ready, so an allocation that throws leaves
    // `isEmpty` true.
    Kernel newKernel(frames);
    olderProducts = sum = newKernel.makeSegment();
    // Rounds up: 1000 samples in blocks of 256 make 4 segments, the last of which holds 232.
    inputHistory.assign((impulse.size() + frames - 1) / frames, sum);
    impulseSegments = inputHistory;
    for (std::size_t index = 0; index < impulseSegments.size(); ++index) {
        const std::span<const float> rest = impulse.subspan(index * frames);
        newKernel.encode(rest.first(std::min(frames, rest.size())), impulseSegments[index]);
    }
    overlap.resize(frames);
    inputBlock.resize(frames);
    kernel = std::move(newKernel);
    return true;
}

template <typename Kernel>
void PartitionedConvolver<Kernel>::process(const float* input, float* output, std::size_t len) {
    if (isEmpty()) {
        std::fill_n(output, len, 0.0f);
        return;
    }
    for (std::size_t done = 0; done < len;) {
        const std::size_t count = std::min(inputBlock.size() - inputFill, len - done);
        processWithinBlock(input + done, output + done, count);
        done += count;
    }
}

/// A block that is not full yet is convolved as if the rest were silent, and again when more of it is known.
template <typename Kernel>
void PartitionedConvolver<Kernel>::processWithinBlock(const float* input, float* output, std::size_t count) {
    const std::size_t start = inputFill;
    // Past blocks no longer change, so one sum serves until this block is full.
    if (start == 0) {
        sumOlderProducts();
    }
    // Taken before `output` is written, since both may be the same memory.
    std::copy_n(input, count, inputBlock.data() + start);
    inputFill += count;
    kernel->encode({inputBlock.data(), inputFill}, inputHistory[newest]);

    sum = olderProducts;
    kernel->addProduct(sum, inputHistory[newest], impulseSegments.front());
    const std::span<const float> result = kernel->decode(sum);
    for (std::size_t frame = 0; frame < count; ++frame) {
        output[frame] = result[start + frame] + overlap[start + frame];
    }

    if (inputFill == inputBlock.size()) {
        std::ranges::copy(result.last(overlap.size()), overlap.begin());
        inputFill = 0;
        // Steps back onto the oldest block, which no segment needs any more: in a ring of 4, slot
        // 0 is followed by 3.
        newest = (newest > 0 ? newest : inputHistory.size()) - 1;
    }
}

template <typename Kernel>
void PartitionedConvolver<Kernel>::sumOlderProducts() {
    olderProducts.clear();
    std::size_t block = newest;
    for (std::size_t age = 1; age < impulseSegments.size(); ++age) {
        block = block + 1 < inputHistory.size() ? block + 1 : 0;
        kernel->addProduct(olderProducts, inputHistory[block], impulseSegments[age]);
    }
}

template <typename Kernel>
void PartitionedConvolver<Kernel>::reset(bool clearOnly) {
    if (!clearOnly) {
        *this = {};
        return;
    }
    // `inputBlock` and `olderProducts` may keep old values: with `inputFill` at 0, both are
    // written again before they are read.
    for (Segment& block : inputHistory) {
        block.clear();
    }
    std::ranges::fill(overlap, 0.0f);
    newest = 0;
    inputFill = 0;
}

template class PartitionedConvolver<DirectBlockKernel>;
template class PartitionedConvolver<FftBlockKernel>;

} // namespace mvnconv
