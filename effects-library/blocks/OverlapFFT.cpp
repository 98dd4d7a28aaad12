#include "effects-library/blocks/OverlapFFT.h"

#include "dsp/spectral/ComplexQuad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

float overlapWindow(std::size_t index, std::size_t size) {
    const float scale = kWindowScale / std::sqrt(static_cast<float>(size));
    // Near the ends the cosine lies within a float's rounding of 1, so the difference is taken before rounding.
    const double cosine = std::cos(2.0 * std::numbers::pi * static_cast<double>(index) / static_cast<double>(size));
    return static_cast<float>((1.0 - cosine) * scale);
}

void OverlapFFT::configure(int size, int overlap) {
    const auto length = static_cast<std::size_t>(size);
    if (length != window.size()) {
        fft.emplace(length);
        spectrum.resize(length);
        window.resize(length);
        for (std::size_t index = 0; index < length; ++index)
            window[index] = overlapWindow(index, length);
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
