/*
 * Sends the input through six switchable stages in series, then applies gain, a high-pass, a
 * low-pass and stereo width. The first slot reads the input and writes the output; the other slots
 * and the final section work in place on that output. A slot whose requested state differs from
 * its current one is crossfaded until the two agree. Parameter indices beyond the chain's own
 * table are translated by locate and handed to the stage that owns them.
 */
#include "effects-library/distortion/lofi/ZudizorMKII.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

/// The last hundredth of each global filter's travel switches it off.
constexpr float kHighpassOffBelow = 0.01f;
constexpr float kLowpassOffAbove = 0.99f;

bool isHighpassOff(float value) {
    return value < kHighpassOffBelow;
}

bool isLowpassOff(float value) {
    return value > kLowpassOffAbove;
}

const kvParameterTypedB kGainType(-100.0f, 6.0f);
// The end text and the mix targets in applyParameter ask the same functions, so the display and
// the sound switch off at the same value.
const kvParameterTypeExpWithEndText kHighpassType(20.0f, 6000.0f, "Hz", "%.0f", {.contains = isHighpassOff});
const kvParameterTypeExpWithEndText kLowpassType(200.0f, 20000.0f, "Hz", "%.0f", {.contains = isLowpassOff});

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "VibOn", .name = "Pitch Mods On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DistOn", .name = "Distortion On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DigitalOn", .name = "Digital Mods On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "NoiseOn", .name = "Vinyl Noise On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "VolOn", .name = "Volume Mods On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "EQOn", .name = "Timbre Mods On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "GlobalDepth", .name = "Intensity", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "GlobalGain", .name = "Global Gain", .type = &kGainType, .defaultValue = 0.707f},
    {.id = "GlobalHP", .name = "Global High-Pass", .type = &kHighpassType, .defaultValue = 0.0f},
    // Scripts know the id in this spelling.
    {.id = "GloablLP", .name = "Global Low-Pass", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "GlobalWidth", .name = "Global Width", .type = &kvTypePercent200, .defaultValue = 0.5f},
};
// Stage parameters are numbered from the end of this table, so a new row shifts every one of their
// indices.
static_assert(std::size(kParameters) == ZudizorMKII::kFirstStageParameter);

constexpr float kFilterQ = 0.7f;
/// A stage fades in or out in 20 ms.
constexpr float kSlotFadesPerSecond = 50.0f;
constexpr float kHighpassFadeSeconds = 0.01f;
constexpr double kLowpassRetuneSeconds = 0.0007;
constexpr float kLowpassGlide = onePoleCoefficient(0.0035f);
constexpr float kLowpassArrivalHz = 0.01f;
/// Intensity reaches each stage's Depth Offset through this power, so that its lower half already does much.
constexpr float kIntensityCurve = 0.6f;

/// A stage whose tail has ended leaves its output unwritten, but the chain goes on to read it.
void runStage(T7Effect& stage, const StereoBlock& block) {
    // The stages share this flag. Left over from an earlier stage, it would make this one's fresh
    // output be overwritten with its input.
    block.flags &= ~kvProcessTailDone;
    stage.processBlock(block);
    if ((block.flags & kvProcessTailDone) != 0)
        block.passThrough();
}

} // namespace

void ZudizorMKII::FadingHighpass::prepare(float sampleRate) {
    // Reads frequencyHz, so the parameters must be applied before this. Both filters start alike,
    // which leaves the first fade nothing to change.
    incoming.setHighpass(frequencyHz, kFilterQ, 1.0f, sampleRate, true);
    outgoing = incoming;
    fade = 0.0f;
    fadeStep = 1.0f / (kHighpassFadeSeconds * sampleRate);
}

inline Stereo ZudizorMKII::FadingHighpass::process(Stereo input, float sampleRate) {
    fade += fadeStep;
    // Also at a steady frequency. The faint buzz that comes of it is part of the sound.
    if (fade > 1.0f) {
        // The filter now at full weight moves over with its state before the other is restarted.
        // The new one enters at a weight of 0, which hides its start, and a new frequency is
        // picked up only here, up to 10 ms late.
        outgoing = incoming;
        incoming.setHighpass(frequencyHz, kFilterQ, 1.0f, sampleRate, true);
        fade = 0.0f;
    }
    return weighedBlend(filterFrame(outgoing, input), filterFrame(incoming, input), fade);
}

void ZudizorMKII::GlidingLowpass::prepare(float sampleRate) {
    // The snap comes first, so that the filter is tuned to the set frequency and not to an old
    // position of the glide.
    frequencyHz.snap();
    filter.setLowpass(frequencyHz.current, kFilterQ, 1.0f, sampleRate, true);
    retune.start(kLowpassRetuneSeconds, sampleRate);
    retune.remaining = retune.period;
}

