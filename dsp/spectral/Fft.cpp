// A radix-4 Stockham transform. Each pass splits every sequence into four interleaved ones of a quarter of the length,
// copying between two buffers, so that the result comes out in natural order and every access is a whole register.
// `transform`, which the response curves use, is a plain radix-2 transform of its own.
#include "dsp/spectral/Fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Fendrel::Dsp {
namespace {

constexpr std::size_t kRadix = 4;
constexpr std::size_t kLanes = ComplexQuad::kLanes;

struct Butterfly {
    ComplexQuad first, second, third, fourth;
};

/// The four-point transform of the values that lie `distance` apart from `input` on.
inline Butterfly butterfly(const ComplexQuad* input, std::size_t distance) {
    const ComplexQuad evenSum = input[0] + input[2 * distance];
    const ComplexQuad evenDifference = input[0] - input[2 * distance];
    const ComplexQuad oddSum = input[distance] + input[3 * distance];
    const ComplexQuad oddDifference = input[distance] - input[3 * distance];
    return {evenSum + oddSum,
            {evenDifference.re + oddDifference.im, evenDifference.im - oddDifference.re},
            evenSum - oddSum,
            {evenDifference.re - oddDifference.im, evenDifference.im + oddDifference.re}};
}

inline void store(const Butterfly& values, ComplexQuad* output, std::size_t distance) {
    output[0] = values.first;
    output[distance] = values.second;
    output[2 * distance] = values.third;
    output[3 * distance] = values.fourth;
}

template <typename Factors>
inline Butterfly rotate(const Butterfly& values, const Factors& factors) {
    return {values.first, values.second * factors.second, values.third * factors.third, values.fourth * factors.fourth};
}

std::size_t checkedQuadCount(std::size_t size) {
    if (size < Fft::kMinSize || !std::has_single_bit(size)) {
        throw std::invalid_argument("Unsupported FFT size");
    }
    return size / kLanes;
}

/// `index` with its lowest `bits` bits in the opposite order.
std::size_t reversedBits(std::size_t index, int bits) {
    std::size_t reversed = 0;
    for (int bit = 0; bit < bits; ++bit, index >>= 1) {
        reversed = (reversed << 1) | (index & 1);
    }
    return reversed;
}

void normalisePeak(std::span<float> values) {
    const float peak = std::abs(std::ranges::max(values, {}, [](float value) { return std::abs(value); }));
    if (peak != 0.0f) {
        for (float& value : values) {
            value /= peak;
        }
    }
}

} // namespace

std::complex<float> rootOfUnity(std::size_t numerator, std::size_t denominator) {
    const double turns = static_cast<double>(numerator) / static_cast<double>(denominator);
    return std::complex<float>(std::polar(1.0, -2.0 * std::numbers::pi * turns));
}

Fft::Fft(std::size_t size) : data(checkedQuadCount(size)), scratch(data.size()) {
    appendTwiddles(size, true);
    for (std::size_t length = size / kRadix; length > kRadix; length /= kRadix) {
        appendTwiddles(length, false);
    }
}

/// In the first pass the lanes hold neighbouring butterflies; later they hold the same one of four sequences.
void Fft::appendTwiddles(std::size_t length, bool acrossLanes) {
    for (std::size_t position = 0; position < length / kRadix; position += acrossLanes ? kLanes : 1) {
        const auto factor = [&](std::size_t output) {
            ComplexQuad quad;
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                setElement({&quad, 1}, lane, rootOfUnity(output * (position + (acrossLanes ? lane : 0)), length));
            }
            return quad;
        };
        twiddles.push_back({factor(1), factor(2), factor(3)});
    }
}

void Fft::forwardInPlace() {
    const Twiddles* factors = firstPass(twiddles.data());
    std::size_t stride = 1;
    for (; stride * kRadix < data.size(); stride *= kRadix) {
        factors = middlePass(factors, stride);
    }
    lastPass(stride);
}

