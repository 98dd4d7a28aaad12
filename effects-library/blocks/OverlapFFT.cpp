#include "effects-library/blocks/OverlapFFT.h"

#include "dsp/spectral/ComplexQuad.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {

using namespace Fendrel::Dsp;

namespace {

// The transform keeps four numbers to a quad, the spectrum one to a complex. These move them a quad at a time.

void fillFromReal(std::span<ComplexQuad> quads, const float* samples) {
    for (ComplexQuad& quad : quads) {
        quad = {_mm_loadu_ps(samples), _mm_setzero_ps()};
        samples += ComplexQuad::kLanes;
    }
}

void copyRealParts(std::span<const ComplexQuad> quads, float* samples) {
    for (const ComplexQuad& quad : quads) {
        _mm_storeu_ps(samples, quad.re);
        samples += ComplexQuad::kLanes;
    }
}

void copyToBins(std::span<const ComplexQuad> quads, std::complex<float>* bins) {
    // A complex<float> is laid out as its real and imaginary parts.
    auto* parts = reinterpret_cast<float*>(bins);
    for (const ComplexQuad& quad : quads) {
        _mm_storeu_ps(parts, _mm_unpacklo_ps(quad.re, quad.im));
        _mm_storeu_ps(parts + 4, _mm_unpackhi_ps(quad.re, quad.im));
        parts += 2 * ComplexQuad::kLanes;
    }
}

void fillFromConjugates(std::span<ComplexQuad> quads, const std::complex<float>* bins) {
    const auto* parts = reinterpret_cast<const float*>(bins);
    for (ComplexQuad& quad : quads) {
        const __m128 low = _mm_loadu_ps(parts);
        const __m128 high = _mm_loadu_ps(parts + 4);
        quad = conj(ComplexQuad{_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)),
                                _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))});
        parts += 2 * ComplexQuad::kLanes;
    }
}

/// 1 / sqrt 2, rounded. With 1 / sqrt(size) in each window, a frame through both windows and both transforms comes back
/// at (1 - cos)^2 / 2.
constexpr float kWindowScale = 0.7071f;

} // namespace

void OverlapFFT::configure(int size, int overlap) {
    const auto length = static_cast<std::size_t>(size);
    if (length != window.size()) {
        fft.emplace(length);
        spectrum.resize(length);
        window.resize(length);
        const float scale = kWindowScale / std::sqrt(static_cast<float>(size));
        for (std::size_t index = 0; index < length; ++index)
            window[index] = (1.0f - rootOfUnity(index, length).real()) * scale;
    }

    frameCount = static_cast<std::size_t>(std::clamp(overlap, 1, kMaxOverlap));
    for (std::size_t index = 0; index < frames.size(); ++index) {
        frames[index].samples.assign(length, 0.0f);
        frames[index].position = index * length / frameCount;
    }
}

void OverlapFFT::transform(Frame& frame) {
    fillFromReal(fft->getData(), frame.samples.data());
    fft->forwardInPlace();
    copyToBins(fft->getData(), spectrum.data());

    processFrame(spectrum);
    rotatePhases();

    // The inverse has the same real part as the forward transform of the conjugate.
    fillFromConjugates(fft->getData(), spectrum.data());
    fft->forwardInPlace();
    copyRealParts(fft->getData(), frame.samples.data());
    frame.position = 0;
}

void OverlapFFT::rotatePhases() {
    if (phaseAmount <= 0.0f)
        return;
    const std::size_t end = std::min(spectrum.size(), phaseTable.size()) / 2;
    for (auto bin = static_cast<std::size_t>(std::max(phaseLowest, 0) / 2 + 1); bin < end; ++bin)
        spectrum[bin] *= std::polar(1.0f, phaseAmount * phaseTable[2 * bin]);
}

} // namespace Nimb::T7M