inline Stereo ZudizorMKII::GlidingLowpass::process(Stereo input, float sampleRate) {
    // fires() stands first so that the countdown runs on while the frequency rests. The glide
    // takes one step per retune, about every 34 frames at 48 kHz, so its speed depends on the
    // retune period.
    if (retune.fires() && frequencyHz.isMoving())
        filter.setLowpass(glideHome(frequencyHz, kLowpassGlide, kLowpassArrivalHz), kFilterQ, 1.0f, sampleRate, false);
    float left = 0.0f;
    float right = 0.0f;
    filter.processStereoRamped(input.left(), input.right(), left, right);
    return {left, right};
}

ZudizorMKII::ZudizorMKII(kvDSP_Parent* parent, const T7HostInfo* host)
    : T7Effect(parent, host), vibrato(parent, host), distortion(parent, host), digital(parent, host),
      noise(parent, host), volume(parent, host), timbre(parent, host) {
    declareParameters(kParameters);
}

void ZudizorMKII::prepare() {
    // crossfadeSlot writes a whole block into these buffers, so they must hold the largest one.
    scratchLeft.resize(host->maxBlockSize);
    scratchRight.resize(host->maxBlockSize);
    reapplyParameters();
    // The order counts: reapplying sets the targets and the filter frequencies, the snap jumps to
    // those targets, and the filters then read their frequencies.
    snapRamps(gain, highpassMix, lowpassMix, width);
    highpass.prepare(sampleRate);
    lowpass.prepare(sampleRate);
    for (Slot& slot : slots) {
        // A slot starts in its requested state without a fade. mix has to match it, since the next
        // crossfade sets out from there.
        slot.isOn = slot.isRequested;
        slot.mix = slot.isOn ? 1.0f : 0.0f;
        slot.effect.init(host);
    }
    meters.reset();
}

// Walks the slots in order, giving each a half-open range of indices. If the first stage had 8
// primary parameters it would own 11 to 18, and 19 would be parameter 0 of the second. The chain's
// own indices, and those past the end, match no slot and give a null effect.
ZudizorMKII::StageParameter ZudizorMKII::locate(int index) const {
    int first = kFirstStageParameter;
    for (const Slot& slot : slots) {
        const int end = first + slot.effect.getParameterCount(false);
        if (index >= first && index < end)
            return {&slot.effect, index - first};
        first = end;
    }
    return {};
}

// Must add up the same counts as locate, so that each index below the total finds its owner. The
// stages' secondary parameters stay unlisted whatever the argument.
int ZudizorMKII::getParameterCount(bool) const {
    int count = kFirstStageParameter;
    for (const Slot& slot : slots)
        count += slot.effect.getParameterCount(false);
    return count;
}

std::optional<kvParameterDescriptor> ZudizorMKII::getParameterInfo(int index) const {
    const StageParameter target = locate(index);
    return target.effect != nullptr ? target.effect->getParameterInfo(target.index) : T7Effect::getParameterInfo(index);
}

float ZudizorMKII::getParameter(int index) const {
    const StageParameter target = locate(index);
    return target.effect != nullptr ? target.effect->getParameter(target.index) : T7Effect::getParameter(index);
}

void ZudizorMKII::setParameter(int index, float value) {
    const StageParameter target = locate(index);
    if (target.effect == nullptr) {
        T7Effect::setParameter(index, value);
        return;
    }
    // The noise stage gets its command before the distortion gets the new value.
    if (target.effect == &distortion && target.index == ProfiledDistortion::kDepth)
        noise.handleCommand(kDesensitiseCommand, nullptr, 0);
    if (target.effect == &distortion && target.index == ProfiledDistortion::kModel)
        noise.handleCommand(kDesensitiseMoreCommand, nullptr, 0);
    target.effect->setParameter(target.index, value);
    // Listeners know the parameter by its index in the chain's list, so they are given that and
    // not the stage's own index.
    notify(kvDSPListener::Event::valueChanged, index, clampUnit(value));
}

void ZudizorMKII::resetParameters() {
    for (Slot& slot : slots)
        slot.effect.resetParameters();
}

