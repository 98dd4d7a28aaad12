/*
 * Runs a reverb as a chain of sections on a wet buffer: pitch, network, pre-delay, equalizer and
 * animator, then width, level and dynamics. The echo can sit at one of five points of that chain,
 * and `render` offers it each of them in turn. `processBlock` cuts a block into pieces that fit
 * the buffers and gives each its own beat position. Before the audio of a piece, the LFO is
 * stepped and the controls are updated from it, so modulation moves once per piece and the ramps
 * smooth it.
 */
#include "effects-library/reverbs/animated/AnimatedReverb.h"

namespace Nimb::T7M {

void AnimatedReverb::prepare() {
    wetBuffer.resize(host->maxBlockSize);
    bypassBuffer.resize(host->maxBlockSize);
    detector.prepare(sampleRate);
    pitch.prepare(host);
    network.prepare(sampleRate);
    preDelay.prepare(sampleRate);
    echo.prepare(sampleRate);
    dynamics.prepare(host);
    // The LFO step below reads this timing, so it must be taken first.
    takeHostTiming();

    reapplyParameters();
    lfo.restart();
    // A step of no frames gives the controls a starting state without moving the LFO on.
    lfo.step(hostTiming, 0);
    prepareControls();

    pitch.reset();
    network.settle();
    equalizer.reset(sampleRate);
    animator.reset(sampleRate);
    // Last, when parameters and controls have set their targets, so that playing starts on them
    // and not with a ramp.
    snapSections();
}

void AnimatedReverb::snapSections() {
    pitch.snap();
    preDelay.snap();
    animator.snap();
    echo.snap();
    dynamics.snap();
    snapRamps(mix, width, outputGain);
    outputPeaks.reset();
}

void AnimatedReverb::hostChanged(int, double) {
    takeHostTiming();
    updateEchoLength();
}

void AnimatedReverb::takeHostTiming() {
    hostTiming.sampleRate = sampleRate;
    hostTiming.tempo = static_cast<float>(host->tempo);
    hostTiming.beatsPerSample = static_cast<float>(beatsPerSample());
    hostTiming.samplesPerBeat = 1.0f / hostTiming.beatsPerSample;
}

void AnimatedReverb::idle() {
    pitch.idle();
    dynamics.idle();
    T7Effect::idle();
}

kvData AnimatedReverb::getData(int code) {
    switch (code) {
    case kOutputLeftQuery:
        return answer(outputPeaks.left.read());
    case kOutputRightQuery:
        return answer(outputPeaks.right.read());
    case kPluckQuery:
        return answer(detector.readStrength());
    case kTriggerQuery:
        return answer(detector.readIndicator());
    default:
        return {};
    }
}

void AnimatedReverb::processBlock(const StereoBlock& block) {
    // After the tail the ramps jump to their targets. A network that is still changing is rendered
    // on in spite of the silence, so that its change can finish.
    if (tailHasEnded(block)) {
        snapSections();
        if (!network.isChanging())
            return;
    }

    // A block beyond the announced size is rendered in pieces. Before `init` there is no room for any.
    const int capacity = wetBuffer.capacity();
    Timing timing = hostTiming;
    // The position within the bar, in beats. With room for 512 frames, a block of 1200 is rendered
    // as 512, 512 and 176, and each piece adds its start to this position.
    const float blockPosition = static_cast<float>(host->songPositionBeats) - static_cast<float>(host->barStartBeats);
    for (int start = 0; capacity > 0 && start < block.frames; start += capacity) {
        timing.beatPosition = blockPosition + static_cast<float>(start) * hostTiming.beatsPerSample;
        render({block.inLeft + start, block.inRight + start, block.outLeft + start, block.outRight + start,
                std::min(capacity, block.frames - start), block.flags},
               timing);
    }
    watchOutput(block);
}

void AnimatedReverb::render(const StereoBlock& block, const Timing& timing) {
    // The detector only listens while the LFO is triggered. A restart comes before the step, so it
    // already shapes this piece.
    if (lfo.isTriggered() && detector.process(block.inLeft, block.inRight, block.frames))
        lfo.restart();
    lfo.step(timing, block.frames);
    updateControls();
    beginRamps(mix, width, outputGain);

    const StereoSpan wet = wetBuffer.first(block.frames);
    const StereoSpan bypass = bypassBuffer.first(block.frames);
    for (int frame = 0; frame < block.frames; ++frame) {
        wet.set(frame, {block.inLeft[frame], block.inRight[frame]});
        // Cleared each time, because the final mix adds this buffer even when no echo has written
        // to it. It carries the repeats of the two early echo points around the network.
        bypass.set(frame, 0.0f);
    }

    runEchoAt(Echo::Routing::dry, wet, bypass);
    pitch.process(wet, rampFactor);
    runEchoAt(Echo::Routing::pitched, wet, bypass);
    network.process(wet);
    preDelay.process(wet);
    equalizer.process(wet, rampFactor);
    runEchoAt(Echo::Routing::reverb, wet, wet);
    animator.process(wet, timing, rampFactor);
    runEchoAt(Echo::Routing::animatedReverb, wet, wet);
    applyWidthAndWetLevel(wet);
    if (dynamics.getRouting() == Dynamics::Routing::reverb)
        dynamics.compress(wet, rampFactor);
    if (dynamics.getRouting() == Dynamics::Routing::sidechain)
        dynamics.duck(wet, block.inLeft, block.inRight, rampFactor);

    const StereoSpan output{block.outLeft, block.outRight, block.frames};
    for (int frame = 0; frame < block.frames; ++frame) {
        const float wetLevel = mix.next();
        const Stereo dry(block.inLeft[frame], block.inRight[frame]);
        // `wet` already holds its level from `applyWidthAndWetLevel`, applied ahead of the
        // compressor and the ducking; only the bypass and the dry signal are scaled here.
        output.set(frame, wetLevel * bypass[frame] + (1.0f - wetLevel) * dry + wet[frame]);
    }
    if (dynamics.getRouting() == Dynamics::Routing::mix)
        dynamics.compress(output, rampFactor);
    runEchoAt(Echo::Routing::mix, output, output);
    applyOutputGain(output);
}

void AnimatedReverb::runEchoAt(Echo::Routing point, StereoSpan signal, StereoSpan repeats) {
    if (echo.routing == point)
        echo.process(signal, repeats, rampFactor);
}

void AnimatedReverb::applyWidthAndWetLevel(StereoSpan wet) {
    // A copy, because the final mix walks the same ramp again.
    RampedValue level = mix;
    for (int frame = 0; frame < wet.frames; ++frame) {
        // Splits the signal into its middle and its sides and scales the sides. For 1 left and 0
        // right at full level, width 0 gives 0.5 and 0.5, width 1 gives 1 and 0, and width 2 gives
        // 1.5 and -0.5.
        const Stereo half = wet[frame] * (0.5f * level.next());
        wet.set(frame, (half + half.swapped()) + (half - half.swapped()) * width.next());
    }
}

void AnimatedReverb::applyOutputGain(StereoSpan output) {
    for (int frame = 0; frame < output.frames; ++frame) {
        output.set(frame, output[frame] * outputGain.next());
        outputPeaks.track(output.left[frame], output.right[frame]);
    }
}

} // namespace Nimb::T7M
