/*
 * Sends the signal through a chain of two to eight all-pass stages inside a feedback loop and
 * mixes it with the input, which cuts notches that move with the poles. With up to four stages a
 * second chain runs ahead of the loop. The poles are steered once per control interval by an LFO,
 * with the right channel reading it at an offset, and move on in each frame between. The
 * countdown, LFO and chains carry over from block to block, and silent blocks only keep the LFO in
 * time.
 */
#include "effects-library/modulation/sweeps/Phaser.h"

namespace Nimb::T7M {
namespace {

using namespace Fendrel::Dsp;

const kvParameterTypeExp kCentreType(100.0f, 10000.0f, "Hz");
const kvParameterTypeString kPolesType("2|4|6|8");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Rate", .type = &kvTypeLfoRate, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "Depth", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "LowCut",
     .name = "Low Cut",
     .type = &kvTypeFreqLow,
     .defaultValue = 0.0f,
     .description = "Reduce bass boost caused by feedback"},
    {.id = "Centre",
     .name = "Center",
     .type = &kCentreType,
     .defaultValue = 0.5f,
     .description = "Centre frequency for Depth control"},
    {.id = "Poles", .type = &kPolesType, .defaultValue = 0.666667f, .description = "Every two poles give one notch"},
    {.id = "LfoWave",
     .name = "LFO Wave",
     .type = &kvTypePercent,
     .defaultValue = 0.0f,
     .description = "Adjust from Triangle to Sine wave modulation"},
    {.id = "Offset",
     .type = &kvTypePhase,
     .defaultValue = 0.5f,
     .description = "LFO phase offset between left/right channels"},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == Phaser::kParameterCount);

/// The sweep is steered every 16 samples at 44.1 kHz, and as often at other rates.
constexpr float kControlSeconds = 0.00036281178f;
constexpr float kLargestFeedback = 0.92f;
/// The low cut lifts the treble by up to 2 / (2 - coefficient). Beyond this, which only low sample rates reach, the
/// loop gain at the largest feedback would pass 1 and the loop would run away.
constexpr float kLargestLowCutCoefficient = 2.0f - 2.0f * kLargestFeedback;
// Chains of up to this many stages get the lead chain; with 6 or 8 it is left out.
constexpr int kMostLeadStages = 4;
/// How fast the offset glides, against the speed of the LFO.
constexpr float kOffsetGlideSpeed = 4.0f;

} // namespace

// Each stage computes y = x1 + pole * (y1 - x), where x1 and y1 are its previous input and output.
// A stage's output is the next one's input, so neighbours share an entry and N stages need N + 1
// of them.
template <int Stages>
Stereo Phaser::AllpassChain::process(Stereo input, Stereo stagePole) {
    for (std::size_t stage = 0; stage < Stages; ++stage) {
        // Entry stage + 1 still holds the previous frame here; the next pass, or the return for
        // the last stage, overwrites it.
        const Stereo output = (history[stage + 1] - input) * stagePole + history[stage];
        history[stage] = input;
        input = output;
    }
    return history[Stages] = input;
}

// Keeps entries 0 to stagesInUse, as the last one is the output of the last stage. Stages that are
// switched in later then start from silence, not from old samples.
void Phaser::AllpassChain::clearBeyond(int stagesInUse) {
    std::fill(history.begin() + stagesInUse + 1, history.end(), Stereo());
}

