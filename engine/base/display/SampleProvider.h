// How a module offers curves and waveforms to the editor. GUI thread only, except for the change counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Fendrel {

/// Which values count when a run of them is reduced to one.
enum class PeakMode : std::int32_t { Positive, Negative, Absolute };

/// Where the values lie: 0..1, -1..0 or -1..1.
enum class ValueRange : std::int32_t { Positive, Negative, Bipolar };

/// A row of values for a view to draw. Several channels are interleaved, and all of their values are counted.
class SampleProvider {
public:
    using ChangeCallback = std::function<void(SampleProvider&)>;

    virtual ~SampleProvider() = default;

    virtual std::uint64_t getNumSamples() const = 0;
    /// Every provider answers 0 at and past the end.
    virtual float getSample(std::uint64_t index) const = 0;
    virtual float getInterpolatedSample(float position) const;
    /// The value, with its sign, that peaks in `length` values from `start` on. For a length below 1 it is the value at
    /// the start or the interpolated one at the end.
    virtual float getPeak(std::uint64_t start, float length) const;
    virtual ValueRange getValueRange() const { return ValueRange::Bipolar; }

    virtual void setSample(int /*channel*/, std::uint64_t /*index*/, float /*value*/) {}
    virtual int shiftSamples() { return 0; }

    // A view brackets the reads of one drawing with these.
    virtual void beginRead() {}
    virtual void endRead() {}

    virtual int getNumChannels() const { return 1; }
    virtual void setChannel(int /*channel*/) {}
    virtual int getChannel() const { return 0; }

    virtual void setPeakMode(PeakMode mode) { peakMode = mode; }
    PeakMode getPeakMode() const { return peakMode; }

    /// Takes the source's change counter. When it has moved, calls `notifyChanged` and answers true.
    virtual bool setToken(int changeCounter);
    /// The source data changed: a module's provider computes its values anew, the base calls the change callback.
    virtual void notifyChanged();
    void setChangeCallback(ChangeCallback callback) { changeCallback = std::move(callback); }

private:
    ChangeCallback changeCallback;
    PeakMode peakMode = PeakMode::Absolute;
    int token = 0;
};

/// A base of the modules that have something to show.
class ISampleDataProviderInterface {
public:
    virtual ~ISampleDataProviderInterface() = default;

    virtual int numWaveforms() const = 0;
    /// A new, up-to-date provider with `periods` periods over `numPoints` values; null when there is no such waveform.
    virtual std::unique_ptr<SampleProvider> getWaveformProvider(int index, int numPoints, int periods) = 0;
    virtual std::string getWaveformName(int index) const = 0;

    // A deformer reshapes a curve along a mouse gesture. Its coordinates run from 0 to 1.
    virtual int numDeformers() const { return 0; }
    virtual std::string getDeformerName(int /*index*/) const { return {}; }
    virtual void setCurrentDeformer(int /*index*/) {}
    virtual int getCurrentDeformer() const { return 0; }
    virtual bool createDeformer() { return false; }
    virtual void deleteDeformer() {}
    virtual void applyDeformer() {}
    virtual bool deformStart(float /*x*/, float /*y*/) { return false; }
    virtual bool deformMove(float /*x*/, float /*y*/) { return false; }
    virtual bool deformEnd(float /*x*/, float /*y*/) { return false; }
    virtual bool isDeforming() const { return false; }
    /// The curve at `x` during a gesture. `sampler` reads it as it was before.
    virtual float getDeformedSample(float /*x*/, const std::function<float(float)>& /*sampler*/) { return 0.0f; }

    /// What a view passes to its provider's `setToken`.
    int getChangeCounter() const { return changeCounter.load(std::memory_order_acquire); }
    /// To be called, from any thread, whenever a curve has changed.
    void incrementChangeCounter() { changeCounter.fetch_add(1, std::memory_order_release); }

private:
    /// Starts ahead of a new provider's token, which therefore refreshes once.
    std::atomic<int> changeCounter = 1;
};

} // namespace Fendrel
