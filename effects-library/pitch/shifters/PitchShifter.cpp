#include "effects-library/pitch/shifters/PitchShifter.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kShiftType(-24.0f, 24.0f, "", "%.1f");
const kvParameterTypeString kModeType("Vocal|Bass|Beats|Chords|Textures");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Shift", .type = &kShiftType, .defaultValue = 0.5f},
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == PitchShifter::kParameterCount);

struct Mode {
    double ringSeconds = 0.0;
    /// 0 to 1, for fades of 1 to 20 ms.
    float grainSize = 0.0f;
    float detectorBrightness = 0.0f;
    /// A rising tap is spliced to the far end of the ring, so that splices are rare.
    bool keepFar = false;
};

constexpr double kLongestRingSeconds = 0.12;
constexpr Mode kModes[] = {
    {.ringSeconds = 0.04, .grainSize = 0.75f, .detectorBrightness = 0.4f},
    {.ringSeconds = 0.04, .grainSize = 0.25f, .detectorBrightness = 0.0f},
    {.ringSeconds = 0.01, .grainSize = 0.2f, .detectorBrightness = 0.5f},
    {.ringSeconds = 0.08, .grainSize = 1.0f, .detectorBrightness = 0.5f, .keepFar = true},
    {.ringSeconds = kLongestRingSeconds, .grainSize = 1.0f, .detectorBrightness = 0.5f, .keepFar = true},
    {.ringSeconds = kLongestRingSeconds, .grainSize = 1.0f, .detectorBrightness = 0.0f},
};
constexpr int kReverbMode = 5;

constexpr float kModeFadeSeconds = 0.01f;
/// A turn between rising and falling fades at this share of a mode change's pace: over 25 ms.
constexpr float kTurnFadeShare = 0.4f;
/// A mode's grain size takes its fades from 1 ms to 20 ms.
constexpr float kShortestGrainSeconds = 0.001f;
constexpr float kGrainSecondsSpan = 0.019f;
/// Where a rising tap is kept far, it is spliced back to at least this share of the ring.
constexpr float kFarShare = 0.75f;
/// A falling tap's fade takes at most this share of the ring, and its splice leaves room for a little over two fades
/// before the ring's end.
constexpr float kLongestFallingFadeShare = 0.4f;
constexpr float kFallingFadesRoom = 2.1f;
/// Halfway through a turn between rising and falling, the tap starts again at this share of the ring.
constexpr float kTurnDelayShare = 0.8f;

} // namespace

void PitchShifter::ModeChange::fadeOut(float fadeStep) {
    state = State::fadingOut;
    step = -fadeStep;
}

void PitchShifter::ModeChange::fadeIn(float fadeStep) {
    state = State::fadingIn;
    step = fadeStep;
}

void PitchShifter::ModeChange::skipFadeOut() {
    if (state != State::fadingOut)
        return;
    state = State::silent;
    gain = step = 0.0f;
}

inline float PitchShifter::ModeChange::nextGain() {
    if (step == 0.0f)
        return gain;
    gain += step;
    if (gain <= 0.0f)
        skipFadeOut();
    else if (gain >= 1.0f)
        *this = {};
    return gain;
}

PitchShifter::PitchShifter(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void PitchShifter::prepare() {
    reapplyParameters();
    ring.allocate(static_cast<int>(kLongestRingSeconds * sampleRate));
    // The ring may hold what was played before, and this is no block of audio.
    layOutForMode(false);
    modeChange = {};
    modeFadeStep = 1.0f / (sampleRate * kModeFadeSeconds);
}

void PitchShifter::applyParameter(int index, float value) {
    switch (index) {
    case kShift:
        // In this form, not as a power of two: the ratio's last bit moves the taps over a whole splice.
        shiftTarget = std::exp(kShiftType.toPlain(value) * std::numbers::ln2_v<float> / 12.0f) - 1.0f;
        break;
    case kMode:
        if (!reverbMode)
            mode = kModeType.toStep(value);
        break;
    case kMix:
        mix.set(value);
        break;
    }
}

bool PitchShifter::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kReverbModeCommand && code != kNormalModeCommand)
        return false;
    reverbMode = code == kReverbModeCommand;
    if (reverbMode)
        mode = kReverbMode;
    return true;
}

void PitchShifter::layOutForMode(bool lazily) {
    modeInUse = mode;
    const Mode& layout = kModes[mode];
    const auto frames = static_cast<int>(layout.ringSeconds * sampleRate);
    if (lazily)
        ring.restartLazily(frames);
    else
        ring.restart(frames);
    tailLength = frames;
    ringLength = static_cast<float>(frames);
    maxDelay = ringLength - 1.0f;
    grainLength = (layout.grainSize * kGrainSecondsSpan + kShortestGrainSeconds) * sampleRate;
    keepFar = layout.keepFar;
    detector.prepareByInverse(sampleRate, inverseSampleRate, layout.detectorBrightness);

    tap = {};
    turn = {};
    heldShift = 0.0f;
    shiftInUse = shiftTarget;
    mix.snap();
}

