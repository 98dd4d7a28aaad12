// The FFT of real signals, and their spectra. Only construction allocates; an object serves one thread at a time.
#pragma once

#include "dsp/spectral/Fft.h"

namespace Fendrel::Dsp {

/// The bins from 0 Hz up to and including half the sample rate.
class Spectrum {
public:
    Spectrum() = default;

    /// Silence, for a transform of `fftSize` samples.
    explicit Spectrum(std::size_t fftSize) : quads(fftSize / 2 / ComplexQuad::kLanes) {}

    std::size_t getNumBins() const { return lastBin() + 1; }
    std::complex<float> getBin(std::size_t bin) const;

    /// The first and the last bin are real, and drop the imaginary part.
    void setBin(std::size_t bin, std::complex<float> value);

    void clear();

    /// Adds `a` times `b`, bin by bin: the circular convolution of their signals. All three have one size.
    void addProduct(const Spectrum& a, const Spectrum& b);

private:
    friend class RealFft;

    std::size_t lastBin() const { return quads.size() * ComplexQuad::kLanes; }

    /// The last bin takes the place of the first one's imaginary part.
    std::vector<ComplexQuad> quads;
};

class RealFft {
public:
    static constexpr std::size_t kMinSize = 2 * Fft::kMinSize;

    /// Throws `std::invalid_argument` unless `size` is a power of two of at least `kMinSize`.
    explicit RealFft(std::size_t size);

    std::size_t getSize() const { return 2 * halfSizeFft.getSize(); }

    /// Reads `getSize` samples, which need no alignment. The spectrum is not scaled.
    void forward(const float* samples, Spectrum& spectrum);

    /// The exact inverse of `forward`.
    void inverse(const Spectrum& spectrum, float* samples);

private:
    Fft halfSizeFft;
    std::vector<ComplexQuad> twiddles;
};

} // namespace Fendrel::Dsp
