// Two delay lines of one length that are written together and read at delays of their own. Only `growTo` allocates.
#pragma once

#include "dsp/delay/DelayLine.h"
#include "dsp/maths/StereoPair.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <emmintrin.h>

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
            lengthFrames = getLength();
            course.kept = false;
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

    /// What `DelayLine::read` gives for each line, both worked out at once.
    Stereo read(Taps taps) const { return readLimited(_mm_setr_pd(taps.left.frames, taps.right.frames)); }

    /// Each channel so many frames before the one written last, limited to the line and interpolated linearly.
    Stereo readInterpolated(Stereo delayFrames) const {
        return readLimited(limited(_mm_cvtps_pd(std::bit_cast<__m128>(delayFrames))));
    }
    Stereo readInterpolated(double leftFrames, double rightFrames) const {
        return readLimited(limited(_mm_setr_pd(leftFrames, rightFrames)));
    }

    class Stretches;

    /// Frames that both lines read at fixed taps and then write, all of them read before any is written, with the
    /// results of `read` and `write` in turn. None of their places wraps.
    class Stretch {
    public:
        int frames() const { return count; }

        /// The frames read, interpolated as `read` does, left and right in turn.
        void read(float* interleaved) const {
            // Copies, which the stores into `interleaved` cannot change.
            const float *const fromLeft = leftBefore, *const toLeft = leftAfter;
            const float *const fromRight = rightBefore, *const toRight = rightAfter;
            const int frames = count;
            int frame = 0;
            if (leftFraction == 0.0 && rightFraction == 0.0) {
                for (; frame + 4 <= frames; frame += 4)
                    interleave(onFrames(fromLeft + frame, toLeft + frame), onFrames(fromRight + frame, toRight + frame),
                               interleaved + 2 * frame);
            } else {
                const __m128d leftShare = _mm_set1_pd(leftFraction), rightShare = _mm_set1_pd(rightFraction);
                for (; frame + 4 <= frames; frame += 4)
                    interleave(betweenFrames(fromLeft + frame, toLeft + frame, leftShare),
                               betweenFrames(fromRight + frame, toRight + frame, rightShare), interleaved + 2 * frame);
            }
            for (; frame < frames; ++frame) {
                interleaved[2 * frame] = DelayLine::interpolate(fromLeft[frame], toLeft[frame], leftFraction);
                interleaved[2 * frame + 1] = DelayLine::interpolate(fromRight[frame], toRight[frame], rightFraction);
            }
        }

        /// Writes the frames of each channel from a buffer of its own.
        void write(const float* leftFrames, const float* rightFrames) const {
            std::copy_n(leftFrames, count, leftWritten);
            std::copy_n(rightFrames, count, rightWritten);
        }

        /// Where the frames of each channel are written, for a caller that stores them itself once it has read
        /// them all.
        float* leftFrames() const { return leftWritten; }
        float* rightFrames() const { return rightWritten; }

    private:
        friend class Stretches;

        /// Four frames at a place on a frame: the step times 0 adds the same in single precision as in double.
        static Quad onFrames(const float* before, const float* after) {
            const Quad from = Quad::load(before);
            return from + (Quad::load(after) - from) * 0.0f;
        }

        /// Four frames as `DelayLine::interpolate` gives them, two at a time in double.
        static Quad betweenFrames(const float* before, const float* after, __m128d fraction) {
            const Quad from = Quad::load(before);
            const auto fromLanes = std::bit_cast<__m128>(from);
            const auto stepLanes = std::bit_cast<__m128>(Quad::load(after) - from);
            const auto halfAt = [fraction](__m128 fromPair, __m128 stepPair) {
                return _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(fromPair), _mm_mul_pd(_mm_cvtps_pd(stepPair), fraction)));
            };
            const __m128 lower = halfAt(fromLanes, stepLanes);
            const __m128 upper = halfAt(_mm_movehl_ps(fromLanes, fromLanes), _mm_movehl_ps(stepLanes, stepLanes));
            return std::bit_cast<Quad>(_mm_movelh_ps(lower, upper));
        }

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

    /// The stretches of the next `frames` frames at `taps`, none longer than `longest` or than the frames that a
    /// stretch at `taps` can hold (`Stretches::framesAtMost`).
    Stretches stretchesAt(Taps taps, int frames, int longest);

    int getLength() const { return left.getLength(); }

