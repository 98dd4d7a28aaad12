/*
 * Renders each block in two passes: fillLine writes the dry output and fills the mono line with
 * input and feedback, then each tap reads that finished block back and adds its share to the
 * output. Parameter changes set targets, which the block code reaches by ramps and crossfades. The
 * shared values, such as the master delay, Mix and the master cutoff, are folded into each tap's
 * own settings by updateTap, so a change to one of them has to go through updateTaps. The master
 * delay is worked out first, because the taps' delays and a linked feedback delay are derived from
 * it.
 */
#include "effects-library/delays/taps/FilterTapDelay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/delays/EchoLine.h"
#include "effects-library/delays/taps/TapParameterTable.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

constexpr float kLongestSeconds = 4.0f;
/// The top of the free Feedback Delay reads "Linked": the feedback then follows the master delay.
constexpr float kLinkedFrom = 0.99f;

// Serves both the displayed text and updateDelays, so that in free time the feedback is linked
// exactly where the display says so.
bool isLinkedTime(float value) {
    return value > kLinkedFrom;
}

const kvParameterTypeExp kTimeType(0.05f, kLongestSeconds, "s");
const kvParameterTypeExpWithEndText kFeedbackTimeType(0.05f, kLongestSeconds, "s", nullptr,
                                                      {.text = "Linked", .contains = isLinkedTime});
// Linked has to stay last: updateDelays knows it by the highest step, and then asks for no beats.
const kvParameterTypeDivision kFeedbackDivisionType("16|8T|16D|8|4T|8D|4|2T|4D|2|1T|3/4|4/4|5/4|6/4|7/4|8/4|Linked",
                                                    kDelayDivisionBeats);
// The order is that of DelayModulator::Mode, as applyParameter casts the step straight to it.
const kvParameterTypeString kModModeType("Off|Sine|Square|S&H|Saw|Pitch");
const kvParameterTypePower kModRateType(0.0f, 50.0f, "Hz", "%.3f", 4.0f);
const kvParameterTypeFloat kSemitonesType(-12.0f, 12.0f, "", "%+.2f");
const kvParameterTypeFloat kTapDelayType(0.0f, 100.0f, "%", "%.2f");
const kvParameterTypeString kPhaseType("+|-");
// The order is that of FilterTap::Mode, as updateTap casts the step straight to it.
const kvParameterTypeString kFilterType("Off|Lowpass|Bandpass|Highpass");
const kvParameterTypeExp kCutoffType(40.0f, 16000.0f, "Hz");

