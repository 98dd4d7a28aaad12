#include "engine/base/display/SampleAdapters.h"

namespace Fendrel {

void SampleProviderWrapper::beginRead() {
    if (source)
        source->beginRead();
}

void SampleProviderWrapper::endRead() {
    if (source)
        source->endRead();
}

void SampleProviderWrapper::setPeakMode(PeakMode mode) {
    SampleProvider::setPeakMode(mode);
    if (source)
        source->setPeakMode(mode);
}

std::uint64_t SampleChannelProvider::getNumSamples() const {
    if (!getSource())
        return 0;
    return numChannels > 0 ? getNumSourceSamples() / static_cast<std::uint64_t>(numChannels) : 1;
}

float SampleChannelProvider::getSample(std::uint64_t index) const {
    if (index >= getNumSamples())
        return 0.0f;
    const std::uint64_t frameStart = index * static_cast<std::uint64_t>(numChannels);
    return getSource()->getSample(frameStart + static_cast<std::uint64_t>(currentChannel));
}

void SampleChannelProvider::setChannel(int channel) {
    if (channel >= 0 && channel < numChannels)
        currentChannel = channel;
}

float SampleDisplayAdapter::getSample(std::uint64_t index) const {
    const float start = static_cast<float>(offset + index) * samplesPerPoint;
    const bool startsInSource = start >= 0.0f && start < static_cast<float>(getNumSourceSamples());
    if (index >= numDisplayPoints || !startsInSource)
        return 0.0f;
    return getSource()->getPeak(static_cast<std::uint64_t>(start), samplesPerPoint);
}

int SampleDisplayAdapter::getNumChannels() const {
    return getSource() ? getSource()->getNumChannels() : 1;
}

void SampleDisplayAdapter::setChannel(int channel) {
    if (getSource())
        getSource()->setChannel(channel);
}

int SampleDisplayAdapter::getChannel() const {
    return getSource() ? getSource()->getChannel() : 0;
}

void SampleDisplayAdapter::fitToWidth() {
    const std::uint64_t numSamples = getNumSourceSamples();
    const bool nothingToFit = numSamples == 0 || numDisplayPoints == 0;
    offset = 0;
    samplesPerPoint = nothingToFit ? 1.0f : static_cast<float>(numSamples) / static_cast<float>(numDisplayPoints);
}

float SampleDisplayAdapter::getScrollRange() const {
    return static_cast<float>(getNumSourceSamples()) / samplesPerPoint - static_cast<float>(numDisplayPoints);
}

} // namespace Fendrel