/// Leaves one of the four new sequences in each lane.
const Fft::Twiddles* Fft::firstPass(const Twiddles* factors) {
    const std::size_t quarter = data.size() / kRadix;
    const ComplexQuad* input = data.data();
    ComplexQuad* output = scratch.data();
    for (std::size_t index = 0; index < quarter; ++index) {
        Butterfly values = rotate(butterfly(input + index, quarter), *factors++);
        _MM_TRANSPOSE4_PS(values.first.re, values.second.re, values.third.re, values.fourth.re);
        _MM_TRANSPOSE4_PS(values.first.im, values.second.im, values.third.im, values.fourth.im);
        store(values, output + kRadix * index, 1);
    }
    data.swap(scratch);
    return factors;
}

/// `stride` quads hold one element of every sequence.
const Fft::Twiddles* Fft::middlePass(const Twiddles* factors, std::size_t stride) {
    const std::size_t quarter = data.size() / kRadix;
    const ComplexQuad* input = data.data();
    ComplexQuad* output = scratch.data();
    for (std::size_t start = 0; start < quarter; start += stride, ++factors) {
        for (std::size_t index = 0; index < stride; ++index) {
            const Butterfly values = butterfly(input + start + index, quarter);
            store(rotate(values, *factors), output + kRadix * start + index, stride);
        }
    }
    data.swap(scratch);
    return factors;
}

/// Sequences of four or of two elements are left, which need no twiddles and no second buffer.
void Fft::lastPass(std::size_t stride) {
    ComplexQuad* values = data.data();
    if (stride * kRadix == data.size()) {
        for (std::size_t index = 0; index < stride; ++index) {
            store(butterfly(values + index, stride), values + index, stride);
        }
        return;
    }
    for (std::size_t index = 0; index < stride; ++index) {
        const ComplexQuad first = values[index];
        const ComplexQuad second = values[index + stride];
        values[index] = first + second;
        values[index + stride] = first - second;
    }
}

void Fft::transform(const float* reIn, const float* imIn, float* reOut, float* imOut, bool inverse) {
    // Radix 2 and decimation in time, in the output arrays. The twiddles come from a recurrence in double that starts
    // from one sine and one cosine a stage; the values stay in float.
    const std::size_t size = getSize();
    for (std::size_t index = 0; index < size; ++index) { // The input may be the output.
        setElement(data, index, {reIn[index], imIn ? imIn[index] : 0.0f});
    }
    const int bits = std::countr_zero(size);
    for (std::size_t index = 0; index < size; ++index) {
        const std::complex<float> value = getElement(data, index);
        const std::size_t reversed = reversedBits(index, bits);
        reOut[reversed] = value.real();
        imOut[reversed] = value.imag();
    }

    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    double delta = inverse ? kTurn : -kTurn;
    for (std::size_t blockSize = 2; blockSize <= size; blockSize *= 2) {
        delta /= 2.0;
        const double sm1 = std::sin(-delta);
        const double cm1 = std::cos(-delta);
        const double cm2 = cm1 * cm1 - sm1 * sm1;
        const double sm2 = 2.0 * cm1 * sm1;
        const std::size_t blockEnd = blockSize / 2;
        for (std::size_t start = 0; start < size; start += blockSize) {
            double ar1 = cm1, ar2 = cm2, ai1 = sm1, ai2 = sm2;
            for (std::size_t j = start; j < start + blockEnd; ++j) {
                const double ar0 = 2.0 * cm1 * ar1 - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const double ai0 = 2.0 * cm1 * ai1 - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const std::size_t k = j + blockEnd;
                const double tr = ar0 * reOut[k] - ai0 * imOut[k];
                const double ti = ar0 * imOut[k] + ai0 * reOut[k];
                reOut[k] = static_cast<float>(reOut[j] - tr);
                imOut[k] = static_cast<float>(imOut[j] - ti);
                reOut[j] = static_cast<float>(reOut[j] + tr);
                imOut[j] = static_cast<float>(imOut[j] + ti);
            }
        }
    }

    if (inverse) {
        const float scale = 1.0f / static_cast<float>(size);
        for (std::size_t index = 0; index < size; ++index) {
            reOut[index] *= scale;
            imOut[index] *= scale;
        }
        normalisePeak({reOut, size});
    }
}

} // namespace Fendrel::Dsp
