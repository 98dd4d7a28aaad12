/*
 * Delays stereo signals through lines that change length by fading between two taps, for the
 * pre-delay and the echo. Each frame advances the line first; the pre-delay then writes before it
 * reads, while the echo reads first because its feedback goes into what it writes. Preparing a
 * line sets its lengths to 0, so a length must be set afterwards.
 */
#include "effects-library/reverbs/animated/Delays.h"

#include "dsp/maths/Denormals.h"
#include "effects-library/reverbs/animated/StereoFiltering.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

constexpr float kWindowSeconds = 0.08f;
constexpr float kEchoLineSeconds = 4.1f;

} // namespace

void FadingLine::prepare(int capacityFrames, float sampleRate) {
    left.resize(capacityFrames);
    right.resize(capacityFrames);
    targetLength = length = previousLength = 0;
    fade = 0.0f;
    fadeStep = 1.0f / (kWindowSeconds * sampleRate);
}

// When a window ends, the tap that has just faded in becomes the old one, so the output does not
// jump as fade returns to 0. A length set in mid-window waits for that moment, and only the last
// one set counts. With an unchanged length both taps read the same place.
inline void FadingLine::advance() {
    left.advance();
    right.advance();
    fade += fadeStep;
    if (fade > 1.0f) {
        previousLength = length;
        length = targetLength;
        fade = 0.0f;
    }
}

inline Stereo FadingLine::read() const {
    const auto at = [this](int age) { return Stereo(left[age], right[age]); };
    return crossfade(at(previousLength), at(length), fade);
}

inline void FadingLine::write(Stereo sample) {
    left[0] = sample.left();
    right[0] = sample.right();
}

void PreDelay::process(StereoSpan signal) {
    for (int frame = 0; frame < signal.frames; ++frame) {
        line.advance();
        // Written before the read, so a length of 0 passes the current frame straight through.
        line.write(signal[frame]);
        signal.set(frame, line.read());
    }
}

void Echo::prepare(float sampleRate) {
    line.prepare(static_cast<int>(kEchoLineSeconds * sampleRate), sampleRate);
}

void Echo::setLength(double frames) {
    // Whole frames, halved with the odd frame dropped: a length of twice the line and one frame fits in one halving.
    const auto capacity = static_cast<double>(line.capacity());
    // An infinite length would never leave the halving loop, so anything not finite becomes the
    // full capacity. With a capacity of 1000, 3000 goes to 1500 and then 750.
    double whole = std::isfinite(frames) ? std::floor(frames) : capacity;
    while (whole > capacity)
        whole = std::floor(whole * 0.5);
    line.setLength(static_cast<int>(whole));
}

// Both levels are 1 at a mix of 0.5; at 0.25 the dry stays at 1 and the wet is 0.5.
void Echo::setMix(float mix) {
    dryLevel.target = std::min(1.0f, 2.0f * (1.0f - mix));
    wetLevel.target = std::min(1.0f, 2.0f * mix);
}

void Echo::snap() {
    line.snap();
    snapRamps(feedback, dryLevel, wetLevel);
}

void Echo::process(StereoSpan signal, StereoSpan repeats, float rampFactor) {
    for (RampedValue* value : {&feedback, &dryLevel, &wetLevel})
        value->beginBlock(rampFactor);

    for (int frame = 0; frame < signal.frames; ++frame) {
        // Copied before the dry share overwrites the frame, since the feedback still needs the
        // full input. When both blocks are the same, the repeats are then added to that dry share.
        const Stereo input = signal[frame];
        const float gain = feedback.next();
        line.advance();
        const Stereo delayed = Fendrel::Dsp::flushDenormal(line.read());
        if (crossed) {
            // In front of the reverb, the hop to the right loses no level.
            const Stereo hopGains(gain, routing == Routing::dry ? 1.0f : gain);
            // With a gain of 0.5, a left input of 1 repeats as left 1, right 1, left 0.5, right
            // 0.5 in the dry routing, and as left 1, right 0.5, left 0.25 in the others.
            line.write(hopGains * delayed.swapped() + Stereo(input.left(), 0.0f));
        } else {
            line.write(gain * delayed + input);
        }
        signal.set(frame, dryLevel.next() * input);
        repeats.set(frame, repeats[frame] + wetLevel.next() * delayed);
    }
}

} // namespace Nimb::T7M::AnimatedReverbSections
