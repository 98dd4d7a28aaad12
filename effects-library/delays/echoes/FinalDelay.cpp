/*
 * Runs a stereo echo frame by frame: the line is read, the echo is damped, given a resonance and
 * limited, and the result goes back into the line with the input. The same coloured echo is then
 * narrowed, freed of its lows, balanced and mixed with the dry signal. Parameter changes set
 * targets, which the ramps reach during rendering, while new tap times wait for a crossfade in the
 * line. Requests to clear are noted in a flag that the next block takes up. `prepare` sizes the
 * line first, since the taps are worked out against it.
 */
#include "effects-library/delays/echoes/FinalDelay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/delays/DelayTimeType.h"
#include "effects-library/delays/echoes/AllSoundOff.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <utility>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

// The free time type is built from this length too, so the two change together.
constexpr float kLineSeconds = 4.0f;
constexpr float kResonanceQ = 0.8f;
/// A peak beyond the Nyquist frequency would be unstable.
constexpr float kHighestShareOfRate = 0.49f;
/// The resonance's peak gain rises from 1 to 1 plus this at full Resonance. The feedback falls by the peak's gain to
/// the power given, so that the loop stays in hand at the peak.
constexpr float kMostResonanceBoost = 3.0f;
constexpr float kFeedbackPerPeakPower = 0.75f;
/// An L/R Ratio this close to its middle gives both sides one time, and the echo crosses from side to side.
constexpr float kCentredRatioWithin = 0.01f;

const kvParameterTypeDelayTime kFreeTimeType(kLineSeconds * 1000.0f, 0.5f);
constexpr const kvParameterTypeDivision& kSyncedTimeType = kvTypeFineDelayDivisionFractions;
const kvParameterTypeExp kResonanceFrequencyType(100.0f, 10000.0f, "Hz");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Time", .type = &kSyncedTimeType, .defaultValue = 0.44f, .dynamicType = true},
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "Ratio",
     .name = "L/R Ratio",
     .type = &kvTypeDelayRatio,
     .defaultValue = 0.5f,
     .description = "Balance of left and right delay times"},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.4f},
    {.id = "FdbkFilterFreq", .name = "Fdbk Damp", .type = &kvTypeFreqHigh, .defaultValue = 1.0f},
    {.id = "FdbkFilterReso", .name = "Fdbk Reso", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "FdbkResoFreq", .name = "Fdbk Reso Freq", .type = &kResonanceFrequencyType, .defaultValue = 0.5f},
    {.id = "LowCut", .name = "HPF", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
// Catches an entry added on one side only. The order is not checked, and has to follow the enum by
// hand.
static_assert(std::size(kParameters) == FinalDelay::kParameterCount);

/// Squared, and at full level from the middle of its travel on.
float mixGain(float share) {
    // At a Mix of 0.25 the wet gain is 0.5 squared, 0.25, while the dry share of 0.75 is held at
    // 1. At 0.5 both are at full level.
    const float root = std::min(2.0f * share, 1.0f);
    return root * root;
}

} // namespace

void FinalDelay::Limiter::prepare(float sampleRate) {
    constexpr float kAttackSeconds = 0.0005f;
    constexpr float kReleaseSeconds = 0.1f;
    // One-pole steps per frame: at 48 kHz the attack covers about 4% of the remaining distance
    // each frame, and the release about 0.02%.
    attackCoefficient = 1.0f - std::exp(-1.0f / (sampleRate * kAttackSeconds));
    releaseCoefficient = 1.0f - std::exp(-1.0f / (sampleRate * kReleaseSeconds));
    envelope = 0.0f;
}

// Both sides get one gain, taken from the louder, so limiting does not shift the image. The
// envelope needs time to rise, so a sudden peak can pass the ceiling briefly.
inline Stereo FinalDelay::Limiter::process(Stereo input) {
    constexpr float kCeiling = 0.7f;
    constexpr float kRestLevel = 0.69f;
    /// Added to the left side, it keeps the envelope out of the denormal range.
    constexpr float kLeftLead = 0.01f;
    const float level = std::max(std::abs(input.right()), std::abs(input.left()) + kLeftLead);
    // Below the envelope the level no longer counts: the envelope drifts to the rest level. That
    // lies just under the ceiling, so the gain returns to one, yet a new peak soon crosses it. An
    // envelope of 1.4 halves the signal.
    envelope +=
        level > envelope ? (level - envelope) * attackCoefficient : (kRestLevel - envelope) * releaseCoefficient;
    return envelope > kCeiling ? input * (kCeiling / envelope) : input;
}

