// Two delay lines of one length that are written together and read at delays of their own. Only `growTo` allocates.
#pragma once

#include "dsp/delay/DelayLine.h"

namespace Fendrel::Dsp {

class StereoDelayLine {
public:
    struct Taps {
        DelayLine::Tap left;
        DelayLine::Tap right;
    };

    /// Leaves a line that is long enough as it is. A shorter one keeps its samples and is rewound.
    void growTo(int frames) {
        if (frames > getLength()) {
            left.resize(frames);
            right.resize(frames);
        }
    }

    void clear() {
        left.clear();
        right.clear();
    }

    void write(Stereo frame) {
        left.write(frame.left());
        right.write(frame.right());
    }

    Taps tapsAt(Stereo delayFrames) const { return {left.tapAt(delayFrames.left()), right.tapAt(delayFrames.right())}; }
    Stereo read(Taps taps) const { return {left.read(taps.left), right.read(taps.right)}; }

    /// Each channel so many frames before the one written last, limited to the line and interpolated linearly.
    Stereo readInterpolated(Stereo delayFrames) const { return read(tapsAt(delayFrames)); }

    int getLength() const { return left.getLength(); }

private:
    DelayLine left;
    DelayLine right;
};

/// The whole frames in a time, as a length that a line can have.
inline int lineFrames(float timeMs, float sampleRate) {
    return truncateTo(sampleRate * timeMs * 0.001f, 0, DelayLine::kMaxLength);
}

} // namespace Fendrel::Dsp
