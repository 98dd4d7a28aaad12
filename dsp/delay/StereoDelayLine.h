// Two delay lines of one length that are written together and read at delays of their own. Only `growTo` allocates.
#pragma once

#include "dsp/delay/DelayLine.h"
#include "dsp/maths/StereoPair.h"

#include <algorithm>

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
    Stereo readInterpolated(double leftFrames, double rightFrames) const {
        return read({left.tapAt(leftFrames), right.tapAt(rightFrames)});
    }

    class Stretches;

    /// Frames that both lines read at fixed taps and then write, all of them read before any is written, with the
    /// results of `read` and `write` in turn. None of their places wraps.
    class Stretch {
    public:
        int frames() const { return count; }

        /// The frames read, interpolated as `read` does, left and right in turn.
        void read(float* interleaved) const {
            int frame = 0;
            for (; frame + 4 <= count; frame += 4) {
                const Quad leftFrames =
                    blend(Quad::load(leftNewer + frame), Quad::load(leftOlder + frame), leftFraction);
                const Quad rightFrames =
                    blend(Quad::load(rightNewer + frame), Quad::load(rightOlder + frame), rightFraction);
                interleave(leftFrames, rightFrames, interleaved + 2 * frame);
            }
            for (; frame < count; ++frame) {
                interleaved[2 * frame] = blend(leftNewer[frame], leftOlder[frame], leftFraction);
                interleaved[2 * frame + 1] = blend(rightNewer[frame], rightOlder[frame], rightFraction);
            }
        }

        /// Writes the frames of each channel from a buffer of its own.
        void write(const float* leftFrames, const float* rightFrames) const {
            std::copy_n(leftFrames, count, leftWritten);
            std::copy_n(rightFrames, count, rightWritten);
        }

    private:
        friend class Stretches;

        const float* leftNewer;
        const float* leftOlder;
        const float* rightNewer;
        const float* rightOlder;
        float* leftWritten;
        float* rightWritten;
        float leftFraction;
        float rightFraction;
        int count;
    };

    /// The stretches of the next `frames` frames at `taps`, none longer than `longest` or `framesUnseenAt(taps)`.
    Stretches stretchesAt(Taps taps, int frames, int longest);

    /// The most frames that a stretch at `taps` can hold, since none of them may read what another one writes. A frame
    /// reads the two that came `tap.frames + 1` and `tap.frames + 2` frames before it; at the end of the line, the
    /// second of them is the frame just before it.
    int framesUnseenAt(Taps taps) const {
        const auto unseen = [length = getLength()](DelayLine::Tap tap) {
            return tap.frames + 1 < length ? tap.frames + 1 : 1;
        };
        return std::min(unseen(taps.left), unseen(taps.right));
    }

    int getLength() const { return left.getLength(); }

private:
    /// The places that one line reads and writes at a tap.
    struct Places {
        int framesBeforeWrap(int length) const { return length - std::max({newer, older, written}); }
        void advance(int frames, int length) {
            for (int* place : {&newer, &older, &written}) {
                *place += frames;
                if (*place == length)
                    *place = 0;
            }
        }

        int newer;
        int older;
        int written;
    };

    static Places placesAt(const DelayLine& line, DelayLine::Tap tap) {
        const int unwrapped = line.writePosition - 1 - tap.frames;
        const int newer = unwrapped < 0 ? unwrapped + line.length : unwrapped;
        return {newer, (newer > 0 ? newer : line.length) - 1, line.writePosition};
    }

    DelayLine left;
    DelayLine right;
};

/// Each stretch must be read, and then written, before the next one is asked for.
class StereoDelayLine::Stretches {
public:
    /// Sets the next stretch. Once it answers false, all the frames were covered and the lines have moved on.
    bool next(Stretch& stretch) {
        if (frames == 0) {
            lines.left.writePosition = left.written;
            lines.right.writePosition = right.written;
            return false;
        }
        stretch.count = std::min({frames, unseen, left.framesBeforeWrap(length), right.framesBeforeWrap(length)});
        stretch.leftNewer = leftSamples + left.newer;
        stretch.leftOlder = leftSamples + left.older;
        stretch.rightNewer = rightSamples + right.newer;
        stretch.rightOlder = rightSamples + right.older;
        stretch.leftWritten = leftSamples + left.written;
        stretch.rightWritten = rightSamples + right.written;
        stretch.leftFraction = taps.left.fraction;
        stretch.rightFraction = taps.right.fraction;
        left.advance(stretch.count, length);
        right.advance(stretch.count, length);
        frames -= stretch.count;
        return true;
    }

private:
    friend class StereoDelayLine;

    Stretches(StereoDelayLine& lines, Taps taps, int frames, int longest)
        : lines(lines), taps(taps), left(placesAt(lines.left, taps.left)), right(placesAt(lines.right, taps.right)),
          leftSamples(lines.left.samples.data()), rightSamples(lines.right.samples.data()), length(lines.getLength()),
          frames(frames), unseen(std::min(longest, lines.framesUnseenAt(taps))) {}

    StereoDelayLine& lines;
    const Taps taps;
    Places left;
    Places right;
    float* const leftSamples;
    float* const rightSamples;
    const int length;
    int frames;
    const int unseen;
};

inline StereoDelayLine::Stretches StereoDelayLine::stretchesAt(Taps taps, int frames, int longest) {
    return {*this, taps, frames, longest};
}

/// The whole frames in a time, as a length that a line can have.
inline int lineFrames(float timeMs, float sampleRate) {
    return truncateTo(sampleRate * timeMs * 0.001f, 0, DelayLine::kMaxLength);
}

/// The same count with the rate first turned into frames per millisecond, which rounds differently in a few places.
inline int lineFramesPerMs(float timeMs, float sampleRate) {
    return truncateTo(sampleRate * 0.001f * timeMs, 0, DelayLine::kMaxLength);
}

} // namespace Fendrel::Dsp
