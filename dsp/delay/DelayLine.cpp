/*
 * Sizes, rewinds and silences the ring, and places its read position relative to the write
 * position.
 */
#include "dsp/delay/DelayLine.h"

#include <algorithm>

namespace Fendrel::Dsp {

void DelayLine::resize(int frames) {
    const int newLength = clampTo(frames, 1, kMaxLength);
    if (newLength == length) {
        clear();
    }
    samples.resize(newLength);
    length = newLength;
    writePosition = 0;
    readPosition = following(writePosition);
}

void DelayLine::setDelay(int frames) {
    const int delayFrames = clampTo(frames, 1, kMaxLength);
    if (delayFrames > length) {
        resize(delayFrames + delayFrames / 2);
    }
    // The delay is at most the length here, so the sum is never negative: length 8, write position
    // 2 and delay 5 give 5.
    readPosition = (writePosition - delayFrames + length) % length;
}

void DelayLine::clear() {
    std::ranges::fill(samples, 0.0f);
}

} // namespace Fendrel::Dsp
