// Four complex numbers in two SSE registers: the unit that the transforms and their spectra are made of.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <xmmintrin.h>

namespace Fendrel::Dsp {

struct ComplexQuad {
    static constexpr std::size_t kLanes = 4;

    __m128 re = _mm_setzero_ps();
    __m128 im = _mm_setzero_ps();

    friend ComplexQuad operator+(const ComplexQuad& a, const ComplexQuad& b) { return {a.re + b.re, a.im + b.im}; }
    friend ComplexQuad operator-(const ComplexQuad& a, const ComplexQuad& b) { return {a.re - b.re, a.im - b.im}; }
    friend ComplexQuad operator*(const ComplexQuad& a, const ComplexQuad& b) {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend ComplexQuad conj(const ComplexQuad& a) { return {a.re, -a.im}; }
};

/// Number `index` of a sequence that is stored in quads.
inline std::complex<float> getElement(std::span<const ComplexQuad> quads, std::size_t index) {
    const ComplexQuad& quad = quads[index / ComplexQuad::kLanes];
    return {quad.re[index % ComplexQuad::kLanes], quad.im[index % ComplexQuad::kLanes]};
}

inline void setElement(std::span<ComplexQuad> quads, std::size_t index, std::complex<float> value) {
    ComplexQuad& quad = quads[index / ComplexQuad::kLanes];
    quad.re[index % ComplexQuad::kLanes] = value.real();
    quad.im[index % ComplexQuad::kLanes] = value.imag();
}

} // namespace Fendrel::Dsp
