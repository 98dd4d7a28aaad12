/*
 * Slows the input by reading a running recording with a delay that grows on every frame, and jumps
 * back to recent sound at each loop boundary of the host's beat grid. For each block, processBlock
 * counts the frames to the next boundary, then records, reads and advances frame by frame into a
 * scratch buffer. The filters run over the whole block after that, and a second loop adds the dry
 * rest, applies the mix and fades between effect and input.
 */
#include "effects-library/pitch/repeats/HalfSpeed.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <array>
#include <cmath>
#include <limits>

namespace Nimb::T7M {
namespace {

using FilterType = kvEqualizerBand::Type;

constexpr double kLoopBeats[] = {0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1, 4.0 / 3, 1.5, 2, 3, 4, 6, 8, 16};
// Frames the playback falls behind for each frame recorded, so its speed is one minus this. At
// 0.5, a loop of 96000 frames plays through 48000 recorded ones.
constexpr float kLagOfMode[] = {0.25f, 0.5f, 0.75f};
/// The fade choices start with these times, and go on in beats.
constexpr float kFadeSeconds[] = {0.005f, 0.02f};
constexpr float kFadeBeats[] = {0.25f, 0.5f, 1, 2, 4, 8, 16};

const kvParameterTypeDivision
    kLoopType("1/16|1/8T|1/16D|1/8|1/4T|1/8D|1/4|1/2T|1/4D|1/2|3/4|1 Bar|1.5 Bars|2 Bars|4 Bars", kLoopBeats);
const kvParameterTypeString kModeType("*1.5|*2|*4");
const kvParameterTypeString kFadeType("Hard|Soft|1/16|1/8|1/4|1/2|1 Bar|2 Bars|4 Bars");
const kvParameterTypeExp kLoopFadeType(1.0f, 200.0f, "ms");
const kvParameterTypeExpWithEndText kHighpassType(20.0f, 20000.0f, "Hz", nullptr,
                                                  {.contains = [](float value) { return value == 0.0f; }});
const kvParameterTypeExpWithEndText kLowpassType(20.0f, 20000.0f, "Hz", nullptr,
                                                 {.contains = [](float value) { return value == 1.0f; }});

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "LoopLength", .type = &kLoopType, .defaultValue = 0.77f},
    {.id = "Mode", .type = &kModeType, .defaultValue = 0.5f},
    {.id = "FadeInTime", .name = "Fade In", .type = &kFadeType, .defaultValue = 0.0f},
    {.id = "FadeOutTime", .name = "Fade Out", .type = &kFadeType, .defaultValue = 0.0f},
    {.id = "Smooth", .name = "Loop Fade", .type = &kLoopFadeType, .defaultValue = 0.3f},
    {.id = "HPF", .type = &kHighpassType, .defaultValue = 0.0f},
    {.id = "LPF", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "Band", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
// This catches a missing or an extra entry, but not two that are swapped.
static_assert(std::size(kParameters) == HalfSpeed::kParameterCount);

constexpr double kLowestGridTempo = 50.0;
/// How far the slowest mode falls behind in the longest loop at the lowest tempo, and half a second for its fade.
constexpr double kRecordingSeconds = 14.9;
constexpr int kShortestScratchFrames = 4096;
constexpr float kFilterWidth = 1.414f;
/// With either of these flags of `hostChanged`, a block at the very start of the grid restarts the playback.
constexpr int kRestartFlags = 4 | 8;
/// The very start of the grid, in beats.
constexpr double kRestartWithinBeats = 0.01;
/// Just after a restart, a boundary less than this share of a loop ahead is the one that caused it.
constexpr double kRestartEchoShare = 0.25;

} // namespace

void HalfSpeed::Scratch::resize(int frames) {
    left.resize(frames);
    right.resize(frames);
}

inline void HalfSpeed::Scratch::store(int frame, Stereo sample) {
    left[frame] = sample.left();
    right[frame] = sample.right();
}

void HalfSpeed::BandEdge::prepare(float sampleRate, int frames) {
    wetFilter.setSampleRate(sampleRate);
    restFilter.setSampleRate(sampleRate);
    wetFilter.smoothChanges = restFilter.smoothChanges = false;
    rest.resize(frames);
}

void HalfSpeed::BandEdge::setFrequency(float frequency, FilterType wetType, FilterType restType) {
    wetFilter.setParameters(frequency, kFilterWidth, 0.0f, wetType, true);
    restFilter.setParameters(frequency, kFilterWidth, 0.0f, restType, true);
}

// A change during a fade turns it round from where it stands, so the level doesn't jump. The fade
// steps are read only here, so a new fade time reaches a running fade only when On is applied
// again.
void HalfSpeed::SwitchFade::set(bool newOn) {
    if (newOn != on || step != 0.0f)
        step = newOn ? fadeInStep : fadeOutStep;
    else
        position = on ? 1.0f : 0.0f;
    on = newOn;
}

inline float HalfSpeed::SwitchFade::next() {
    position += step;
    if (position <= 0.0f || position >= 1.0f) {
        position = clampUnit(position);
        step = 0.0f;
    }
    return position;
}

HalfSpeed::HalfSpeed(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void HalfSpeed::prepare() {
    // No playback is older than its last restart, so the long recording need not be cleared.
    recordingLength = static_cast<int>(kRecordingSeconds * sampleRate);
    recording.allocate(recordingLength);
    tailLength = recordingLength;
    playback = {.framesToRestart = static_cast<int>(sampleRate)};

    // A block must not be longer than this, since processBlock stores one scratch entry per frame.
    const int scratchFrames = std::max(kShortestScratchFrames, host->maxBlockSize);
    wet.resize(scratchFrames);
    lowEdge.prepare(sampleRate, scratchFrames);
    highEdge.prepare(sampleRate, scratchFrames);

    // Set before reapplyParameters, so that `set` finds neither a change nor a running fade and
    // goes straight to 0 or 1.
    switchFade = {.on = getParameter(kOn) > 0.5f};
    updateTempo();
    reapplyParameters();
    mix.snap();
    for (BandEdge* edge : {&lowEdge, &highEdge}) {
        edge->restMix.snap();
        edge->wetFilter.smoothChanges = edge->restFilter.smoothChanges = true;
    }
}

void HalfSpeed::hostChanged(int flags, double /*value*/) {
    updateTempo();
    restartRequested |= (flags & kRestartFlags) != 0;
}

void HalfSpeed::applyParameter(int index, float value) {
    switch (index) {
    case kOn:
        switchFade.set(value > 0.5f);
        break;
    case kLoopLength:
        loopBeats = kLoopType.beats(value);
        break;
    case kMode:
        lag = kLagOfMode[kModeType.toStep(value)];
        break;
    case kFadeInTime:
    case kFadeOutTime:
        updateFadeSteps();
        break;
    case kSmooth:
        loopFadeStep = 1.0f / (kLoopFadeType.toPlain(value) * 0.001f * sampleRate);
        break;
    case kHighpass:
        lowEdge.setFrequency(kHighpassType.toPlain(value) * 2.0f / sampleRate, FilterType::highpass,
                             FilterType::lowpass);
        updateRestMixes();
        break;
    case kLowpass:
        highEdge.setFrequency(kLowpassType.toPlain(value) * 2.0f / sampleRate, FilterType::lowpass,
                              FilterType::highpass);
        updateRestMixes();
        break;
    case kBand:
        updateRestMixes();
        break;
    case kMix:
        mix.set(value);
        break;
    }
}

// Grid beats are host beats times tempoMultiplier, so both count the same frames. At 48 kHz and 40
// BPM a host beat has 72000 frames, over the limit of 57600; halved to 36000, it gives a
// multiplier of 2. This bounds how far a playback falls behind, which the recording's length
// counts on.
void HalfSpeed::updateTempo() {
    const double hostSamplesPerBeat = samplesPerBeat();
    const double fitting = halveUntilFits(hostSamplesPerBeat, sampleRate * 60.0 / kLowestGridTempo);
    tempoMultiplier = hostSamplesPerBeat / fitting;
    gridSamplesPerBeat = static_cast<float>(fitting);
    updateFadeSteps();
}

void HalfSpeed::updateFadeSteps() {
    switchFade.fadeInStep = 1.0f / fadeFrames(getParameter(kFadeInTime));
    switchFade.fadeOutStep = -1.0f / fadeFrames(getParameter(kFadeOutTime));
}

float HalfSpeed::fadeFrames(float choice) const {
    const int step = kFadeType.toStep(choice);
    if (step < std::ssize(kFadeSeconds))
        return kFadeSeconds[step] * sampleRate;
    return kFadeBeats[step - std::ssize(kFadeSeconds)] * gridSamplesPerBeat;
}

// The rest is the dry sound that an edge's wet filter takes away, so the cut range goes on at
// normal speed. With Band on it is left out and only the band between the edges is slowed and
// heard. An edge at the open end of its range has no cut to fill.
void HalfSpeed::updateRestMixes() {
    const bool restPasses = getParameter(kBand) < 0.5f;
    lowEdge.restMix.target = restPasses && getParameter(kHighpass) > 0.0f ? 1.0f : 0.0f;
    highEdge.restMix.target = restPasses && getParameter(kLowpass) < 1.0f ? 1.0f : 0.0f;
}

// Counts from `frame` of this block to the next restart. With 24000 frames to the beat and a loop
// of 4 beats, beat 3.9 leaves 0.1 beats, or 2400 frames.
int HalfSpeed::framesToBoundary(int frame) {
    const double beat = (beatPosition() + beatsPerSample() * frame) * tempoMultiplier;
    if (playback.restartDeferred || (restartRequested && beat < kRestartWithinBeats))
        return 0;

    // Counted in frames: the quarter loop and the skipped loop are each the beats times the beat's length.
    double framesLeft = (loopBeats - std::fmod(beat, loopBeats)) * gridSamplesPerBeat;
    // The counter runs out on the last frame before a boundary, so right after a restart that
    // boundary is still one frame ahead. In a loop of 96000 frames, 1 is below the quarter of
    // 24000, so a whole loop is added, making 96001. Otherwise one boundary would cause two
    // restarts.
    if (framesLeft >= loopBeats * kRestartEchoShare * gridSamplesPerBeat)
        playback.justRestarted = false;
    else if (playback.justRestarted)
        framesLeft += loopBeats * gridSamplesPerBeat;
    return Fendrel::Dsp::truncateTo(framesLeft + 0.5, 0, std::numeric_limits<int>::max());
}

inline Stereo HalfSpeed::readPlayback() {
    // Past the recording's length there is nothing left to read. The zero makes advancePlayback
    // restart on this same frame, unless a crossfade is running.
    if (playback.age >= static_cast<float>(recordingLength)) {
        playback.framesToRestart = 0;
        return 0.0f;
    }
    const Stereo current = recording.readAveraged(playback.age, lag);
    if (playback.crossfadeStep == 0.0f)
        return current;

    playback.crossfade += playback.crossfadeStep;
    if (playback.crossfade >= 1.0f) {
        playback.crossfadeStep = 0.0f;
        return current;
    }
    const Stereo previous = recording.readAveraged(playback.previousAge, lag);
    return (1.0f - playback.crossfade) * previous + playback.crossfade * current;
}

inline void HalfSpeed::advancePlayback(int frame) {
    playback.age += lag;
    playback.previousAge += lag;
    if (--playback.framesToRestart > 0)
        return;
    if (playback.crossfadeStep != 0.0f) {
        // A crossfade holds just two playbacks, so a restart that falls into one waits for its
        // end. The flag keeps framesToBoundary at 0 in later blocks, which would otherwise count
        // on to the next boundary and lose this restart.
        playback.restartDeferred = true;
        return;
    }
    const auto halfLoopStep = static_cast<float>(2.0 / (loopBeats * gridSamplesPerBeat));
    // The old playback carries on from its age as the outgoing one, and fields left out return to
    // their defaults. The larger step is the shorter fade: in a loop of 6000 frames it ends within
    // 3000, even if Loop Fade asks for 9600.
    playback = {.previousAge = playback.age,
                .crossfade = 0.0f,
                .crossfadeStep = std::max(halfLoopStep, loopFadeStep),
                .justRestarted = true};
    playback.framesToRestart = framesToBoundary(frame);
}

void HalfSpeed::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        mix.snap();
        snapRamps(lowEdge.restMix, highEdge.restMix);
        return;
    }
    beginRamps(mix.dry, mix.wet, lowEdge.restMix, highEdge.restMix);

