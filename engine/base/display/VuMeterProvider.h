// Peak levels of a set of channels. The audio thread measures them and the editor's meters read them, without locks.
#pragma once

#include <atomic>
#include <vector>

namespace Fendrel {

/// The peak follower.
class VuMeterProcessor {
public:
    explicit VuMeterProcessor(int numChannels);

    int getNumChannels() const { return static_cast<int>(channels.size()); }
    /// Linear; 0 for a channel that does not exist.
    float getLevel(int channel) const;

    /// Makes every channel start from 0 at the next update. With `clearLevels` they read 0 at once.
    void reset(bool clearLevels);
    void restartChannel(int channel);

protected:
    bool hasChannel(int channel) const { return channel >= 0 && channel < getNumChannels(); }
    void measure(const float* const* buffers, int first, int count);

private:
    struct Channel {
        std::atomic<float> level = 0.0f;
        std::atomic<bool> restart = true;
    };

    std::vector<Channel> channels;
};

/// Measures only while a display is attached. Everything but `update` belongs to the GUI thread.
class VuMeterProvider : public VuMeterProcessor {
public:
    using VuMeterProcessor::VuMeterProcessor;

    /// A null array or a null channel counts as silence.
    void update(const float* const* buffers, int first, int count) {
        if (isEnabled())
            measure(buffers, first, count);
    }

    void addClient();
    void removeClient();
    void setEnabled(bool on);
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }

    void setDbMode(bool on) { dbMode = on; }
    /// Gives 1 / (maximum - minimum).
    float setDbRange(float minimumDb, float maximumDb);

    /// The level for display: linear, or in dB mode its place in the range, 0..1. `linearLevel` is left alone for a
    /// channel that does not exist.
    float getChannelLevel(int channel, float& linearLevel) const;

private:
    std::atomic<bool> enabled = false;
    int numClients = 0;
    // A change of sample rate sets these again, on whichever thread the host likes.
    std::atomic<bool> dbMode = false;
    std::atomic<float> floorDb = -96.0f;
    std::atomic<float> inverseRangeDb = 1.0f / 96.0f;
};

/// A second base of a module that meters its own output.
class VuMeterProviderInterface {
public:
    virtual ~VuMeterProviderInterface() = default;

    virtual VuMeterProvider* getVuMeterProvider() = 0;
};

} // namespace Fendrel