// The rows follow the Parameter enum. Those marked dynamicType change their type at run time: the
// two delays with Sync, the depth with ModMode.
constexpr kvParameterDescriptor kMainRows[] = {
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "MasterDelay", .name = "Delay", .type = &kTimeType, .defaultValue = 0.567f, .dynamicType = true},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "FeedbackDelay",
     .name = "Feedback Delay",
     .type = &kFeedbackTimeType,
     .defaultValue = 1.0f,
     .dynamicType = true},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 1.0f},
    {.id = "ModMode", .name = "Delay Mod", .type = &kModModeType, .defaultValue = 0.0f},
    {.id = "ModRate", .name = "Mod Rate", .type = &kModRateType, .defaultValue = 0.5f},
    {.id = "ModDepth", .name = "Mod Depth", .type = &kvTypeBiPercent, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "MasterCutoff", .name = "Cutoff", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "CutoffRate", .name = "Cutoff Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f},
    {.id = "CutoffDepth", .name = "Cutoff Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "MasterReso", .name = "Resonance", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.33f},
};
// One set of rows serves all taps, in the order of TapParameter. It holds no defaults, since these
// differ from tap to tap.
constexpr kvParameterDescriptor kTapRows[] = {
    {.id = "Tap#", .name = "Tap #", .type = &kvTypeOnOff},
    {.id = "Tap#Delay", .name = "Tap # Delay", .type = &kTapDelayType},
    {.id = "Tap#Level", .name = "Tap # Level", .type = &kvTypeLevelBoost},
    {.id = "Tap#Phase", .name = "Tap # Phase", .type = &kPhaseType},
    {.id = "Tap#Pan", .name = "Tap # Pan", .type = &kvTypePan},
    {.id = "Tap#Filter", .name = "Tap # Filter", .type = &kFilterType},
    {.id = "Tap#Cutoff", .name = "Tap # Cutoff", .type = &kCutoffType},
    {.id = "Tap#Reso", .name = "Tap # Resonance", .type = &kvTypePercent},
};
// The columns follow kTapRows. Delays are shares of the master delay, so the taps fall on its
// eighths, while the pan moves from left at tap 1 to right at tap 5 and returns to 0.25 at tap 8.
constexpr float kTapDefaults[] = {
    1, 0.125f, 0.5f, 0, 0.00f, 0.67f, 0.2f, 0.7f, // Tap 1
    1, 0.250f, 0.5f, 0, 0.25f, 0.67f, 0.3f, 0.5f, // Tap 2
    1, 0.375f, 0.5f, 0, 0.50f, 0.67f, 0.4f, 0.5f, // Tap 3
    1, 0.500f, 0.5f, 0, 0.75f, 0.67f, 0.5f, 0.5f, // Tap 4
    1, 0.625f, 0.5f, 0, 1.00f, 0.67f, 0.6f, 0.5f, // Tap 5
    1, 0.750f, 0.5f, 0, 0.75f, 0.67f, 0.7f, 0.5f, // Tap 6
    1, 0.875f, 0.5f, 0, 0.50f, 0.67f, 0.8f, 0.5f, // Tap 7
    1, 1.000f, 0.5f, 0, 0.25f, 0.67f, 0.9f, 0.5f, // Tap 8
};

// These checks catch a missing or an extra row, but not two rows that have changed places.
static_assert(std::size(kMainRows) == FilterTapDelay::kFirstTap);
static_assert(std::size(kTapRows) == FilterTapDelay::kTapParameters);
const TapParameterTable kParameters(kMainRows, kTapRows, kTapDefaults);

/// From -1 to 1, and finest around the middle.
float masterOffset(float value) {
    // A square that keeps its sign: 0.75 gives 0.25, 1 gives 1 and 0 gives -1, while 0.5 leaves
    // the taps' own settings as they are.
    return 4.0f * (value - 0.5f) * std::abs(value - 0.5f);
}

/// The cutoff LFO at full depth swings by e^3.45, about five octaves each way.
constexpr float kMostCutoffSwingLog = 3.45f;
/// The taps' level at full Mix, where the wet law 2m - m^2 reaches 1.
constexpr float kWetGainAtFullMix = 4.0f;
/// A tap panned to either end keeps sqrt 0.5 of its level: 1.1716 is 4 (1 - sqrt 0.5).
constexpr float kPanEdgeDip = 1.1716f;
/// A tap's own Resonance takes up to this much of its filter's damping away; the damping stays above the least,
/// short of ringing on.
constexpr float kMostTapResonance = 0.95f;
constexpr float kLeastDamping = 0.05f;
/// The most feedback left once the host asks the tail to die down.
constexpr float kTamedFeedback = 0.9f;

} // namespace

// The phase runs from 0 to 2, and fmod wraps it even when a block is longer than a cycle. The
// triangle falls from 1 to 0 and climbs back, and the cubic rounds its corners into a swing
// between 1 and -1. Phase 0 thus gives e^depth, phase 0.5 gives 1 and phase 1 gives e^-depth; with
// no depth the factor stays 1.
float FilterTapDelay::CutoffLfo::advance(int frames) {
    phase = std::fmod(phase + static_cast<float>(frames) * increment, 2.0f);
    const float triangle = std::abs(phase - 1.0f);
    return std::exp(((6.0f - 4.0f * triangle) * (triangle * triangle) - 1.0f) * depth);
}

// Sync is on by default, so the delays have to be given their note values once the rows are
// declared.
FilterTapDelay::FilterTapDelay(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters.rows());
    showTimeTypes();
}

