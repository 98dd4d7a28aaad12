/*
 * Runs the input through two pitch shifters side by side, low-passes both shifted copies and mixes
 * them with the unshifted signal, in place. configure sends new shifts straight to the shifters
 * but only sets targets for the gains and cutoffs; process then moves the gains frame by frame and
 * the cutoffs in ticks of 32 frames. prepare has to come before process, since it sizes the
 * buffers that hold the shifted copies, and before reset, which tunes the low-passes with the
 * sample rate it stores.
 */
#include "effects-library/reverbs/animated/PitchSection.h"

#include "effects-library/reverbs/animated/StereoFiltering.h"

namespace Nimb::T7M::AnimatedReverbSections {
namespace {

/// In semitones. The first modes have an interval for each voice; the others spread the voices around a centre.
constexpr float kIntervals[][2] = {{12, 24}, {-12, -24}, {3, 15}, {-9, 3}, {4, 16}, {-8, 4}, {7, 19}, {-5, 7}};
constexpr float kDetuneCentres[] = {0, 12, -12};
constexpr auto kIntervalModes = static_cast<int>(std::size(kIntervals));

constexpr float kClosedHz = 2000.0f;
constexpr float kOpenHz = 20000.0f;
constexpr float kCutoffGlideHz = 20.0f;
constexpr int kTickFrames = 32;
/// In the detune modes the unshifted signal is gone at a quarter of Depth; the voices move up to half a semitone each
/// way from their centre, and come in at this level.
constexpr float kUnshiftedFadeScale = 4.0f;
constexpr float kMostDetuneSemitones = 0.5f;
constexpr float kDetunedVoiceLevel = 0.7f;

/// A voice is dull until it has faded in by a quarter, and fully open from halfway.
float cutoffForFadeIn(float fadeIn) {
    // The square makes the cutoff rise slowly at first: a fade-in of 0.375 gives an opening of
    // 0.5, of which a quarter counts, so 6500 Hz.
    const float opening = clampUnit((fadeIn - 0.25f) * 4.0f);
    return kClosedHz + (kOpenHz - kClosedHz) * opening * opening;
}

} // namespace

void PitchSection::Voice::setShift(float semitones) {
    constexpr float kRangeSemitones = 48.0f;
    constexpr float kSmallestChange = 0.05f / kRangeSemitones;
    // Maps -24..24 semitones to 0..1, with no shift at 0.5: 12 semitones become 0.75.
    const float value = semitones / kRangeSemitones + 0.5f;
    // The comparison is with the value last sent, so a slow drift still gets through once it adds
    // up to more than 0.05 semitones. The initial -1 lies far outside the mapped range, which
    // makes the first call send.
    if (std::abs(value - sentShift) > kSmallestChange) {
        sentShift = value;
        shifter.setParameter(PitchShifter::kShift, value);
    }
}

void PitchSection::Voice::glideCutoff(int ticks, float sampleRate) {
    const float tunedHz = cutoffHz.current;
    // One step stands for 32 frames, so the glide frequency is set against the tick rate, 1500 per
    // second at 48 kHz.
    const float coefficient = onePoleCoefficient(kCutoffGlideHz * kTickFrames / sampleRate);
    for (int tick = 0; tick < ticks; ++tick)
        cutoffHz.glide(coefficient);
    if (cutoffHz.current != tunedHz)
        tuneLowpass(sampleRate, false);
}

void PitchSection::Voice::tuneLowpass(float sampleRate, bool loadNow) {
    lowpass.setLowpass(cutoffHz.current, kFilterQ, 1.0f, sampleRate, loadNow);
}

StereoSpan PitchSection::Voice::shift(StereoSpan signal) {
    // The answer points into this voice's own buffer and holds until its next shift. The signal
    // may be no longer than the block size given to prepare.
    const StereoSpan shifted = buffer.first(signal.frames);
    int flags = 0;
    shifter.processBlock({signal.left, signal.right, shifted.left, shifted.right, signal.frames, flags});
    return shifted;
}

PitchSection::PitchSection(kvDSP_Parent* parent, const T7HostInfo* host)
    : voices{Voice(parent, host), Voice(parent, host)} {}

void PitchSection::prepare(const T7HostInfo* host) {
    sampleRate = host->sampleRate;
    for (Voice& voice : voices) {
        voice.shifter.init(host);
        voice.buffer.resize(host->maxBlockSize);
    }
}

void PitchSection::reset() {
    snap();
    for (Voice& voice : voices) {
        voice.cutoffHz.snap();
        voice.tuneLowpass(sampleRate, true);
    }
    // One frame short of a tick, so that even a first block of a single frame moves the cutoffs.
    framesSinceTick = kTickFrames - 1;
}

void PitchSection::snap() {
    snapRamps(unshiftedGain, voices[0].gain, voices[1].gain);
}

void PitchSection::idle() {
    for (Voice& voice : voices)
        voice.shifter.idle();
}

void PitchSection::setAlgorithm(int choice) {
    for (Voice& voice : voices) {
        if (choice == 0) {
            voice.shifter.handleCommand(kReverbModeCommand, nullptr, 0);
        } else {
            voice.shifter.handleCommand(kNormalModeCommand, nullptr, 0);
            // The algorithms after "Default" pick the shifter's modes in order.
            voice.shifter.setParameter(PitchShifter::kMode,
                                       voice.shifter.getParameterInfo(PitchShifter::kMode)->type->fromStep(choice - 1));
        }
    }
}

void PitchSection::configure(int mode, float depth) {
    if (mode < kIntervalModes)
        configureIntervals(mode, depth);
    else
        configureDetune(Fendrel::Dsp::clampedEntry(kDetuneCentres, mode - kIntervalModes), depth);
}

/// The depth fades from the unshifted signal to the first voice, and on to the second.
void PitchSection::configureIntervals(int mode, float depth) {
    auto& [first, second] = voices;
    const float firstFadeIn = std::min(2.0f * depth, 1.0f);
    const float secondFadeIn = std::max(2.0f * depth - 1.0f, 0.0f);
    unshiftedGain.target = 1.0f - firstFadeIn;

    first.setShift(kIntervals[mode][0]);
    // The three gain targets add up to 1. At a depth of 0.75 the first fade-in is 1 and the second
    // 0.5, so the unshifted signal is gone and both voices stand at 0.5.
    first.gain.target = firstFadeIn - secondFadeIn;
    first.cutoffHz.target = cutoffForFadeIn(firstFadeIn);

    second.setShift(kIntervals[mode][1]);
    second.gain.target = secondFadeIn;
    second.cutoffHz.target = cutoffForFadeIn(secondFadeIn);
}

void PitchSection::configureDetune(float centreSemitones, float depth) {
    // Around a centre of 0 the voices replace the unshifted signal at any depth. Around 12, a
    // depth of 0.1 leaves 0.6 of it, and the voices get 0.4 * 0.7 = 0.28 each, at 11.95 and 12.05
    // semitones.
    unshiftedGain.target = centreSemitones == 0.0f ? 0.0f : std::max(0.0f, 1.0f - kUnshiftedFadeScale * depth);
    voices[0].setShift(centreSemitones - kMostDetuneSemitones * depth);
    voices[1].setShift(centreSemitones + kMostDetuneSemitones * depth);
    for (Voice& voice : voices) {
        voice.gain.target = (1.0f - unshiftedGain.target) * kDetunedVoiceLevel;
        voice.cutoffHz.target = kOpenHz;
    }
}

void PitchSection::process(StereoSpan signal, float rampFactor) {
    auto& [first, second] = voices;
    // Both copies are made before the loop, which overwrites the signal.
    const StereoSpan firstShifted = first.shift(signal);
    const StereoSpan secondShifted = second.shift(signal);
    for (RampedValue* gain : {&unshiftedGain, &first.gain, &second.gain})
        gain->beginBlock(rampFactor);

    for (int frame = 0; frame < signal.frames; ++frame) {
        filterRamped(first.lowpass, firstShifted.left[frame], firstShifted.right[frame]);
        filterRamped(second.lowpass, secondShifted.left[frame], secondShifted.right[frame]);
        signal.set(frame, first.gain.next() * firstShifted[frame] + unshiftedGain.next() * signal[frame] +
                              second.gain.next() * secondShifted[frame]);
    }

    // Frames short of a full tick carry over, so the glide keeps its speed at any block size: 31
    // left over and a block of 100 make 4 ticks, with 3 frames kept.
    framesSinceTick += signal.frames;
    for (Voice& voice : voices)
        voice.glideCutoff(framesSinceTick / kTickFrames, sampleRate);
    framesSinceTick %= kTickFrames;
}

} // namespace Nimb::T7M::AnimatedReverbSections
