// The ring buffer of one audio channel. Only `resize` and a `setDelay` beyond the length allocate.
#pragma once

#include "dsp/maths/Shapers.h"

#include <span>
#include <vector>

namespace Fendrel::Dsp {

class DelayLine {
public:
    /// Lengths come from settings, so they are bounded: this is almost six minutes at 192 kHz.
    static constexpr int kMaxLength = 1 << 26;

    /// A delay in the form that reading needs, so that one that does not move is worked out once.
    struct Tap {
        int frames = 0;
        float fraction = 0.0f;
    };

    /// Makes the line `frames` long (at least 1) and rewinds it. The same length clears the samples; another keeps
    /// them.
    void resize(int frames);

    /// Puts the read position `frames` (at least 1) behind the write position, growing the line if it is too short.
    void setDelay(int frames);

    /// Silences the line. The positions stay.
    void clear();

    void write(float sample) {
        samples[writePosition] = sample;
        writePosition = following(writePosition);
    }

    /// The next sample at the delay of `setDelay`. Read before writing.
    float read() {
        const float sample = samples[readPosition];
        readPosition = following(readPosition);
        return sample;
    }

    /// The place `delayFrames` before the sample written last, limited to the line. It holds until the next `resize`.
    Tap tapAt(double delayFrames) const {
        const double limited = clampTo<double>(delayFrames, 0.0, length - 1);
        const int frames = static_cast<int>(limited);
        return {frames, static_cast<float>(limited - frames)};
    }

    /// The signal at a tap, interpolated linearly.
    float read(Tap tap) const {
        const int unwrapped = writePosition - 1 - tap.frames;
        const int newer = unwrapped < 0 ? unwrapped + length : unwrapped;
        const int older = (newer > 0 ? newer : length) - 1;
        return blend(samples[newer], samples[older], tap.fraction);
    }

    float readInterpolated(double delayFrames) const { return read(tapAt(delayFrames)); }

    int getLength() const { return length; }
    int getWritePosition() const { return writePosition; }
    int getReadPosition() const { return readPosition; }
    std::span<float> getSamples() { return samples; }
    std::span<const float> getSamples() const { return samples; }

private:
    friend class StereoDelayLine;

    int following(int position) const { return position + 1 < length ? position + 1 : 0; }

    std::vector<float> samples = std::vector<float>(1);
    int length = 1;
    int writePosition = 0;
    int readPosition = 0;
};

} // namespace Fendrel::Dsp
