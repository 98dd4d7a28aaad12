/*
 * Renders a block in a fixed order: a pending mode change takes over, the gain ramps are set up,
 * one frame function runs for the whole block, and the wet part is filtered and added to the dry
 * one. The frame functions read the delay line or a repeat engine before they write to the line.
 * Once engaged, the repeat modes stop or limit that writing, so the captured loop is not
 * overwritten. Code that runs per frame moves the targets of gains, and the ramps follow from the
 * next block unless beginMixRamps is called again.
 */
#include "effects-library/delays/dj/DJDelay.h"

#include <algorithm>

namespace Nimb::T7M {

using DJ::Engine;
using Fendrel::Dsp::Stereo;

namespace {

/// Up to this time the time sweep records all it hears.
constexpr double kFullRecordBeats = 0.25;

} // namespace

void DJDelay::processBlock(const StereoBlock& block) {
    // Switching comes before the ramps are set up, so a block is rendered by one engine and its
    // ramps head for the targets in force after the switch.
    if (mode != requestedMode)
        switchMode();
    beginRamps(inputGain, recordGain, feedbackGain);
    beginMixRamps();
    renderMode(block);

    float* const wet[] = {wetLeft.samples(), wetRight.samples()};
    sweepFilter.process(wet, wet, block.frames);
    // The outputs already hold the dry part, so the wet one is added here and the sweep filter
    // never touches the dry sound.
    for (int frame = 0; frame < block.frames; ++frame) {
        block.outLeft[frame] += wet[0][frame];
        block.outRight[frame] += wet[1][frame];
    }

    // A loop may start at any time, so no block is ever skipped.
    block.flags &= ~kvProcessTailDone;
    watchOutput(block);
}

// Split from the other three ramps because a start in mid-block sets up only these two again. With
// dryFollowsRepeats, a dry target of 0.8 and a speed-up level of 0.5 give a ramp towards 0.4. The
// level is read once per call, not per frame.
void DJDelay::beginMixRamps() {
    beginRamps(wetGain);
    dryGain.step = rampStep(dryGain.current, dryGain.target * (dryFollowsRepeats ? engines.speedUp.getLevel() : 1.0f));
}

template <typename RenderFrame>
void DJDelay::render(const StereoBlock& block, RenderFrame renderFrame) {
    const float firstBeat = blockBeat();
    const auto framesPerBeat = static_cast<float>(samplesPerBeat());
    const bool sweeps = traits().engine == Engine::timeSweep;
    for (int frame = 0; frame < block.frames; ++frame) {
        advanceRamps(inputGain, recordGain, feedbackGain, wetGain, dryGain);
        // At 120 BPM and 48 kHz a beat has 24000 frames, so frame 240 lies 0.01 beats after the
        // start of the block.
        const float beat = static_cast<float>(frame) / framesPerBeat + firstBeat;
        if (sweeps)
            stepTimeSweep(beat);
        // This runs before the frame is rendered, so a start that falls due is already in force
        // for this frame.
        if (state.waiting)
            followGrid(beat);

        // Both inputs are read before either output is written, so the block may be processed in
        // place.
        const Stereo input = Stereo(block.inLeft[frame], block.inRight[frame]) * inputGain.current;
        const Stereo repeated = renderFrame(input);
        const Stereo wet = repeated * wetGain.current;
        const Stereo dry = input * dryGain.current;
        wetLeft[frame] = wet.left();
        wetRight[frame] = wet.right();
        block.outLeft[frame] = dry.left();
        block.outRight[frame] = dry.right();
    }
}

// The engine is chosen once per block, not per frame. Time sweep shares the echo's frame function;
// its moving time comes from stepTimeSweep.
void DJDelay::renderMode(const StereoBlock& block) {
    switch (traits().engine) {
    case Engine::echo:
    case Engine::timeSweep:
        return render(block, [this](Stereo input) { return echoFrame(input); });
    case Engine::spiral:
        return render(block, [this](Stereo input) { return spiralFrame(input); });
    case Engine::highpassEcho:
        return render(block, [this](Stereo input) { return highpassEchoFrame(input); });
    case Engine::helix:
        return render(block, [this](Stereo input) { return helixFrame(input); });
    case Engine::pattern:
        return render(block, [this](Stereo input) { return patternFrame(input); });
    case Engine::pitchStep:
        return render(block, [this](Stereo input) { return pitchStepFrame(input); });
    case Engine::speedUp:
        return render(block, [this](Stereo input) { return speedUpFrame(input); });
    case Engine::roll:
        return render(block, [this](Stereo input) { return rollFrame(input); });
    }
}

void DJDelay::followGrid(float beat) {
    const bool due = traits().start == DJ::Start::afterLoop
                         ? gridStart.isDueAfterLoop(beat, static_cast<float>(repeats.loopBeats),
                                                    1.0f / static_cast<float>(samplesPerBeat()))
                         : gridStart.isDue(beat, static_cast<float>(gridBeats));
    if (due) {
        start();
        // The steps set up at the start of the block still lead to the old targets, so they are
        // worked out again from this frame.
        beginMixRamps();
    }
}

void DJDelay::stepTimeSweep(float beat) {
    if (!state.engaged || sweep.beats() >= sweepCeilingBeats || !sweep.advance(beat, sweepSpeed))
        return;
    // Beyond a quarter of a beat, the longer the echo, the less new sound it takes in.
    if (sweep.beats() > kFullRecordBeats) {
        // An echo of 0.5 beats gives an excess of 0.5 and a record gain of 0.75; one of 1 beat
        // gives 0.75 and 0.4375.
        const auto excess = static_cast<float>(1.0 - kFullRecordBeats / sweep.beats());
        recordGain.target = 1.0f - excess * excess;
    }
    updateTiming();
}

// Runs per frame while Helix is disengaged. The targets move by one sample period a frame, so a
// full fade takes a second.
void DJDelay::stepHelixFade() {
    // The dry signal may have further to go than the echo, so its fade outlasts the echo's.
    dryGain.target = std::min(dryGain.target + inverseSampleRate, 1.0f);
    if (!helixFading)
        return;
    wetGain.target = std::max(wetGain.target - inverseSampleRate, 0.0f);
    // The test is on the gain in use, not its target, which gets there first. Restoring recording
    // and time any earlier would be heard in the echo.
    if (wetGain.current != 0.0f)
        return;
    helixFading = false;
    recordGain.target = 1.0f;
    feedbackGain.target = wetGain.target = 0.0f;
    if (helixTimeWasSet)
        reapplyParameter(kParam1);
}

float DJDelay::blockBeat() const {
    // The beat clock runs in single precision, from where the host puts the start of the block.
    return static_cast<float>(beatPosition());
}

bool DJDelay::takeOverrunFrame() {
    // Both the idle value of -1 and a finished count of 0 end up here, so the count never falls
    // below zero by itself.
    if (recordCountdown <= 0)
        return false;
    --recordCountdown;
    return true;
}

Stereo DJDelay::throughHighpass(Stereo input) {
    float left = 0.0f;
    float right = 0.0f;
    highpass.processStereoRamped(input.left(), input.right(), left, right);
    return {left, right};
}

Stereo DJDelay::echoFrame(Stereo input) {
    const Stereo echo = tap.read(line, echoFrames);
    const Stereo sum = echo * feedbackGain.current + input * recordGain.current;
    float left = sum.left();
    float right = sum.right();
    // The compressor sits inside the feedback loop, so a repeat passes through it again on each
    // round. Time sweep leaves it out.
    if (mode == DJ::Mode::echo)
        compressor.processStereoSample(left, right);
    line.write({left, right});
    return echo;
}

// Only the new input goes through the high-pass. The echo reaches the spiral loop as it was read.
Stereo DJDelay::spiralFrame(Stereo input) {
    const Stereo echo = tap.read(line, echoFrames);
    line.write(spiral.process(echo, feedbackGain.current, throughHighpass(input) * recordGain.current));
    return echo;
}

Stereo DJDelay::highpassEchoFrame(Stereo input) {
    if (state.triggered)
        highpassSweep.advance();
    updateFilters();
    const Stereo echo = tap.read(line, echoFrames);
    // With the high-pass in the feedback path, a repeat loses more of its low end on each round,
    // while the echo returned for this frame is still unfiltered by this pass.
    line.write(throughHighpass(echo) * feedbackGain.current + input * recordGain.current);
    return echo;
}

Stereo DJDelay::helixFrame(Stereo input) {
    if (!state.engaged)
        stepHelixFade();
    const Stereo echo = helixTap.read(line, echoFrames, wetGain.current > 0.0f);
    line.write(echo * feedbackGain.current + input * recordGain.current);
    return echo;
}

Stereo DJDelay::patternFrame(Stereo input) {
    // The envelopes advance on every frame, even while no repeats are heard.
    engines.pattern.advanceEnvelopes();
    // The engine plays on after disengaging until the wet gain has reached zero, so the repeats
    // fade instead of breaking off.
    const Stereo repeated = repeatsAreHeard() ? engines.pattern.next(line, repeats) : Stereo();
    // With a count of 1, this frame is still written, the count drops to 0, and the test below
    // sets the fade. Later frames leave the line alone.
    if (!state.engaged || takeOverrunFrame()) {
        line.write(input * recordGain.current);
        // The recording fades out with the last frame that it runs on beyond the capture.
        if (state.engaged && recordCountdown == 0)
            recordGain.target = 0.0f;
    }
    return repeated;
}

Stereo DJDelay::pitchStepFrame(Stereo input) {
    const Stereo repeated = repeatsAreHeard() ? engines.pitchStep.next(line, repeats) : Stereo();
    // This engine has no overrun: the line stands still from the moment it is engaged.
    if (!state.engaged)
        line.write(input * recordGain.current);
    return repeated;
}

Stereo DJDelay::speedUpFrame(Stereo input) {
    const Stereo repeated = repeatsAreHeard() ? engines.speedUp.next(line, repeats) : Stereo();
    if (!state.engaged || takeOverrunFrame())
        line.write(input);
    return repeated;
}

Stereo DJDelay::rollFrame(Stereo input) {
    // The beat compared is that of the block's start, the same for all its frames. The roll starts
    // before the engine is read, so its first frame is this one.
    if (state.engaged && !engines.roll.isPlaying() && blockBeat() > repeats.loopBeats) {
        startRoll();
        beginMixRamps();
    }
    const Stereo repeated = repeatsAreHeard() ? engines.roll.next(line, repeats) : Stereo();
    // While engaged but still waiting to roll, the line goes on recording, so the loop is in it
    // when the roll starts.
    if (!state.engaged || !engines.roll.isPlaying() || takeOverrunFrame())
        line.write(input);
    return repeated;
}

} // namespace Nimb::T7M
