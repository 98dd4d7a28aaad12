#include "engine/base/display/VuMeterProvider.h"

#include "dsp/maths/Clamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Fendrel {
namespace {

constexpr float kDecayPerUpdate = 0.99f;
constexpr float kSilence = 1e-7f;
/// 20 / ln 10 as a float: decibels per neper.
constexpr float kDecibelsPerNeper = 8.685889f;

/// Skips NaN. Several running maxima keep the comparisons independent of each other.
float largestMagnitude(const float* samples, int count) {
    constexpr int kLanes = 4;
    std::array<float, kLanes> peaks{};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            peaks[lane] = std::max(peaks[lane], std::abs(samples[i + lane]));
    for (; i < count; ++i)
        peaks[0] = std::max(peaks[0], std::abs(samples[i]));
    // An infinite level would never decay.
    return std::min(std::ranges::max(peaks), std::numeric_limits<float>::max());
}

} // namespace

VuMeterProcessor::VuMeterProcessor(int numChannels) : channels(static_cast<std::size_t>(std::max(numChannels, 0))) {}

float VuMeterProcessor::getLevel(int channel) const {
    return hasChannel(channel) ? channels[channel].level.load(std::memory_order_relaxed) : 0.0f;
}

void VuMeterProcessor::reset(bool clearLevels) {
    for (Channel& channel : channels) {
        channel.restart.store(true, std::memory_order_relaxed);
        if (clearLevels)
            channel.level.store(0.0f, std::memory_order_relaxed);
    }
}

void VuMeterProcessor::restartChannel(int channel) {
    if (hasChannel(channel))
        channels[channel].restart.store(true, std::memory_order_relaxed);
}

void VuMeterProcessor::measure(const float* const* buffers, int first, int count) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Channel& channel = channels[i];
        const bool restart = channel.restart.exchange(false, std::memory_order_relaxed);
        const float held = restart ? 0.0f : channel.level.load(std::memory_order_relaxed) * kDecayPerUpdate;
        const float peak = buffers && buffers[i] ? largestMagnitude(buffers[i] + first, count) : 0.0f;
        // A sample at the threshold raises nothing, but a level that decays onto it is still held.
        const float level = std::max(held, peak > kSilence ? peak : 0.0f);
        channel.level.store(level < kSilence ? 0.0f : level, std::memory_order_relaxed);
    }
}

void VuMeterProvider::addClient() {
    if (numClients++ == 0)
        setEnabled(true);
}

void VuMeterProvider::removeClient() {
    if (numClients > 0 && --numClients == 0)
        setEnabled(false);
}

void VuMeterProvider::setEnabled(bool on) {
    enabled.store(on, std::memory_order_relaxed);
    if (!on)
        reset(true);
}

float VuMeterProvider::setDbRange(float minimumDb, float maximumDb) {
    const float inverse = 1.0f / (maximumDb - minimumDb);
    floorDb = minimumDb;
    inverseRangeDb = inverse;
    return inverse;
}

float VuMeterProvider::getChannelLevel(int channel, float& linearLevel) const {
    if (!hasChannel(channel))
        return 0.0f;
    linearLevel = getLevel(channel);
    if (!dbMode)
        return linearLevel;
    // Without a floor, so that silence reads 0 in any range. An empty range reads 1 above its level, else 0.
    return Dsp::clampUnit((std::log(linearLevel) * kDecibelsPerNeper - floorDb) * inverseRangeDb);
}

} // namespace Fendrel
