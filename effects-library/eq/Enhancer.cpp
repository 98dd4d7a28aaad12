/*
 * Runs three paths beside the dry signal and sums them frame by frame: a bass filter fed by both
 * sides together, and for each side a treble filter and a rectifier between two splitters.
 * Frequency changes retune the filters at once, while levels only set targets that processBlock
 * ramps towards. prepare clears the filters before it reapplies the parameters, because the
 * coefficients live in the same structs as the state.
 */
#include "effects-library/eq/Enhancer.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M {
namespace {

const kvParameterTypeFloat kAmountType(0.0f, 12.0f, "dB", "%.1f");
const kvParameterTypeExp kLowFreqType(40.0f, 640.0f, "Hz");
const kvParameterTypeExp kHighFreqType(1000.0f, 10000.0f, "Hz");
const kvParameterTypeString kPhaseType("+|-");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LowGain", .name = "Low Gain", .type = &kAmountType, .defaultValue = 0.0f},
    {.id = "LowFreq", .name = "Low Freq", .type = &kLowFreqType, .defaultValue = 0.5f},
    {.id = "HighGain", .name = "High Gain", .type = &kAmountType, .defaultValue = 0.0f},
    {.id = "HighFreq", .name = "High Freq", .type = &kHighFreqType, .defaultValue = 0.5f},
    {.id = "Harmonics", .type = &kAmountType, .defaultValue = 0.0f},
    {.id = "HarmPhase", .name = "Harm. Phase", .type = &kPhaseType, .defaultValue = 0.0f},
    {.id = "Output", .type = &kvTypeLevel, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == Enhancer::kParameterCount);

constexpr float kRectifierCrossoverHz = 750.0f;
/// The bass is its second low-pass stage less this share of its first.
constexpr float kBassFirstStageShare = 0.15f;
/// The treble filter's damping, a little lower as its coefficient grows.
constexpr float kTrebleDamping = 2.16f;
constexpr float kTrebleDampingFall = 0.9f;
/// The coefficient at which that damping comes to 0: sqrt(2.16 / 0.9).
constexpr float kLargestTrebleCoefficient = 1.5491933f;
/// What the bass, the treble and the harmonics add at the top of their controls, with the square of the position; the
/// harmonics' sign follows their phase.
constexpr float kMostBass = 2.0f;
constexpr float kMostTreble = 0.75f;
constexpr float kMostHarmonics = 4.0f;

} // namespace

inline float Enhancer::BassFilter::process(float input) {
    first += (input - first) * coefficient;
    second += (first - second) * coefficient;
    // A steady input settles both stages at its own value and leaves 0.85 of it. With equal sides
    // and Low Gain at the top, the bass adds 2 * 2 * 0.85 = 3.4 to a dry signal of 1.
    return second - kBassFirstStageShare * first;
}

void Enhancer::TrebleFilter::setCoefficient(float newCoefficient) {
    // At low sample rates the top of the range would take the damping below 0, where the filter runs away.
    coefficient = std::min(newCoefficient, kLargestTrebleCoefficient);
    damping = kTrebleDamping - kTrebleDampingFall * coefficient * coefficient;
}

inline float Enhancer::TrebleFilter::process(float input) {
    // Here band and low still hold the last frame's values, while the lines below use what was
    // just computed, so their order matters. A steady input ends with high and band at 0 and adds
    // nothing.
    const float high = (input * damping - band) * damping - low;
    band += coefficient * high;
    low += coefficient * band;
    return high - band;
}

inline float Enhancer::HarmonicsGenerator::process(float input, float amount) {
    const float source = inputSplitter.tick(input).high;
    // The threshold is tested before the amount is applied, so a negative amount flips the kept
    // half-waves instead of choosing the others. At an amount of -4, a source of 0.2 becomes -0.8,
    // and one of -0.2 becomes the tiny offset. The second splitter then drops the rectifier's
    // steady part.
    return outputSplitter.tick(source > kAntiDenormal ? source * amount : kAntiDenormal).high;
}

Enhancer::Enhancer(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void Enhancer::prepare() {
    bass = {};
    left = {};
    // The splitter takes a fraction of the Nyquist frequency: 2 * 750 / 48000 = 0.03125. Copying
    // left afterwards gives the other side the same crossover.
    left.harmonics.inputSplitter.setFrequency(2.0f * kRectifierCrossoverHz / sampleRate);
    right = left;
    reapplyParameters();
    snapRamps(bassAmount, trebleAmount, harmonicsAmount, outputGain);
}

void Enhancer::applyParameter(int index, float value) {
    switch (index) {
    case kLowGain:
        bassAmount.target = kMostBass * value * value;
        break;
    case kLowFreq:
        bass.coefficient = onePoleCoefficientOverRate(kLowFreqType.toPlain(value));
        break;
    case kHighGain:
        trebleAmount.target = kMostTreble * value * value;
        break;
    case kHighFreq: {
        const float frequency = kHighFreqType.toPlain(value) / sampleRate;
        for (Channel* channel : {&left, &right}) {
            channel->treble.setCoefficient(onePoleCoefficient(frequency));
            channel->harmonics.outputSplitter.setFrequency(2.0f * frequency);
        }
        break;
    }
    case kHarmonics:
    case kHarmonicsPhase: {
        // Either control recomputes the target from both. Harmonics at 0.5 with the phase at -
        // gives 0.25 * -4 = -1, so a phase flip ramps through zero.
        const float amount = getParameter(kHarmonics);
        harmonicsAmount.target =
            amount * amount * (getParameter(kHarmonicsPhase) < 0.5f ? kMostHarmonics : -kMostHarmonics);
        break;
    }
    case kOutput:
        outputGain.target = value * value;
        break;
    }
}

void Enhancer::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // No frame runs here, so changed levels jump to their targets instead of ramping when
        // sound returns.
        snapRamps(bassAmount, trebleAmount, harmonicsAmount, outputGain);
        return;
    }

    beginRamps(bassAmount, trebleAmount, harmonicsAmount, outputGain);
    for (int frame = 0; frame < block.frames; ++frame) {
        const float inputLeft = block.inLeft[frame] + kAntiDenormal;
        const float inputRight = block.inRight[frame] + kAntiDenormal;
        // Each ramp moves once per frame, outside enhance, which runs for both sides; inside it,
        // they would move twice as fast.
        const float low = bass.process((inputLeft + inputRight) * bassAmount.next());
        const float treble = trebleAmount.next();
        const float harmonics = harmonicsAmount.next();
        const float gain = outputGain.next();
        const auto enhance = [&](Channel& channel, float input) {
            const float high = channel.treble.process(input) * treble;
            return (high + low + input + channel.harmonics.process(input, harmonics)) * gain;
        };
        block.outLeft[frame] = enhance(left, inputLeft);
        block.outRight[frame] = enhance(right, inputRight);
    }
}

} // namespace Nimb::T7M