void FilterTapDelay::prepare() {
    // The taps read a block only after all of it has been written.
    line.resize(host->maxBlockSize + static_cast<int>(kLongestSeconds * sampleRate));
    // This has to precede reapplyParameters, because setRate divides by the modulator's own sample
    // rate.
    modulator.prepare(sampleRate);
    tailLength = line.length() + modulator.lineLength();
    lineFilter.reset();
    cutoffLfo.phase = 0.0f;
    // Sets the targets for the new sample rate; the snaps below then jump to them, so their order
    // matters.
    reapplyParameters();

    modulator.snap();
    feedbackDelay.snap();
    snapRamps(feedback, dryGain);
    // Input and feedback fade in from silence, as the target remains 1.
    inputFade.current = 0.0f;
    for (FilterTap& tap : taps)
        tap.restart();
}

// A new tempo matters only to synced delays. They crossfade to their new lengths.
void FilterTapDelay::hostChanged(int flags, double /*value*/) {
    if ((flags & kvHostTempoChanged) != 0 && isSynced())
        updateDelays();
}

void FilterTapDelay::applyParameter(int index, float value) {
    switch (index) {
    case kSync:
        showTimeTypes();
        updateDelays();
        break;
    case kMasterDelay:
    case kFeedbackDelay:
        updateDelays();
        break;
    case kFeedback:
        feedback.target = value;
        break;
    case kLowCut:
        setEchoLowCutOverRate(lineFilter, value, sampleRate);
        break;
    case kHighCut:
        setEchoHighCutOverRate(lineFilter, value, sampleRate);
        break;
    case kModMode:
        // Only the pitch mode reads the depth as semitones, so its type changes along with the
        // mode.
        modulator.mode = static_cast<DelayModulator::Mode>(kModModeType.toStep(value));
        setParameterType(kModDepth, modulator.mode == DelayModulator::Mode::pitch ? kSemitonesType : kvTypeBiPercent);
        break;
    case kModRate:
        modulator.setRate(kModRateType.toPlain(value));
        break;
    case kModDepth:
        modulator.setDepth(value);
        break;
    case kCutoffRate:
        // The factor 2 is there because a cycle is two phase units: a rate of 1 Hz at 48000 Hz
        // takes 48000 frames.
        cutoffLfo.increment = kvTypeLfoRate.toPlain(value) * 2.0f / sampleRate;
        break;
    case kCutoffDepth:
        cutoffLfo.depth = kMostCutoffSwingLog * (value * value);
        break;
    case kMix:
        // Only the dry half of Mix is a gain of its own. The wet half is part of each tap's level,
        // hence the update.
        dryGain.target = 1.0f - value * value;
        updateTaps();
        break;
    case kMasterCutoff:
    case kMasterResonance:
        updateTaps();
        break;
    default:
        // Only tap parameters get here. Index 25 is 11 past kFirstTap, and 11 / 8 picks taps[1],
        // the second tap.
        updateTap((index - kFirstTap) / kTapParameters);
        break;
    }
}

void FilterTapDelay::showTimeTypes() {
    setParameterType(kMasterDelay, typeForSync(isSynced(), kvTypeDelayDivision, kTimeType));
    setParameterType(kFeedbackDelay, typeForSync(isSynced(), kFeedbackDivisionType, kFeedbackTimeType));
}

void FilterTapDelay::updateDelays() {
    const auto framesOf = [this](float value, const kvParameterTypeDivision& divisions) {
        if (!isSynced())
            return std::min(kTimeType.toPlain(value), kLongestSeconds) * sampleRate;
        // Too long a note is halved rather than cut off, which keeps it on the beat: 6 seconds
        // become 3.
        return static_cast<float>(
            halveUntilFits(divisions.beats(value) * samplesPerBeat(), kLongestSeconds * sampleRate));
    };
    masterFrames = framesOf(getParameter(kMasterDelay), kvTypeDelayDivision);
    updateTaps();

    const float value = getParameter(kFeedbackDelay);
    const bool linked =
        isSynced() ? kFeedbackDivisionType.toStep(value) == kFeedbackDivisionType.getStepCount() : isLinkedTime(value);
    feedbackDelay.targetFrames = static_cast<int>(linked ? masterFrames : framesOf(value, kFeedbackDivisionType));
}

