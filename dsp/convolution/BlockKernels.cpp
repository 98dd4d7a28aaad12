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
}

void DirectBlockKernel::Segment::addProduct(const Segment& a, const Segment& b) {
    const std::size_t frames = samples.size() / 2;
    for (std::size_t delay = 0; delay < frames; ++delay) {
        addScaled(b.samples.data(), a.samples[delay], samples.data() + delay, frames);
    }
}

void DirectBlockKernel::encode(std::span<const float> samples, Segment& segment) const {
    copyPadded(samples, segment.samples);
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
