// The stereo line of the DJ delay. Echoes read it by age. Loops read it by position, which stays with its sample
// whether or not the recording goes on. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/blocks/SampleBuffer.h"

namespace Nimb::T7M {

class DJLine {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Makes the line silent.
    void resize(int frames) { buffer.resize(2 * frames); }
    void clear() { buffer.clear(); }
    int length() const { return buffer.length() / 2; }
    int writePosition() const { return buffer.position; }

    /// Any position will do: it wraps.
    Stereo at(int position) const {
        if (position < 0 || position >= length())
            position = (position % length() + length()) % length();
        return {buffer[2 * position], buffer[2 * position + 1]};
    }
    /// What was written `frames` writes ago.
    Stereo behind(int frames) const {
        const int position = buffer.position - frames;
        return at(position < 0 ? position + length() : position);
    }

    void write(Stereo frame) {
        buffer[2 * buffer.position] = frame.left();
        buffer[2 * buffer.position + 1] = frame.right();
        buffer.position = buffer.position + 1 < length() ? buffer.position + 1 : 0;
    }

private:
    kvSampleBuffer buffer;
};

} // namespace Nimb::T7M