// Recomputes the whole tap from the stored parameters, so it can be called in any order and as
// often as needed, provided masterFrames is up to date.
void FilterTapDelay::updateTap(int index) {
    const auto valueOf = [&](TapParameter parameter) {
        return getParameter(kFirstTap + index * kTapParameters + parameter);
    };
    FilterTap& tap = taps[index];
    tap.delay.targetFrames = static_cast<int>(valueOf(kTapDelay) * masterFrames);
    tap.mode = static_cast<FilterTap::Mode>(kFilterType.toStep(valueOf(kTapFilter)));
    tap.pan.target = valueOf(kTapPan);

    const float mix = getParameter(kMix);
    const float wetGain = kWetGainAtFullMix * (2.0f * mix - mix * mix);
    const float level = valueOf(kTapLevel);
    // A tap that is off gets level 0 but keeps its other settings; FilterTap::process then fades
    // it out and stops rendering it.
    const float centred = valueOf(kTapOn) >= 0.5f ? level * level * wetGain : 0.0f;
    const float offCentre = valueOf(kTapPan) - 0.5f;
    // The tap splits its signal linearly between the sides, which gives 0.5 on each at the centre.
    // At either end the factor is 1 - 1.1716 * 0.25 = 0.7071 on one side, so the power is the
    // same.
    const float panned = centred - centred * kPanEdgeDip * (offCentre * offCentre);
    tap.level = valueOf(kTapPhase) < 0.5f ? panned : -panned;

    const float cutoffHz = kCutoffType.toPlain(valueOf(kTapCutoff) + masterOffset(getParameter(kMasterCutoff)));
    // With the master at its middle, a tap Resonance of 0.5 gives 1 - 0.475 = 0.525. A high master
    // can push the result below zero, which the clamp catches.
    const float damping =
        1.0f - masterOffset(getParameter(kMasterResonance)) - kMostTapResonance * valueOf(kTapResonance);
    tap.tune(cutoffHz / sampleRate, std::clamp(damping, kLeastDamping, 1.0f));
}

void FilterTapDelay::updateTaps() {
    for (int index = 0; index < kTaps; ++index)
        updateTap(index);
}

void FilterTapDelay::fillLine(const StereoBlock& block) {
    feedbackDelay.beginBlock(rampFactor);
    modulator.beginBlock(rampFactor);
    beginRamps(dryGain, feedback, inputFade);
    const bool modulated = modulator.mode != DelayModulator::Mode::off;
    for (int frame = 0; frame < block.frames; ++frame) {
        // Both inputs are read before either output is written, so the buffers may be shared.
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        block.outLeft[frame] = left * dryGain.current;
        block.outRight[frame] = right * dryGain.current;

        // The feedback is read before line[0] is written, so a delay of n frames reaches exactly n
        // frames back. The fading read also serves outside a crossfade, where the fade rests at 1
        // and only the new delay counts.
        float sample = (left + right + feedbackDelay.read<true>(line) * feedback.current) * inputFade.current;
        if (modulated)
            sample = modulator.process(sample);
        else
            modulator.listen(left + right);
        // The small offset keeps both the filter's state and the line's contents away from
        // denormal numbers.
        line[0] = lineFilter.process(sample + kAntiDenormal) + kAntiDenormal;
        line.advance();
        advanceRamps(dryGain, feedback, inputFade);
    }
}

void FilterTapDelay::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block))
        return;
    const float cutoffScale = cutoffLfo.advance(block.frames);
    // This has to come before the taps: it overwrites the output they add to, and writes the
    // frames they read.
    fillLine(block);
    for (FilterTap& tap : taps)
        tap.process(line, block, cutoffScale, rampFactor);
    watchOutput(block);
}

bool FilterTapDelay::handleCommand(int code, const void* /*data*/, int /*size*/) {
    if (code != kTameTailCommand)
        return false;
    // Only the target is lowered, so the gain ramps down and the Feedback parameter keeps its
    // value. The next change of that parameter sets the target anew.
    feedback.target = std::min(feedback.target, kTamedFeedback);
    return true;
}

} // namespace Nimb::T7M
