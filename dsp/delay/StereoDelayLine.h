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
            for (int frame = 0; frame < count; ++frame) {
                interleaved[2 * frame] = DelayLine::interpolate(leftBefore[frame], leftAfter[frame], leftFraction);
                interleaved[2 * frame + 1] =
                    DelayLine::interpolate(rightBefore[frame], rightAfter[frame], rightFraction);
            }
        }

        /// Writes the frames of each channel from a buffer of its own.
        void write(const float* leftFrames, const float* rightFrames) const {
            std::copy_n(leftFrames, count, leftWritten);
            std::copy_n(rightFrames, count, rightWritten);
        }

    private:
        friend class Stretches;

        const float* leftBefore;
        const float* leftAfter;
        const float* rightBefore;
        const float* rightAfter;
        float* leftWritten;
        float* rightWritten;
        double leftFraction;
        double rightFraction;
        int count;
    };

    /// The stretches of the next `frames` frames at `taps`, none longer than `longest` or `framesUnseenAt(taps)`.
    Stretches stretchesAt(Taps taps, int frames, int longest);

    /// The most frames that a stretch at `taps` can hold, since none of them may read what another one writes: a
    /// frame that reads a place so many frames behind the one it writes would read what the frame so many before it
    /// wrote. The places keep their distances to the write position, as the fraction of a tap keeps still.
    int framesUnseenAt(Taps taps) const {
        return std::min(placesAt(left, taps.left).framesUnseen(getLength()),
                        placesAt(right, taps.right).framesUnseen(getLength()));
    }

    int getLength() const { return left.getLength(); }

private:
    /// The places that one line reads and writes at a tap.
    struct Places {
        int framesBeforeWrap(int length) const { return length - std::max({before, after, written}); }
        void advance(int frames, int length) {
            for (int* place : {&before, &after, &written}) {
                *place += frames;
                if (*place == length)
                    *place = 0;
            }
        }
        /// A place on the write position itself is read before it is written, by the same frame.
        int framesUnseen(int length) const {
            const auto behind = [&](int place) { return place < written ? written - place : written - place + length; };
            return std::min(behind(before), behind(after));
        }

        int before;
        int after;
        int written;
        double fraction;
    };

    static Places placesAt(const DelayLine& line, DelayLine::Tap tap) {
        const DelayLine::Place place = line.placeOf(tap);
        return {place.before, place.after, line.writePosition, place.fraction};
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
        stretch.leftBefore = leftSamples + left.before;
        stretch.leftAfter = leftSamples + left.after;
        stretch.rightBefore = rightSamples + right.before;
        stretch.rightAfter = rightSamples + right.after;
        stretch.leftWritten = leftSamples + left.written;
        stretch.rightWritten = rightSamples + right.written;
        stretch.leftFraction = left.fraction;
        stretch.rightFraction = right.fraction;
        left.advance(stretch.count, length);
        right.advance(stretch.count, length);
        frames -= stretch.count;
        return true;
    }

private:
    friend class StereoDelayLine;

    Stretches(StereoDelayLine& lines, Taps taps, int frames, int longest)
        : lines(lines), left(placesAt(lines.left, taps.left)), right(placesAt(lines.right, taps.right)),
          leftSamples(lines.left.samples.data()), rightSamples(lines.right.samples.data()), length(lines.getLength()),
          frames(frames), unseen(std::min(longest, lines.framesUnseenAt(taps))) {}

    StereoDelayLine& lines;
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
