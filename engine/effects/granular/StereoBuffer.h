// A ring of stereo frames that is read at any position. Only `resize` allocates; it serves one thread at a time.
#pragma once

#include "dsp/maths/Shapers.h"

#include <algorithm>
#include <vector>

namespace Mvn {

class StereoBuffer {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Keeps at least one frame. Another length than before empties the ring, and answers true.
    bool resize(double wantedFrames) {
        constexpr int kMostFrames = 1 << 26;
        const int newLength = Fendrel::Dsp::truncateTo(wantedFrames, 1, kMostFrames);
        if (newLength == length)
            return false;
        frames.assign(newLength, {});
        length = newLength;
        rewind();
        return true;
    }

    void rewind() { writeIndex = 0; }
    void clear() {
        std::ranges::fill(frames, Frame{});
        rewind();
    }

    int size() const { return length; }
    int getWriteIndex() const { return writeIndex; }
    int following(int index) const { return index + 1 < length ? index + 1 : 0; }

    Stereo at(int index) const { return {frames[index].left, frames[index].right}; }
    void set(int index, Stereo frame) { frames[index] = {frame.left(), frame.right()}; }

    void write(Stereo frame) {
        set(writeIndex, frame);
        writeIndex = following(writeIndex);
    }

    /// Moves on like `write`, but answers the frame that is there and leaves it.
    Stereo replay() {
        const Stereo frame = at(writeIndex);
        writeIndex = following(writeIndex);
        return frame;
    }

    /// Brings any position into the ring.
    double wrap(double position) const {
        if (position >= 0.0 && position < length)
            return position;
        position -= std::floor(position / length) * length;
        return position >= 0.0 && position < length ? position : 0.0;
    }

    /// At a position within the ring.
    Stereo readInterpolated(double position) const {
        const auto index = static_cast<int>(position);
        return Fendrel::Dsp::blend(at(index), at(following(index)), static_cast<float>(position - index));
    }

private:
    struct Frame {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::vector<Frame> frames = std::vector<Frame>(1);
    int length = 1;
    int writeIndex = 0;
};

} // namespace Mvn