    // A restart that is due in this block stays due, also when rounding has put the grid just past its boundary.
    const int framesLeft = framesToBoundary(0);
    // With blocks of 512 and a counter of 1, a grid that reports 95999 frames left has just
    // slipped past the boundary. The counter stays at 1; taking 95999 would skip the restart.
    if (block.frames < playback.framesToRestart || framesLeft < block.frames)
        playback.framesToRestart = framesLeft;
    // Cleared before the loop, because advancePlayback asks framesToBoundary again after a
    // restart, and a request still standing at the start of the grid would return 0 once more.
    restartRequested = false;

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        lowEdge.rest.store(frame, input);
        highEdge.rest.store(frame, input);
        recording.push(input);
        wet.store(frame, readPlayback());
        advancePlayback(frame);
    }

    // The wet signal goes through both edges' filters in turn, each rest through its own; all four run together.
    const std::array passes{wet.through(lowEdge.wetFilter), lowEdge.rest.through(lowEdge.restFilter),
                            wet.through(highEdge.wetFilter), highEdge.rest.through(highEdge.restFilter)};
    kvEqualizerBand::processStereoTogether(passes, block.frames);

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        const Stereo rest =
            lowEdge.restMix.current * lowEdge.rest.at(frame) + highEdge.restMix.current * highEdge.rest.at(frame);
        const float heard = switchFade.next();
        // Off fades to the plain input while recording, playback and filters keep running, so
        // switching On again joins the loop in step with the grid.
        const Stereo output = mix.process(input, rest + wet.at(frame)) * heard + (1.0f - heard) * input;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        lowEdge.restMix.next();
        highEdge.restMix.next();
    }
}

} // namespace Nimb::T7M
