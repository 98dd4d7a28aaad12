// The two ways in which a partitioned convolver multiplies blocks: as samples, or as spectra.
//
// A kernel encodes a block of samples as a `Segment`, accumulates products of an input and an impulse segment, and
// decodes the sum into twice as many samples. Only construction and `makeSegment` allocate.
#pragma once

#include "dsp/spectral/RealFft.h"

namespace mvnconv {

class DirectBlockKernel {
public:
    /// Twice the block size, of which an encoded block fills the first half.
    struct Segment {
        std::vector<float> samples;
        /// The samples after these are zero, and so add nothing to a product.
        std::size_t length = 0;

        void clear();
    };

    static constexpr std::size_t kMinBlockSize = 1;

    explicit DirectBlockKernel(std::size_t frames) : blockSize(frames), product(makeSegment()) {}

    Segment makeSegment() const { return {std::vector<float>(2 * blockSize)}; }

    /// `samples` is at most a block, and is padded with zeros.
    void encode(std::span<const float> samples, Segment& segment) const;
    /// Each sample of the product is summed over the input in its order, and only then added to `sum`. The products
    /// with the zeros past either segment's length are left out: of finite samples, each adds a zero and moves no sum.
    void addProduct(Segment& sum, const Segment& input, const Segment& impulse);
    std::span<const float> decode(const Segment& sum) const { return sum.samples; }

private:
    std::size_t blockSize;
    Segment product;
};

class FftBlockKernel {
public:
    using Segment = Fendrel::Dsp::Spectrum;

    static constexpr std::size_t kMinBlockSize = Fendrel::Dsp::RealFft::kMinSize / 2;

    explicit FftBlockKernel(std::size_t frames) : fft(2 * frames), buffer(2 * frames) {}

    Segment makeSegment() const { return Segment(fft.getSize()); }

    void encode(std::span<const float> samples, Segment& segment);
    static void addProduct(Segment& sum, const Segment& input, const Segment& impulse) {
        sum.addProduct(input, impulse);
    }

    /// The result lasts until the next `encode` or `decode`.
    std::span<const float> decode(const Segment& sum);

private:
    Fendrel::Dsp::RealFft fft;
    std::vector<float> buffer;
};

} // namespace mvnconv