void ZudizorMKII::applyParameter(int index, float value) {
    switch (index) {
    case kIntensity:
        // The loop below writes straight to the stages, past setParameter above, so the noise
        // stage has to be told here.
        noise.handleCommand(kDesensitiseCommand, nullptr, 0);
        // Stages that are off are set as well, so they have the right depth when switched in. An
        // intensity of 0.5 arrives as about 0.66.
        for (Slot& slot : slots)
            slot.effect.setParameter(slot.depthOffsetParameter, std::pow(value, kIntensityCurve));
        break;
    case kGain:
        // The default of 0.707 gives 2 * 0.5 = 1, unity gain; the top of the range gives 2, about
        // +6 dB.
        gain.target = 2.0f * value * value;
        break;
    case kHighpass:
        highpass.frequencyHz = kHighpassType.toPlain(value);
        highpassMix.target = isHighpassOff(value) ? 0.0f : 1.0f;
        break;
    case kLowpass:
        lowpass.frequencyHz.target = kLowpassType.toPlain(value);
        lowpassMix.target = isLowpassOff(value) ? 0.0f : 1.0f;
        break;
    case kWidth:
        // The default of 0.5 gives 1, which leaves the image as it is; 0 gives mono, and 1 doubles
        // the difference between the channels.
        width.target = 2.0f * value;
        break;
    default:
        // Only the six switches may get here, as the index goes straight into the array; a new
        // parameter needs its own case. This only asks for the change, and isOn follows when the
        // fade is over.
        slots[index - kVibratoOn].isRequested = value > 0.5f;
        break;
    }
}

kvData ZudizorMKII::getData(int code) {
    const std::optional<float> level = meters.read(code);
    return level ? answer(*level) : kvData{};
}

void ZudizorMKII::idle() {
    for (Slot& slot : slots)
        slot.effect.idle();
    T7Effect::idle();
}

void ZudizorMKII::processSlot(Slot& slot, const StereoBlock& block) {
    // isOn keeps the old state during a fade, so a stage that is being switched off goes on
    // running until it has faded out.
    if (slot.isRequested != slot.isOn)
        crossfadeSlot(slot, block);
    else if (slot.isOn)
        runStage(slot.effect, block);
    else
        block.passThrough();
}

// The stage plays into the scratch buffers because the block's input and output may be the same
// memory, and the dry signal is still needed for the mix.
void ZudizorMKII::crossfadeSlot(Slot& slot, const StereoBlock& block) {
    runStage(slot.effect,
             {block.inLeft, block.inRight, scratchLeft.samples(), scratchRight.samples(), block.frames, block.flags});

    // At 48 kHz this is 50 / 48000, so a full fade takes 960 frames.
    const float stepSize = kSlotFadesPerSecond / sampleRate;
    const float step = slot.isRequested ? stepSize : -stepSize;
    for (int frame = 0; frame < block.frames; ++frame) {
        const float unlimited = slot.mix + step;
        slot.mix = clampUnit(unlimited);
        // The two differ only when the step went past 0 or 1, which marks the end of the fade. The
        // rest of the block then stays at that limit.
        if (slot.mix != unlimited)
            slot.isOn = slot.isRequested;
        const Stereo wet(scratchLeft[frame], scratchRight[frame]);
        setOutputFrame(block, frame, weighedBlend(inputFrame(block, frame), wet, slot.mix));
    }
    // So that the stage starts clean when it is switched in again.
    if (!slot.isRequested && !slot.isOn)
        slot.effect.init(nullptr);
}

// Both filters run even at a mix of 0, so their state keeps up with the signal and they are ready
// to be faded in.
void ZudizorMKII::processOutput(const StereoBlock& block) {
    beginRamps(gain, highpassMix, lowpassMix, width);
    for (int frame = 0; frame < block.frames; ++frame) {
        Stereo signal = inputFrame(block, frame) * gain.next();
        signal = weighedBlend(signal, highpass.process(signal, sampleRate), highpassMix.next());
        signal = weighedBlend(signal, lowpass.process(signal, sampleRate), lowpassMix.next());
        signal = withWidth(signal, width.next());
        setOutputFrame(block, frame, signal);
        // Metered last, so the reading includes gain, filters and width.
        meters.output.track(signal.left(), signal.right());
    }
}

void ZudizorMKII::processBlock(const StereoBlock& block) {
    // The input is metered before any slot runs: should the host use the same buffers for input
    // and output, the first slot overwrites them.
    for (int frame = 0; frame < block.frames; ++frame)
        meters.input.track(block.inLeft[frame], block.inRight[frame]);

    // Every path through processSlot fills the output, even for a slot that is off, and the slots
    // after it rely on that.
    processSlot(slots.front(), block);
    for (Slot& slot : std::span(slots).subspan<1>())
        processSlot(slot, block.onOutput());
    processOutput(block.onOutput());
}

} // namespace Nimb::T7M