FinalDelay::FinalDelay(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

// The targets must be set before they are snapped, or the first block would ramp from the values
// of an earlier run. The resonance is loaded again at once because reapplying the parameters asks
// for a gradual change. The input fade is left out of the snap and starts at zero, so writing into
// the line fades in.
void FinalDelay::prepare() {
    line.resize(static_cast<int>(kLineSeconds * sampleRate));
    tailLength = line.frames();
    clearRequested = false;
    damping.state = rumble.state = 0.0f;
    limiter.prepare(sampleRate);

    reapplyParameters();
    updateResonance(true);
    line.snap();
    snapRamps(feedback, narrowing, dry, wet);
    inputFade.current = 0.0f;
}

void FinalDelay::reset(bool reinitialise) {
    if (reinitialise)
        init(host);
}

void FinalDelay::applyParameter(int index, float value) {
    switch (index) {
    case kTime:
        updateTaps();
        // Has to follow the taps, whose ratio it reads.
        updateBalance();
        break;
    case kSync:
        applySync(value > 0.5f);
        break;
    case kRatio:
        // Set before the time is reapplied, because `updateTaps` reads it to decide whether both
        // sides share one tap. A Ratio of 0.505 counts as centred, 0.52 does not.
        line.crossed = std::abs(value - 0.5f) <= kCentredRatioWithin;
        reapplyParameter(kTime);
        break;
    case kFeedback:
        updateFeedback();
        // The balance uses the Feedback parameter itself, not the target lowered for the
        // resonance, so a change of Resonance need not come here.
        updateBalance();
        break;
    case kDamping:
        // Held where the damping would start to lift the treble of the feedback loop.
        damping.coefficient =
            std::min(onePoleCoefficientOverRate(kvTypeFreqHigh.toPlain(value)), kLargestUnityGainOnePole);
        break;
    case kResonance:
        updateFeedback();
        updateResonance(false);
        break;
    case kResonanceFrequency:
        updateResonance(false);
        break;
    case kLowCut:
        rumble.coefficient = onePoleCoefficientOverRate(kvTypeFreqLow.toPlain(value));
        break;
    case kWidth:
        // Full Width gives 0, which leaves the echo as it is; zero Width gives 0.5, which is mono.
        narrowing.target = 0.5f - 0.5f * value;
        updateBalance();
        break;
    case kMix:
        dry.target = mixGain(1.0f - value);
        wet.target = mixGain(value);
        break;
    }
}

// `synced` must change before the time is reapplied, since it selects the formula in `updateTaps`.
// The type is exchanged only on a real change, so reapplying an unchanged value leaves it alone.
void FinalDelay::applySync(bool newSynced) {
    const bool changed = newSynced != synced;
    synced = newSynced;
    reapplyParameter(kTime);
    if (changed)
        setParameterType(kTime, typeForSync(synced, kSyncedTimeType, kFreeTimeType));
}

void FinalDelay::hostChanged(int, double) {
    if (synced)
        updateTaps();
}

bool FinalDelay::handleCommand(int code, const void*, int) {
    // Or-ed in, so that another command before the next block does not withdraw the request.
    clearRequested |= code == kClearCommand;
    return code == kClearCommand;
}

bool FinalDelay::handleMidiMessage(const std::uint8_t* threeBytes) {
    clearRequested |= isAllSoundOff(threeBytes);
    return true;
}

void FinalDelay::updateTaps() {
    const float value = getParameter(kTime);
    // A free time of 500 ms at 48 kHz makes 24000 frames. A synced one is beats times frames per
    // beat, passed through the line's own fit.
    const float timeFrames = synced ? line.fit(samplesPerBeat() * kSyncedTimeType.beats(value))
                                    : kFreeTimeType.milliseconds(value) * 0.001f * sampleRate;
    line.target = line.ratioTaps(timeFrames, getParameter(kRatio));
    if (line.crossed)
        line.target.left = line.target.right;
    line.requestFade();
}

void FinalDelay::updateBalance() {
    // The side with the longer time is turned down, the more so the wider and the shorter the echo.
    const float width = getParameter(kWidth);
    // With taps in the ratio 1.5, full Width and a Feedback of 0.4, the left gain is 1 - 0.5 * 0.6
    // = 0.7 and the right stays at 1.
    const float openLoop = 1.0f - getParameter(kFeedback);
    const float ratio = static_cast<float>(line.target.left) / static_cast<float>(line.target.right);
    balance = ratio >= 1.0f ? Stereo(1.0f - (ratio - 1.0f) * width * openLoop, 1.0f)
                            : Stereo(1.0f, 1.0f - (1.0f / ratio - 1.0f) * width * openLoop);
}

float FinalDelay::resonancePeakGain() const {
    // Squared, so the lower half of the travel is gentle: 0.5 gives a gain of 1.75, and 1 gives 4.
    const float amount = getParameter(kResonance);
    return kMostResonanceBoost * (amount * amount) + 1.0f;
}

void FinalDelay::updateResonance(bool loadNow) {
    const float frequencyHz = kResonanceFrequencyType.toPlain(getParameter(kResonanceFrequency));
    // The cap matters at low sample rates: at 16 kHz it holds the peak to 7840 Hz, while at 44.1
    // kHz the whole range passes.
    resonance.setPeak(std::min(frequencyHz, kHighestShareOfRate * sampleRate), std::sqrt(resonancePeakGain()),
                      kResonanceQ, 1.0f, sampleRate, loadNow);
}

void FinalDelay::updateFeedback() {
    // At full Resonance the factor is 0.25 to the power 0.75, about 0.35, so a Feedback of 0.4
    // becomes about 0.14. Without resonance it is 1.
    feedback.target = getParameter(kFeedback) * std::pow(1.0f / resonancePeakGain(), kFeedbackPerPeakPower);
}

// The limiter comes last so that it also catches what the resonance raises. All three stages keep
// state, so this must run once per frame, in order.
inline Stereo FinalDelay::colour(Stereo echo) {
    const Stereo damped = damping.process(echo);
    float left = 0.0f;
    float right = 0.0f;
    resonance.processStereoRamped(damped.left(), damped.right(), left, right);
    return limiter.process({left, right});
}

template <bool PingPong, bool Fading>
void FinalDelay::render(const StereoBlock& block) {
    EchoLine::Run run(line);
    for (int frame = 0; frame < block.frames;) {
        const int stretch = run.beginStretch<Fading>(block.frames - frame);
        for (int inStretch = 0; inStretch < stretch; ++inStretch, ++frame) {
            const Stereo input(block.inLeft[frame], block.inRight[frame]);
            const Stereo echo = colour(run.read<Fading>(inStretch));
            // With two times, both sides are fed the repeat of the longer side.
            const Stereo fedBack = PingPong ? echo : Stereo(run.longerSide<Fading>(echo));
            // The fade covers input and repeats alike; the anti-denormal offset is added after it,
            // and so is present even at zero gain.
            run.write(inStretch, (fedBack * feedback.current + input) * inputFade.next() + kAntiDenormal);

            advanceRamps(feedback, narrowing, dry, wet);
            const Stereo placed = narrowed(echo, narrowing.current);
            // Taking away the low-passed signal leaves a high-pass. It sits outside the loop, so
            // Low Cut does not thin the repeats further on each pass.
            const Stereo output = (placed - rumble.process(placed)) * balance * wet.current + input * dry.current;
            block.outLeft[frame] = output.left();
            block.outRight[frame] = output.right();
        }
        run.endStretch(stretch);
    }
    run.finish();
}

void FinalDelay::processBlock(const StereoBlock& block) {
    // Clearing comes before the test of the tail, so a request is honoured even when the block
    // then returns early.
    if (std::exchange(clearRequested, false))
        line.clear();
    const bool fading = line.isFading();
    if (tailHasEnded(block, fading))
        return;

    beginRamps(inputFade, feedback, narrowing, dry, wet);
    if (fading)
        line.beginFadeBlock(rampFactor, block.frames);
    // Turns the two flags into template arguments, so the loop does not test them per frame.
    // `fading` is the value read before the block, the same one that decided on `beginFadeBlock`.
    runKernel(line.crossed, fading, [&](auto pingPong, auto moving) { render<pingPong, moving>(block); });
    line.endFadeBlock();
    watchOutput(block);
}

} // namespace Nimb::T7M
