#include "engine/base/display/SampleProvider.h"

#include <algorithm>
#include <cmath>

namespace Fendrel {
namespace {

constexpr float kPositionLimit = 0x1p31f;

float measure(PeakMode mode, float value) {
    switch (mode) {
    case PeakMode::Positive:
        return std::max(value, 0.0f);
    case PeakMode::Negative:
        return std::max(-value, 0.0f);
    case PeakMode::Absolute:
        return std::abs(value);
    }
    return 0.0f;
}

} // namespace

float SampleProvider::getInterpolatedSample(float position) const {
    if (!(std::abs(position) < kPositionLimit))
        return 0.0f;
    // A negative index wraps round to one far past the end, which reads as 0.
    const auto index = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
    const float before = getSample(index);
    return before + (getSample(index + 1) - before) * (position - std::trunc(position));
}

float SampleProvider::getPeak(std::uint64_t start, float length) const {
    if (!(length >= 1.0f)) {
        const float first = getSample(start);
        const float last = getInterpolatedSample(static_cast<float>(start) + length);
        return measure(peakMode, first) > measure(peakMode, last) ? first : last;
    }

    const std::uint64_t numSamples = getNumSamples();
    const std::uint64_t available = numSamples - std::min(start, numSamples);
    const std::uint64_t count = std::min(available, static_cast<std::uint64_t>(std::min(length, kPositionLimit)));

    float peak = 0.0f;
    float peakMeasure = 0.0f;
    for (std::uint64_t i = 0; i < count; ++i) {
        const float value = getSample(start + i);
        if (const float valueMeasure = measure(peakMode, value); valueMeasure > peakMeasure) {
            peak = value;
            peakMeasure = valueMeasure;
        }
    }
    return peak;
}

bool SampleProvider::setToken(int changeCounter) {
    if (changeCounter == token)
        return false;
    token = changeCounter;
    notifyChanged();
    return true;
}

void SampleProvider::notifyChanged() {
    if (changeCallback)
        changeCallback(*this);
}

} // namespace Fendrel
