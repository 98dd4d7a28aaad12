#include "dsp/convolution/BlockKernels.h"

#include <algorithm>

namespace mvnconv {
namespace {

void copyPadded(std::span<const float> samples, std::vector<float>& padded) {
    std::fill(std::ranges::copy(samples, padded.begin()).out, padded.end(), 0.0f);
}

void addScaled(const float* source, float gain, float* sum, std::size_t count) {
    constexpr std::size_t kLanes = sizeof(__m128) / sizeof(float);
    std::size_t index = 0;
    for (; index + kLanes <= count; index += kLanes) {
        _mm_storeu_ps(sum + index, _mm_loadu_ps(sum + index) + _mm_loadu_ps(source + index) * gain);
    }
    for (; index < count; ++index) {
        sum[index] += source[index] * gain;
    }
}

} // namespace

void DirectBlockKernel::Segment::clear() {
    std::ranges::fill(samples, 0.0f);
    length = 0;
}

// Without the zeros, a block longer than the impulse costs no more than one of the impulse's length.
void DirectBlockKernel::addProduct(Segment& sum, const Segment& input, const Segment& impulse) {
    // Output i gathers input j times impulse i - j with j ascending; the last output takes nothing.
    product.clear();
    for (std::size_t delay = 0; delay < input.length; ++delay) {
        addScaled(impulse.samples.data(), input.samples[delay], product.samples.data() + delay, impulse.length);
    }
    addScaled(product.samples.data(), 1.0f, sum.samples.data(), sum.samples.size());
}

void DirectBlockKernel::encode(std::span<const float> samples, Segment& segment) const {
    copyPadded(samples, segment.samples);
    segment.length = samples.size();
}

void FftBlockKernel::encode(std::span<const float> samples, Segment& segment) {
    copyPadded(samples, buffer);
    fft.forward(buffer.data(), segment);
}

std::span<const float> FftBlockKernel::decode(const Segment& sum) {
    fft.inverse(sum, buffer.data());
    return buffer;
}

} // namespace mvnconv