private:
    /// The delays limited to the line, as `DelayLine::tapAt` does: NaN gives 0.
    __m128d limited(__m128d frames) const {
        return _mm_max_pd(_mm_min_pd(_mm_set1_pd(lengthFrames - 1.0), frames), _mm_setzero_pd());
    }

    /// `DelayLine::placeOf` and `DelayLine::interpolate` in both lanes at once, for delays already limited.
    Stereo readLimited(__m128d frames) const {
        const int length = getLength();
        const __m128d lengths = _mm_set1_pd(lengthFrames);
        const __m128d unwrapped = _mm_sub_pd(_mm_sub_pd(_mm_set1_pd(left.writePosition), frames), _mm_set1_pd(1.0));
        // The place is below the length before it wraps, so only a wrapped one can round up to the length, and
        // then it wraps on to 0.
        const __m128d wrapped = _mm_add_pd(unwrapped, lengths);
        const __m128d below = _mm_cmplt_pd(unwrapped, _mm_setzero_pd());
        const __m128d place = _mm_or_pd(_mm_and_pd(below, _mm_andnot_pd(_mm_cmpge_pd(wrapped, lengths), wrapped)),
                                        _mm_andnot_pd(below, unwrapped));
        const __m128i before = _mm_cvttpd_epi32(place);
        const __m128d fraction = _mm_sub_pd(place, _mm_cvtepi32_pd(before));
        const __m128i next = _mm_add_epi32(before, _mm_set1_epi32(1));
        const __m128i after = _mm_andnot_si128(_mm_cmpeq_epi32(next, _mm_set1_epi32(length)), next);
        const int leftBefore = _mm_cvtsi128_si32(before), rightBefore = _mm_cvtsi128_si32(_mm_srli_si128(before, 4));
        const int leftAfter = _mm_cvtsi128_si32(after), rightAfter = _mm_cvtsi128_si32(_mm_srli_si128(after, 4));
        const Stereo from(left.samples[leftBefore], right.samples[rightBefore]);
        const Stereo step = Stereo(left.samples[leftAfter], right.samples[rightAfter]) - from;
        const __m128d value = _mm_add_pd(_mm_cvtps_pd(std::bit_cast<__m128>(from)),
                                         _mm_mul_pd(_mm_cvtps_pd(std::bit_cast<__m128>(step)), fraction));
        return std::bit_cast<Stereo>(_mm_cvtpd_ps(value));
    }

    /// The places that one line reads and writes at a tap.
    struct Places {
        int framesBeforeWrap(int length) const { return length - std::max(std::max(before, after), written); }
        /// By no more frames than come before the wrap.
        void advance(int frames) {
            before += frames;
            after += frames;
            written += frames;
        }
        void wrap(int length) {
            const auto wrapped = [length](int place) { return place == length ? 0 : place; };
            before = wrapped(before);
            after = wrapped(after);
            written = wrapped(written);
        }
        /// To where the places of the same tap lie at another write position, for a place worked out exactly.
        void moveTo(int writePosition, int length) {
            const int by = writePosition - written;
            const auto moved = [by, length](int place) {
                place += by;
                return place < 0 ? place + length : place >= length ? place - length : place;
            };
            before = moved(before);
            after = moved(after);
            written = writePosition;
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

    /// Where the stretches at two taps have got to: the places of both lines, and the most frames that a stretch can
    /// hold, since none of its frames may read what another one writes. A frame that reads a place so many frames
    /// behind the one it writes would read what the frame so many before it wrote.
    struct Course {
        /// The same taps at the same write positions read the same places, until the line grows.
        bool resumes(Taps at, int leftWritten, int rightWritten) const {
            return kept && at.left.frames == taps.left.frames && at.right.frames == taps.right.frames &&
                   left.written == leftWritten && right.written == rightWritten;
        }

        /// Whether the course holds the places of these taps at some write positions.
        bool follows(Taps at) const {
            return kept && at.left.frames == taps.left.frames && at.right.frames == taps.right.frames;
        }

        /// By no more than `room` frames.
        void advance(int frames, int length) {
            left.advance(frames);
            right.advance(frames);
            room -= frames;
            // Only the stretch that takes up all the room brings a place to the end of the line.
            if (room == 0) {
                left.wrap(length);
                right.wrap(length);
                room = framesBeforeWrap(length);
            }
        }

        int framesBeforeWrap(int length) const {
            return std::min(left.framesBeforeWrap(length), right.framesBeforeWrap(length));
        }

        Taps taps;
        Places left;
        Places right;
        int unseen;
        /// The frames before any place of either line wraps.
        int room;
        bool kept = false;
    };

    /// The places keep their distances to the write position, and the fraction of a tap keeps still, as long as the
    /// place of each tap is worked out exactly in double: that is so for a delay in whole 2^-26ths of a frame, at
    /// every write position of the longest line. A course at any other delay is worked out again at each block.
    static bool keepsStill(DelayLine::Tap tap) {
        constexpr double kSteps = 0x1p26;
        const double steps = tap.frames * kSteps;
        return steps == static_cast<double>(static_cast<std::int64_t>(steps));
    }

    const Course& courseAt(Taps taps) {
        if (!course.resumes(taps, left.writePosition, right.writePosition)) [[unlikely]]
            setCourse(taps);
        return course;
    }

    [[gnu::noinline]] void setCourse(Taps taps) {
        // Frames written one at a time move the write positions on, and the places of a tap that keeps still with
        // them; the frames that a stretch can hold stay as they were.
        if (course.follows(taps)) {
            course.left.moveTo(left.writePosition, getLength());
            course.right.moveTo(right.writePosition, getLength());
            course.room = course.framesBeforeWrap(getLength());
            return;
        }
        const Places leftPlaces = placesAt(left, taps.left), rightPlaces = placesAt(right, taps.right);
        course = {taps,        leftPlaces,
                  rightPlaces, std::min(leftPlaces.framesUnseen(getLength()), rightPlaces.framesUnseen(getLength())),
                  0,           keepsStill(taps.left) && keepsStill(taps.right)};
        course.room = course.framesBeforeWrap(getLength());
    }

    DelayLine left;
    DelayLine right;
    /// The length, ready for places in double.
    double lengthFrames = 1.0;
    Course course{};
};

/// Each stretch must be read, and then written, before the next one is asked for.
class StereoDelayLine::Stretches {
public:
    /// Sets the next stretch, and moves the lines on past it. Once it answers false, all the frames were covered.
    bool next(Stretch& stretch) {
        if (frames == 0)
            return false;
        Course& at = lines.course;
        const int count = std::min(std::min(frames, unseen), at.room);
        stretch.count = count;
        stretch.leftBefore = leftSamples + at.left.before;
        stretch.leftAfter = leftSamples + at.left.after;
        stretch.rightBefore = rightSamples + at.right.before;
        stretch.rightAfter = rightSamples + at.right.after;
        stretch.leftWritten = leftSamples + at.left.written;
        stretch.rightWritten = rightSamples + at.right.written;
        stretch.leftFraction = at.left.fraction;
        stretch.rightFraction = at.right.fraction;
        at.advance(count, length);
        lines.left.writePosition = at.left.written;
        lines.right.writePosition = at.right.written;
        frames -= count;
        return true;
    }

    /// The most frames that a stretch holds.
    int framesAtMost() const { return unseen; }

private:
    friend class StereoDelayLine;

    Stretches(StereoDelayLine& lines, Taps taps, int frames, int longest)
        : lines(lines), leftSamples(lines.left.samples.data()), rightSamples(lines.right.samples.data()),
          length(lines.getLength()), frames(frames), unseen(std::min(longest, lines.courseAt(taps).unseen)) {}

    StereoDelayLine& lines;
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
