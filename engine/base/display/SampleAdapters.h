// The two links between a module's sample provider and a view. Neither owns its source. GUI thread only.
#pragma once

#include "engine/base/display/SampleProvider.h"

namespace Fendrel {

/// A provider that reads another, and passes the read brackets and the peak mode on to it.
class SampleProviderWrapper : public SampleProvider {
public:
    /// Without a source every value is 0.
    void setSource(SampleProvider* provider) { source = provider; }
    SampleProvider* getSource() const { return source; }

    void beginRead() override;
    void endRead() override;
    void setPeakMode(PeakMode mode) override;

protected:
    std::uint64_t getNumSourceSamples() const { return source ? source->getNumSamples() : 0; }

private:
    SampleProvider* source = nullptr;
};

/// One channel of interleaved values.
class SampleChannelProvider : public SampleProviderWrapper {
public:
    std::uint64_t getNumSamples() const override;
    float getSample(std::uint64_t index) const override;

    void setNumChannels(int count) { numChannels = count; }
    int getNumChannels() const override { return numChannels; }
    /// Ignores a channel that does not exist.
    void setChannel(int channel) override;
    int getChannel() const override { return currentChannel; }

private:
    int currentChannel = 0;
    int numChannels = 1;
};

/// One value per display point: the peak of the source values that the point covers.
class SampleDisplayAdapter : public SampleProviderWrapper {
public:
    std::uint64_t getNumSamples() const override { return numDisplayPoints; }
    float getSample(std::uint64_t index) const override;

    int getNumChannels() const override;
    void setChannel(int channel) override;
    int getChannel() const override;

    void setNumDisplayPoints(std::uint64_t count) { numDisplayPoints = count; }
    void setSamplesPerPoint(float samples) { samplesPerPoint = samples; }
    float getSamplesPerPoint() const { return samplesPerPoint; }
    /// The scroll position, in display points.
    void setOffset(std::uint64_t points) { offset = points; }
    std::uint64_t getOffset() const { return offset; }

    /// Spreads the whole source over the display points.
    void fitToWidth();
    /// By how many display points the source is longer than the view.
    float getScrollRange() const;

private:
    std::uint64_t numDisplayPoints = 0;
    float samplesPerPoint = 1.0f;
    std::uint64_t offset = 0;
};

} // namespace Fendrel