Phaser::Phaser(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Phaser::prepare() {
    // At least 1, because the countdown is decremented before it is compared with 0 and would run
    // past it. This comes before reapplyParameters, since updateRate uses the interval.
    controlInterval = std::max(static_cast<int>(sampleRate * kControlSeconds), 1);
    // Makes the very first frame steer the poles.
    controlCountdown = 1;
    lfo.phase = 0.0f;
    pole = {};
    leadChain = loopChain = {};
    loopReturn = lowCutState = {};
    reapplyParameters();
    snapRamps(mix.dry, mix.wet, leadMix, feedback, phaseOffset);
}

void Phaser::applyParameter(int index, float value) {
    switch (index) {
    case kSync:
        lfo.synced = kvTypeOnOff.toStep(value) != 0;
        // The flag must be set first, because the rate is worked out from it.
        reapplyParameter(kRate);
        setParameterType(kRate, lfo.rateType());
        break;
    case kRate:
        updateRate();
        break;
    case kDepth:
    case kCentre:
        sweepDepth = getParameter(kDepth);
        // Keeps the sweep within 0 to 1 for any setting. A depth of 0.5 with a centre of 0.5 runs
        // from 0.25 to 0.75, and with a centre of 1 from 0.5 to 1. At full depth the centre has no
        // effect.
        sweepBottom = (1.0f - sweepDepth) * getParameter(kCentre);
        break;
    case kFeedback:
        feedback.target = kLargestFeedback * value;
        break;
    case kLowCut:
        lowCutCoefficient =
            std::min(onePoleCoefficientTimesPeriod(kvTypeFreqLow.toPlain(value)), kLargestLowCutCoefficient);
        break;
    case kPoles:
        // Steps 0 to 3 become 2, 4, 6 and 8, the counts that processBlock has a case for.
        stages = 2 * (kPolesType.toStep(value) + 1);
        break;
    case kLfoWave:
        shape = 2.0f * value;
        break;
    case kOffset:
        // One unit more than the offset, so that the middle setting is a whole cycle of two units.
        phaseOffset.target = 2.0f * value + 1.0f;
        break;
    case kMix:
        leadMix.target = value;
        mix.set(value);
        break;
    }
}

// A synced rate depends on the tempo, so it is worked out again on each host change, whatever the
// flags say.
void Phaser::hostChanged(int /*flags*/, double /*value*/) {
    updateRate();
}

void Phaser::updateRate() {
    lfo.setRate(getParameter(kRate), beatsPerSample(), inverseSampleRate);
    const auto interval = static_cast<float>(controlInterval);
    // The phase covered in one control interval, not one frame. A cycle is two units long, hence
    // the factor 2: at 1 Hz with 16 frames at 44.1 kHz it is 32 / 44100 = 0.00073.
    controlIncrement = lfo.synced ? static_cast<float>(interval * lfo.unitsPerBeat * beatsPerSample())
                                  : kvTypeLfoRate.toPlain(getParameter(kRate)) * 2.0f * interval * inverseSampleRate;
}

float Phaser::lockedPhase() const {
    return phaseAtBeat(beatPosition(), lfo.unitsPerBeat, lfo.unitsPerBeat * getParameter(kRate));
}

/// The shape goes from a triangle at 0 through an arch at 1 to nearly a sine at 2.
float Phaser::angleAt(float phase) const {
    const float triangle = std::abs(phase);
    const float square = triangle * triangle;
    // For a triangle of 0.5, shapes 0, 1 and 2 give 0.5, 0.75 and 0.5625. At 1 both formulas come
    // to the arch, so turning the shape past it makes no jump.
    float sweep = triangle + (triangle - square) * shape;
    if (shape >= 1.0f) {
        const float arch = 2.0f * triangle - square;
        sweep = arch + (arch * arch - arch) * (shape - 1.0f);
    }
    return phaserAngle(sweepBottom + sweep * sweepDepth, inverseSampleRate);
}

void Phaser::stepSweep(float phaseStep) {
    controlCountdown = controlInterval;
    lfo.phase = wrapPhase(lfo.phase + phaseStep);
    // The offset moves here, once per interval, which is why render leaves it out of its ramps.
    phaseOffset.glide(kOffsetGlideSpeed, controlIncrement);
    pole.steer({angleAt(lfo.phase), angleAt(wrapPhaseAhead(lfo.phase + phaseOffset.current))}, controlInterval);
}

// The stage count is a template argument, so the inner loops have a fixed length. The phaseStep is
// what the LFO moves at each steering within this block.
template <int Stages>
void Phaser::render(const StereoBlock& block, float phaseStep) {
    constexpr bool kHasLead = Stages <= kMostLeadStages;
    // The lead mix is not heard without a lead chain, so it jumps to its target and is in place
    // when fewer stages are chosen.
    if (!kHasLead)
        leadMix.snap();
    beginRamps(mix.dry, mix.wet, leadMix, feedback);

    for (int frame = 0; frame < block.frames; ++frame) {
        // The count runs on across blocks, so the steering keeps its pace whatever the block size.
        if (--controlCountdown == 0)
            stepSweep(phaseStep);
        const Stereo stagePole = pole.next();
        Stereo input(block.inLeft[frame], block.inRight[frame]);
        // The offset that keeps the stages out of the denormal range goes in once: with the lead chain, through it.
        Stereo loopInput = input + kAntiDenormal;
        // The blend replaces the input as well, so the dry part of the output has also been
        // through the lead chain.
        if constexpr (kHasLead)
            loopInput = input = blend(input, leadChain.process<Stages>(loopInput, stagePole), leadMix.current);

        // The loop is closed with the return of the previous frame.
        const Stereo wet = loopChain.process<Stages>(loopInput + loopReturn * feedback.current, stagePole);
        // The low cut acts on the return only; the wet output keeps its bass.
        loopReturn = wet - lowCutState;
        lowCutState += loopReturn * lowCutCoefficient;

        const Stereo output = wet * mix.wet.current + input * mix.dry.current;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
        advanceRamps(mix.dry, mix.wet, leadMix, feedback);
    }

    loopChain.clearBeyond(Stages);
    // The lead chain is cut to the stages in use as well, or emptied when it did not run, so that
    // it does not come back with an old signal.
    if constexpr (kHasLead)
        leadChain.clearBeyond(Stages);
    else
        leadChain = {};
}

void Phaser::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        snapRamps(mix.dry, mix.wet, leadMix, feedback, phaseOffset);
        // The sweep goes on through silence: a synced one takes its place from the song, a free
        // one skips the frames of the block.
        if (lfo.synced)
            lfo.phase = lockedPhase();
        else
            lfo.skip(block.frames);
        return;
    }

    // A synced sweep is not set to the song's phase but pulled towards it by a correction added to
    // each step, so a jump in the song does not make the notches jump.
    const float phaseStep =
        lfo.synced
            ? controlIncrement + phaseLockCorrectionTimesPeriod(lfo.phase, lockedPhase(),
                                                                static_cast<float>(controlInterval), inverseSampleRate)
            : controlIncrement;
    switch (stages) {
    case 2:
        return render<2>(block, phaseStep);
    case 4:
        return render<4>(block, phaseStep);
    case 6:
        return render<6>(block, phaseStep);
    default:
        return render<8>(block, phaseStep);
    }
}

} // namespace Nimb::T7M
