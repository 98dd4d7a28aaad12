// Even samples go in as the real parts and odd ones as the imaginary parts of a complex transform of half the size.
// One more pass over each bin and its mirror image then untangles the two.
#include "dsp/spectral/RealFft.h"

#include <algorithm>

namespace Fendrel::Dsp {
namespace {

constexpr std::size_t kLanes = ComplexQuad::kLanes;

/// The four values that end with the first of `upper`, in falling order.
inline ComplexQuad mirror(const ComplexQuad& upper, const ComplexQuad& lower) {
    const auto reverse = [](__m128 above, __m128 below) {
        return _mm_move_ss(_mm_shuffle_ps(below, below, _MM_SHUFFLE(1, 2, 3, 0)), above);
    };
    return {reverse(upper.re, lower.re), reverse(upper.im, lower.im)};
}

/// Turns the half-size transform into the real signal's spectrum. With `Conjugate` it is its own inverse, and gives the
/// conjugate of the half-size transform. The first element is left for the caller to mend.
template <bool Conjugate>
void untangle(const ComplexQuad* input, ComplexQuad* output, std::span<const ComplexQuad> twiddles) {
    const auto load = [input](std::size_t index) { return Conjugate ? conj(input[index]) : input[index]; };
    const std::size_t half = twiddles.size();

    // From the middle outwards. The middle element is its own mirror image, and only changes to its conjugate.
    ComplexQuad lowerInput = load(half);
    ComplexQuad innerResult = conj(lowerInput);
    for (std::size_t index = half; index-- > 0;) {
        const ComplexQuad upperInput = load(index > 0 ? 2 * half - index : 0);
        const ComplexQuad direct = load(index);
        const ComplexQuad image = mirror(upperInput, lowerInput);
        const ComplexQuad even{(direct.re + image.re) * 0.5f, (direct.im - image.im) * 0.5f};
        const ComplexQuad odd = ComplexQuad{direct.re - image.re, direct.im + image.im} * twiddles[index];
        const ComplexQuad imageResult{even.re - odd.re, odd.im - even.im};

        output[index] = even + odd;
        output[2 * half - index - 1] = mirror(innerResult, imageResult);
        innerResult = imageResult;
        lowerInput = upperInput;
    }
}

} // namespace

std::complex<float> Spectrum::getBin(std::size_t bin) const {
    if (bin == 0) {
        return quads[0].re[0];
    }
    return bin == lastBin() ? quads[0].im[0] : getElement(quads, bin);
}

void Spectrum::setBin(std::size_t bin, std::complex<float> value) {
    if (bin == 0) {
        quads[0].re[0] = value.real();
    } else if (bin == lastBin()) {
        quads[0].im[0] = value.real();
    } else {
        setElement(quads, bin, value);
    }
}

void Spectrum::clear() {
    std::ranges::fill(quads, ComplexQuad{});
}

void Spectrum::addProduct(const Spectrum& a, const Spectrum& b) {
    const ComplexQuad* first = a.quads.data();
    const ComplexQuad* second = b.quads.data();
    const ComplexQuad realEnds{quads[0].re + first->re * second->re, quads[0].im + first->im * second->im};
    for (ComplexQuad& sum : quads) {
        sum = sum + *first++ * *second++;
    }
    quads[0] = {_mm_move_ss(quads[0].re, realEnds.re), _mm_move_ss(quads[0].im, realEnds.im)};
}

RealFft::RealFft(std::size_t size) : halfSizeFft(size % 2 == 0 ? size / 2 : 0), twiddles(size / 4 / kLanes) {
    for (std::size_t bin = 0; bin < size / 4; ++bin) {
        setElement(twiddles, bin, rootOfUnity(bin, size) * std::complex(0.0f, -0.5f));
    }
}

void RealFft::forward(const float* samples, Spectrum& spectrum) {
    for (ComplexQuad& quad : halfSizeFft.getData()) {
        const __m128 early = _mm_loadu_ps(samples);
        const __m128 late = _mm_loadu_ps(samples + kLanes);
        quad = {_mm_shuffle_ps(early, late, _MM_SHUFFLE(2, 0, 2, 0)),
                _mm_shuffle_ps(early, late, _MM_SHUFFLE(3, 1, 3, 1))};
        samples += 2 * kLanes;
    }
    halfSizeFft.forwardInPlace();

    const std::span<const ComplexQuad> tangled = halfSizeFft.getData();
    untangle<false>(tangled.data(), spectrum.quads.data(), twiddles);
    const std::complex<float> sums = getElement(tangled, 0);
    setElement(spectrum.quads, 0, {sums.real() + sums.imag(), sums.real() - sums.imag()});
}

void RealFft::inverse(const Spectrum& spectrum, float* samples) {
    // The inverse is the forward transform between two conjugations.
    const std::span<ComplexQuad> tangled = halfSizeFft.getData();
    untangle<true>(spectrum.quads.data(), tangled.data(), twiddles);
    const std::complex<float> ends = getElement(spectrum.quads, 0) * 0.5f;
    setElement(tangled, 0, {ends.real() + ends.imag(), ends.imag() - ends.real()});
    halfSizeFft.forwardInPlace();

    const float scale = 1.0f / static_cast<float>(halfSizeFft.getSize());
    for (const ComplexQuad& quad : halfSizeFft.getData()) {
        const __m128 even = quad.re * scale;
        const __m128 odd = quad.im * -scale;
        _mm_storeu_ps(samples, _mm_unpacklo_ps(even, odd));
        _mm_storeu_ps(samples + kLanes, _mm_unpackhi_ps(even, odd));
        samples += 2 * kLanes;
    }
}

} // namespace Fendrel::Dsp
