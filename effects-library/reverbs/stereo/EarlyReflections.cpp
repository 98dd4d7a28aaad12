/*
 * Keeps the recent signal of each channel in a ring and reads it back at several ages: one for the
 * delayed signal that goes on to the tail, and eight weighted ones for the reflections. Setters
 * only store a value and request a fade; the ages and gains are worked out again when `process`
 * sees the fade ask for it at the end of a block, or at once in `settle`.
 */
#include "effects-library/reverbs/stereo/EarlyReflections.h"

#include "effects-library/reverbs/network/NetworkLaws.h"

namespace Nimb::T7M::StereoReverbEngine {
namespace {

// Must exceed twice the longest delay, as pre-delay and reverb delay add up. At a rate of 48000
// both at full give 11952 + 11952 = 23904 frames, within a ring of 24002.
constexpr float kLineSeconds = 0.5f;
constexpr float kLongestDelaySeconds = 0.249f;

} // namespace

void EarlyReflections::TapLine::layOut(const Settings& settings, const RoomSide& side, float level, float sampleRate) {
    const auto delayFrames = [=](float share) { return static_cast<int>(sampleRate * kLongestDelaySeconds * share); };
    const auto ageAfterPreDelay = [&](int frames) {
        return Fendrel::Dsp::clampedIndex(delayFrames(settings.preDelay) + frames, ring.length());
    };
    mainAge = ageAfterPreDelay(delayFrames(settings.reverbDelay));
    for (int tap = 0; tap < kTapsPerSide; ++tap) {
        // Taps start from the pre-delay alone, so the reverb delay moves the tail away from them.
        // A late tap is clamped to the ring.
        tapAges[tap] = ageAfterPreDelay(static_cast<int>(side.seconds[tap] * sampleRate * lengthScale(settings.size)));
        tapGains[tap] = side.gains[tap] * level;
    }
}

inline float EarlyReflections::TapLine::sumTaps() const {
    float sum = 0.0f;
    for (int tap = 0; tap < kTapsPerSide; ++tap)
        sum += ring[tapAges[tap]] * tapGains[tap];
    return sum;
}

void EarlyReflections::prepare(float newSampleRate) {
    sampleRate = networkRate(newSampleRate);
    for (TapLine* line : {&left, &right})
        line->ring.resize(2 + static_cast<int>(kLineSeconds * sampleRate));
    settings = {};
    // `settle` leaves this flag alone, so it starts out true: a room that is settled is heard, and
    // without one the taps add zeros until a fade decides anew.
    active = true;
    settle();
}

void EarlyReflections::clear() {
    left.ring.clear();
    right.ring.clear();
    fade.mute();
}

void EarlyReflections::settle() {
    fade.prepare(sampleRate);
    applySettings();
}

void EarlyReflections::applySettings() {
    const Room& room = roomAt(settings.room);
    left.layOut(settings, room.left, room.level, sampleRate);
    right.layOut(settings, room.right, room.level, sampleRate);
}

void EarlyReflections::process(StereoSpan signal, StereoSpan reflections) {
    for (int frame = 0; frame < signal.frames; ++frame) {
        const float gain = fade.isFading() ? fade.nextGain() : 1.0f;
        left.ring.push(signal.left[frame]);
        right.ring.push(signal.right[frame]);
        signal.set(frame, Stereo(left.ring[left.mainAge], right.ring[right.mainAge]) * gain);
        if (active)
            reflections.set(frame, Stereo(left.sumTaps(), right.sumTaps()) * gain);
    }

    if (fade.endBlock()) {
        applySettings();
        active = roomAt(settings.room).level > 0.0f;
    }
}

} // namespace Nimb::T7M::StereoReverbEngine
