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

    /// A delay that reading can use as it is: one that does not move is limited to the line once.
    struct Tap {
        double frames = 0.0;
    };

    /// Where a tap reads: from the frame `before` its place towards the one `after` it, by the place's fraction.
    struct Place {
        int before;
        int after;
        double fraction;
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

    /// `delayFrames` before the sample written last, limited to the line. It holds until the next `resize`.
    Tap tapAt(double delayFrames) const { return {clampTo<double>(delayFrames, 0.0, length - 1)}; }

    /// The place of a tap in the ring, worked out in double so that a long line keeps its fraction.
    Place placeOf(Tap tap) const {
        double place = writePosition - tap.frames - 1.0;
        if (place < 0.0)
            place += length;
        // A place a hair below 0 rounds up to the length when it wraps.
        if (place >= length)
            place -= length;
        const int before = static_cast<int>(place);
        return {before, before + 1 < length ? before + 1 : 0, place - before};
    }

    /// Linear from one frame to the next: the share of the step between them is added in double, and rounded once.
    static float interpolate(float before, float after, double fraction) {
        return static_cast<float>(before + (after - before) * fraction);
    }

    /// The signal at a tap, interpolated linearly.
    float read(Tap tap) const {
        const Place place = placeOf(tap);
        return interpolate(samples[place.before], samples[place.after], place.fraction);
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
