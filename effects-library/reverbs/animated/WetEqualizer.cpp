/*
 * Shapes a stereo signal in place with a high shelf, a low shelf, a high-pass and a low-pass, in
 * that order. The shelves and the low-pass follow ramped settings and are retuned on frames where
 * their ramp moves, while the high-pass is renewed by crossfades. reset has to run before process,
 * because it tunes the filters and derives the fade step from the sample rate.
 */
#include "effects-library/reverbs/animated/WetEqualizer.h"

#include "effects-library/reverbs/animated/StereoFiltering.h"

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

constexpr float kLowShelfHz = 800.0f;
constexpr float kHighShelfHz = 5000.0f;
constexpr float kHighpassFadeSeconds = 0.01f;

} // namespace

void WetEqualizer::reset(float newSampleRate) {
    sampleRate = newSampleRate;
    snapRamps(lowLevel, highLevel, lowpassHz);
    tuneLowShelf(true);
    tuneHighShelf(true);
    tuneLowpass(true);
    startNextHighpass();
    // Both ends of the first fade are now the same filter, so nothing from before the reset is
    // heard.
    oldHighpass = newHighpass;
    highpassFadeStep = 1.0f / (kHighpassFadeSeconds * sampleRate);
}

void WetEqualizer::tuneLowShelf(bool loadNow) {
    lowShelf.setLowShelf(kLowShelfHz, lowLevel.current, kFilterQ, 1.0f, sampleRate, loadNow);
}

void WetEqualizer::tuneHighShelf(bool loadNow) {
    highShelf.setHighShelf(kHighShelfHz, highLevel.current, kFilterQ, 1.0f, sampleRate, loadNow);
}

void WetEqualizer::tuneLowpass(bool loadNow) {
    lowpass.setOnePoleLowpass(lowpassHz.current, sampleRate, loadNow);
}

void WetEqualizer::startNextHighpass() {
    oldHighpass = newHighpass;
    // The frequency is read only here, so a change waits for the running fade to end and then
    // takes one more fade to arrive in full.
    newHighpass.setHighpass(highpassHz, kFilterQ, 1.0f, sampleRate, true);
    highpassFade = 0.0f;
}

inline void WetEqualizer::followSettings() {
    // A ramp can stall just short of its target, where its step is lost in rounding. That is no reason to retune.
    const auto moves = [](RampedValue& value, float tunedTo) { return value.next() != tunedTo; };
    // The second argument is a copy taken before the ramp steps, so it holds the value the filter
    // was last tuned to.
    if (moves(lowLevel, lowLevel.current))
        tuneLowShelf(false);
    if (moves(highLevel, highLevel.current))
        tuneHighShelf(false);
    if (moves(lowpassHz, lowpassHz.current))
        tuneLowpass(false);
    highpassFade += highpassFadeStep;
    if (highpassFade > 1.0f)
        startNextHighpass();
}

void WetEqualizer::process(StereoSpan signal, float rampFactor) {
    for (RampedValue* value : {&lowLevel, &highLevel, &lowpassHz})
        value->beginBlock(rampFactor);

    for (int frame = 0; frame < signal.frames; ++frame) {
        followSettings();
        float left = signal.left[frame];
        float right = signal.right[frame];
        filterRamped(highShelf, left, right);
        filterRamped(lowShelf, left, right);

        const auto through = [=](kvBiquad& filter) {
            float outLeft = 0.0f;
            float outRight = 0.0f;
            filter.processStereo(left, right, outLeft, outRight);
            return Stereo(outLeft, outRight);
        };
        // Both high-passes run on every frame, which keeps the state of the newer one ready for
        // when it becomes the older.
        const Stereo highs = crossfade(through(oldHighpass), through(newHighpass), highpassFade);
        lowpass.processOnePoleStereoRamped(highs.left(), highs.right(), signal.left[frame], signal.right[frame]);
    }
}

} // namespace Nimb::T7M::AnimatedReverbSections
