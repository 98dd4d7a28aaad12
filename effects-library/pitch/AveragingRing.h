// A recording that is played back at any speed. A read averages over a window, which tames the aliasing of fast ones.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"

#include <algorithm>
#include <type_traits>

namespace Nimb::T7M {

using Fendrel::Dsp::Stereo;

/// The window that suits a read whose pitch ratio is `shift` + 1.
constexpr float averagingWindow(float shift) {
    return 0.5f + 0.5f * shift;
}

/// `Sample` is `float` or `Stereo`.
template <typename Sample>
class AveragingRing {
public:
    /// Makes room for ages up to `oldestAge`. Only new storage is silent.
    void allocate(int oldestAge) {
        storage.resize((oldestAge + 1 + kGuardFrames) * kChannels, 0, false);
        length = oldestAge + 1;
        writeIndex = 0;
        std::fill_n(storage.samples(), kGuardFrames * kChannels, 0.0f);
    }

    /// Starts over from silence with ages up to `oldestAge`, which is no more than was allocated.
    void restart(int oldestAge) {
        length = oldestAge + 1;
        writeIndex = 0;
        std::fill_n(storage.samples(), (length + kGuardFrames) * kChannels, 0.0f);
        clearedFrames = length + kGuardFrames;
    }

    /// As `restart`, but the ring is silenced by `clearAhead`, from the top down, so that no one call pays for all of
    /// it. It is not to be read or written before `isClear`: a read may reach back a whole ring at once.
    void restartLazily(int oldestAge) {
        length = oldestAge + 1;
        writeIndex = 0;
        clearedFrames = 0;
        setFrame(0, Sample{});
        clearAhead(kFirstClearFrames);
    }

    /// Silences `frames` + 1 more frames of a lazily restarted ring, as long as some are left.
    void clearAhead(int frames) {
        const int end = std::min(clearedFrames + frames + 1, length + kGuardFrames);
        for (; clearedFrames < end; ++clearedFrames)
            setFrame(length + kGuardFrames - 1 - clearedFrames, Sample{});
    }
    bool isClear() const { return clearedFrames >= length + kGuardFrames; }

    void allocateSilent(int oldestAge) {
        allocate(oldestAge);
        restart(oldestAge);
    }

    void push(Sample sample) {
        if (--writeIndex < 0) {
            writeIndex = length - 1;
            std::copy_n(storage.samples(), kGuardFrames * kChannels, storage.samples() + length * kChannels);
        }
        setFrame(writeIndex, sample);
    }

    /// Twice the mean of the `window` frames from `age` on, where the newest frame has age 0. Ages wrap round the ring.
    Sample readAveraged(float age, float window) const {
        const auto whole = static_cast<int>(age);
        int index = writeIndex + whole;
        while (index >= length)
            index -= length;
        while (index < 0)
            index += length;

        const float fraction = age - static_cast<float>(whole);
        const Sample first = frameAt(index);
        const Sample second = frameAt(index + 1);
        if (fraction + window <= 1.0f)
            return 2.0f * (first + (fraction + 0.5f * window) * (second - first));
        return (1.0f - fraction) * first + (2.0f - window) * second + (fraction + window - 1.0f) * frameAt(index + 2);
    }

private:
    static constexpr int kChannels = std::is_same_v<Sample, Stereo> ? 2 : 1;
    /// Copies of the first frames behind the last, so that a read never wraps.
    static constexpr int kGuardFrames = 2;
    /// A lazy restart clears this many frames at once, and one more.
    static constexpr int kFirstClearFrames = 10;

    void setFrame(int index, Sample sample) {
        if constexpr (kChannels == 1) {
            storage[index] = sample;
        } else {
            storage[2 * index] = sample.left();
            storage[2 * index + 1] = sample.right();
        }
    }

    Sample frameAt(int index) const {
        if constexpr (kChannels == 1)
            return storage[index];
        else
            return {storage[2 * index], storage[2 * index + 1]};
    }

    kvSampleBuffer storage;
    int length = 0;
    int writeIndex = 0;
    /// Frames silenced from the top since the last lazy restart.
    int clearedFrames = 0;
};

} // namespace Nimb::T7M
