// The complex FFT. Only construction allocates; an object serves one thread at a time.
#pragma once

#include "dsp/spectral/ComplexQuad.h"

#include <vector>

namespace Fendrel::Dsp {

class Fft {
public:
    static constexpr std::size_t kMinSize = 16;

    /// Throws `std::invalid_argument` unless `size` is a power of two of at least `kMinSize`.
    explicit Fft(std::size_t size);

    std::size_t getSize() const { return data.size() * ComplexQuad::kLanes; }

    /// Transforms arrays of `getSize` values; a null `imIn` stands for zeros. The inverse is meant for wave shapes:
    /// after scaling by 1 / size, it normalises `reOut` to a peak of 1. `RealFft` has a true inverse.
    void transform(const float* reIn, const float* imIn, float* reOut, float* imOut, bool inverse);

    /// The sequence that `forwardInPlace` replaces by its spectrum. Ask for it again afterwards: it may have moved.
    std::span<ComplexQuad> getData() { return data; }

    /// X[k] = sum of x[n] exp(-2 pi i k n / size), in natural order.
    void forwardInPlace();

private:
    /// The factors of the second, third and fourth output of a radix-4 butterfly.
    struct Twiddles {
        ComplexQuad second, third, fourth;
    };

    void appendTwiddles(std::size_t length, bool acrossLanes);
    const Twiddles* firstPass(const Twiddles* factors);
    const Twiddles* middlePass(const Twiddles* factors, std::size_t stride);
    void lastPass(std::size_t stride);

    std::vector<ComplexQuad> data;
    std::vector<ComplexQuad> scratch;
    std::vector<Twiddles> twiddles;
};

/// exp(-2 pi i `numerator` / `denominator`)
std::complex<float> rootOfUnity(std::size_t numerator, std::size_t denominator);

} // namespace Fendrel::Dsp
