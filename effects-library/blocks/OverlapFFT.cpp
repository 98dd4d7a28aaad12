#include "effects-library/blocks/OverlapFFT.h"

#include "dsp/maths/VSimd.h"
#include "dsp/spectral/ComplexQuad.h"

#include <algorithm>
#include <array>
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

/// One frame over a run: `to` gets `from` (or 0) plus each weighted sample, and the frame takes the weighted inputs.
/// `to` may be `input`.
void overlapRun(const float* weights, float* samples, const float* input, const float* from, float* to,
                std::size_t count) {
    constexpr std::size_t kLanes = 4;
    std::size_t index = 0;
    for (; index + kLanes <= count; index += kLanes) {
        const Quad weight = Quad::load(weights + index);
        const Quad sum = from == nullptr ? Quad(0.0f) : Quad::load(from + index);
        const Quad in = Quad::load(input + index);
        (sum + weight * Quad::load(samples + index)).store(to + index);
        (weight * in).store(samples + index);
    }
    for (; index < count; ++index) {
        const float sum = from == nullptr ? 0.0f : from[index];
        const float in = input[index];
        to[index] = sum + weights[index] * samples[index];
        samples[index] = weights[index] * in;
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

void OverlapFFT::process(const float* input, float* output, std::size_t count) {
    // A run ends where a frame fills. Within it each frame is taken over the whole run in turn; a frame's transform
    // touches nothing of the others, and each output still sums the frames in their order, from 0. The last frame
    // reads each input before it writes that output.
    constexpr std::size_t kLongestRun = 256;
    std::array<float, kLongestRun> sums;
    const std::span<Frame> active = activeFrames();
    while (count > 0) {
        std::size_t run = std::min(count, kLongestRun);
        for (const Frame& frame : active)
            run = std::min(run, window.size() - frame.position);
        for (std::size_t index = 0; index < active.size(); ++index) {
            Frame& frame = active[index];
            const float* from = index == 0 ? nullptr : sums.data();
            float* to = index + 1 == active.size() ? output : sums.data();
            overlapRun(window.data() + frame.position, frame.samples.data() + frame.position, input, from, to, run);
            frame.position += run;
            if (frame.position == window.size())
                transform(frame);
        }
        input += run;
        output += run;
        count -= run;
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