void PitchShifter::followMode() {
    if (modeChange.isSilent()) {
        layOutForMode(true);
        modeChange.startClearing();
    } else if (modeChange.isClearing() && ring.isClear()) {
        modeChange.fadeIn(modeFadeStep);
    } else if (modeChange.isSteady() && mode != modeInUse) {
        modeChange.fadeOut(modeFadeStep);
    }
}

void PitchShifter::followShift(int frames) {
    if (shiftInUse == 0.0f)
        shiftInUse = shiftTarget;
    else
        shiftInUse += (shiftTarget - shiftInUse) * std::min(ringLength, static_cast<float>(frames)) / maxDelay;

    if (turn.running)
        return;
    if ((shiftInUse >= 0.0f) == upward)
        heldShift = shiftInUse;
    else
        turn = {.running = true, .step = kTurnFadeShare * modeFadeStep};
}

inline void PitchShifter::steerUpward() {
    if (tap.finishSplice(heldShift, tap.delayFrames() < 0.0f))
        shiftInUse = shiftTarget;
    if (tap.isSplicing() || !tap.nearsWritePosition(heldShift, grainLength))
        return;

    float newDelay = detector.period + tap.delayFrames() + heldShift;
    while (keepFar && newDelay < kFarShare * ringLength)
        newDelay += detector.period;
    tap.spliceBack(newDelay, heldShift, grainLength, detector.period, maxDelay);
}

inline void PitchShifter::steerDownward() {
    if (tap.finishSplice(heldShift, tap.delayFrames() > maxDelay))
        shiftInUse = shiftTarget;
    const float delay = tap.delayFrames();
    if (tap.isSplicing() || delay < maxDelay - grainLength)
        return;

    const bool hurried = heldShift < 0.0f && delay > maxDelay + heldShift * grainLength;
    const float fadeFrames = hurried ? SplicedTap::fadeWithin((delay - maxDelay) / heldShift)
                                     : std::min(kLongestFallingFadeShare * ringLength, grainLength);
    float newDelay = delay + heldShift;
    while (newDelay > detector.period)
        newDelay -= detector.period;
    newDelay = std::min(newDelay, ringLength - kFallingFadesRoom * fadeFrames);
    tap.spliceTo(newDelay > 0.0f ? newDelay : detector.minPeriod, fadeFrames);
}

Stereo PitchShifter::continueTurn(Stereo shifted, Stereo input) {
    turn.amount += turn.step;
    const Stereo output = Fendrel::Dsp::blend(shifted, input, turn.amount);
    if (turn.step > 0.0f && turn.amount >= 1.0f) {
        // The shift may have changed its sign again meanwhile, so it decides the direction.
        heldShift = shiftInUse;
        upward = heldShift >= 0.0f;
        turn.amount = 1.0f;
        turn.step = -turn.step;
        tap.jumpTo(kTurnDelayShare * ringLength);
        detector.period = detector.sinceCrossing = 0.5f * ringLength;
    } else if (turn.step < 0.0f && turn.amount <= 0.0f) {
        turn.running = false;
    }
    return output;
}

void PitchShifter::processBlock(const StereoBlock& block) {
    followMode();
    // At least as fast as the ring is written, and faster while the shift rises.
    ring.clearAhead(shiftTarget > 0.0f ? static_cast<int>((1.0f + shiftTarget) * static_cast<float>(block.frames)) + 1
                                       : block.frames);
    if (tailHasEnded(block)) {
        mix.snap();
        modeChange.skipFadeOut();
        return;
    }
    if (modeChange.isClearing()) {
        std::fill_n(block.outLeft, block.frames, 0.0f);
        std::fill_n(block.outRight, block.frames, 0.0f);
        return;
    }
    beginRamps(mix.dry, mix.wet);
    followShift(block.frames);

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const float modeGain = modeChange.nextGain();
        detector.process(0.5f * (input.left() + input.right()));
        ring.push(input * modeGain);

        tap.drift(heldShift);
        if (upward)
            steerUpward();
        else
            steerDownward();
        const float window = averagingWindow(heldShift);
        Stereo shifted = tap.read(heldShift, [&](float delay) { return ring.readAveraged(delay, window); });
        if (turn.running)
            shifted = continueTurn(shifted, input);

        const Stereo output = mix.process(input, shifted) * modeGain;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

} // namespace Nimb::T7M
