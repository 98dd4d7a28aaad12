#include "effects-library/pitch/repeats/GrainCloud.h"

#include "dsp/maths/Shapers.h"
#include "dsp/maths/Units.h"
#include "effects-library/blocks/generators/Random.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

enum class Direction { forwards, reverse, alternating, random };

const kvParameterTypeExp kRateType(1.0f, 100.0f, "Hz");
const kvParameterTypeSquared kLengthType(0.0f, 800.0f, "%", "%.1f");
const kvParameterTypeString kDirectionType("Forwards|Reverse|Alternating|Random");
const kvParameterTypeFloat kPitchType(-12.0f, 12.0f, "semi", "%+.2f");
const kvParameterTypeSquared kRandomPitchType(0.0f, 100.0f, "%", "%.1f");
const kvParameterTypeString kQuantizeType("Off|1 semi|2 semi|Major|Minor|Fifths|Octaves");
const kvParameterTypeSquared kDelayType(0.0f, 4000.0f, "ms", "%.0f");
const kvParameterTypeSquared kExtraDelayType(0.0f, 2000.0f, "ms", "%.0f");

constexpr kvParameterDescriptor kParameters[] = {
    {.id = "RateSync", .name = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Rate", .type = &kRateType, .defaultValue = 0.5f},
    {.id = "Length", .type = &kLengthType, .defaultValue = 0.5f},
    {.id = "Attack", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "Direction", .type = &kDirectionType, .defaultValue = 0.0f},
    {.id = "Probability", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "RandomPan", .name = "Random Pan", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "Pitch", .type = &kPitchType, .defaultValue = 0.5f},
    {.id = "RandomPitch", .name = "Random Pitch", .type = &kRandomPitchType, .defaultValue = 0.0f},
    {.id = "PitchQuantize", .name = "Pitch Quantize", .type = &kQuantizeType, .defaultValue = 0.0f},
    {.id = "DelaySync", .name = "Sync", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "Delay", .type = &kDelayType, .defaultValue = 0.0f},
    {.id = "RandomDelay", .name = "Random Delay", .type = &kExtraDelayType, .defaultValue = 0.0f},
    {.id = "AltDelay", .name = "Alternating Delay", .type = &kExtraDelayType, .defaultValue = 0.0f},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "FeedbackDelay", .name = "Feedback Delay", .type = &kDelayType, .defaultValue = 0.0f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kParameters) == GrainCloud::kParameterCount);

/// For each choice after "Off", the semitones that -12 to +12 become.
constexpr signed char kQuantizedSemitones[6][25] = {
    {-12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {-12, -10, -10, -8, -8, -6, -6, -4, -4, -2, -2, 0, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12},
    {-12, -12, -10, -10, -8, -7, -7, -5, -5, -3, -3, -1, 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11, 12},
    {-12, -10, -10, -9, -9, -7, -5, -5, -4, -4, -2, -2, 0, 0, 2, 3, 3, 5, 7, 7, 8, 8, 10, 10, 12},
    {-12, -12, -12, -12, -5, -5, -5, -5, -5, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 12, 12, 12, 12},
    {-12, -12, -12, -12, -12, -12, -12, -12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 12, 12, 12, 12, 12, 12, 12},
};

constexpr float kRecordingSeconds = 16.0f;
/// Overlapping grains can add up to more than unity, and the loop would run away.
constexpr float kFeedbackLimit = 2.0f;
/// The feedback at full, inverted. Past this overlap it falls with the overlap, so that the grains' sum stays in hand.
constexpr float kMostFeedback = -0.99f;
constexpr float kFullFeedbackOverlap = 2.0f;

/// Below this Low Cut position the filter holds a fixed coefficient of 10 over the rate, which still takes DC away.
constexpr float kLowCutOffBelow = 0.01f;
constexpr float kLowCutOffRate = 10.0f;
/// From this High Cut position to the top the coefficient blends towards 1.33, fully at the top.
constexpr float kHighCutOvershootFrom = 0.8f;
constexpr float kHighCutOvershootScale = 5.0f;
constexpr float kHighCutOvershootCoefficient = 1.33f;

/// Scaled a little over 1, so that at full Probability every tick starts a grain.
constexpr float kProbabilityScale = 1.0001f;
constexpr float kShortestGrainFrames = 2.0f;
/// The envelope's curve e^2 (1.5 - e) reaches a half at the top, so that the two reads' sum comes out as their mean.
constexpr float kEnvelopeCurveTop = 1.5f;
/// Pitch and Random Pitch span an octave each way. The quantize tables start at -12 semitones; the half rounds.
constexpr float kPitchSpanSemitones = 12.0f;
constexpr float kQuantizeIndexOffset = 12.5f;

} // namespace

inline void GrainCloud::Recording::store(int age, Stereo sample) {
    left[age] = sample.left();
    right[age] = sample.right();
}

inline GrainCloud::Grain::Read GrainCloud::Grain::readAndMove(const Recording& source) {
    const Stereo frame = source.at(age);
    const Read sample{frame, (source.at(age + 1) - frame) * fraction};
    fraction += halfStep;
    if (fraction < 0.0f) {
        fraction += 1.0f;
        age = (age > 0 ? age : source.length()) - 1;
    } else if (fraction > 1.0f) {
        fraction -= 1.0f;
        if (++age == source.length())
            age = 0;
    }
    return sample;
}

inline Stereo GrainCloud::Grain::next(const Recording& source) {
    envelope += envelopeStep;
    if (envelope > 1.0f) {
        envelope = 1.0f;
        envelopeStep = decayStep;
    }
    const Read first = readAndMove(source);
    const Read second = readAndMove(source);
    // The whole recording is a frame older at the next call.
    if (++age == source.length())
        age = 0;
    // The two rises first, then the two frames.
    const Stereo sum = second.rise + first.rise + first.frame + second.frame;
    return sum * (envelope * envelope * (kEnvelopeCurveTop - envelope)) * pan;
}

GrainCloud::GrainCloud(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

void GrainCloud::prepare() {
    tailLength = static_cast<int>(kRecordingSeconds * sampleRate);
    recording.left.resize(tailLength);
    recording.right.resize(tailLength);
    grains = {};
    nextSlot = 0;
    clock = 0.0f;
    alternate = false;
    belowHighCut = belowLowCut = 0.0f;
    feedbackDelay = 0;
    reapplyParameters();
}

void GrainCloud::applyParameter(int index, float value) {
    switch (index) {
    // Neither switch changes the sound. Presets may have them on and rely on that.
    case kRateSync:
        reapplyParameter(kRate);
        break;
    case kDelaySync:
        reapplyParameter(kDelay);
        reapplyParameter(kFeedbackDelay);
        break;
    case kRate:
    case kLength:
    case kFeedback:
        updateClock();
        break;
    case kDelay:
        delay = framesOf(kDelayType.toPlain(value)) + 1.0f;
        break;
    case kRandomDelay:
        randomDelay = framesOf(kExtraDelayType.toPlain(value));
        break;
    case kAlternatingDelay:
        alternatingDelay = framesOf(kExtraDelayType.toPlain(value));
        break;
    case kFeedbackDelay:
        setFeedbackDelay(static_cast<int>(framesOf(kDelayType.toPlain(value)) + 1.0f));
        break;
    case kLowCut:
        lowCutCoefficient = value > kLowCutOffBelow ? onePoleCoefficientOverRate(kvTypeFreqLow.toPlain(value))
                                                    : kLowCutOffRate / sampleRate;
        break;
    case kHighCut:
        // Towards the top the filter overshoots, which makes up for the treble that the two reads lose. A corner past
        // half the rate, at low sample rates, overshoots no further than the top does: beyond, the lift of the treble
        // grows without bound as the coefficient nears 2.
        highCutCoefficient = Fendrel::Dsp::blend(
            std::min(onePoleCoefficientOverRate(kvTypeFreqHigh.toPlain(value)), kHighCutOvershootCoefficient),
            kHighCutOvershootCoefficient, std::max(value - kHighCutOvershootFrom, 0.0f) * kHighCutOvershootScale);
        break;
    case kMix:
        dryGain = 1.0f - value * value;
        wetGain = 2.0f * value - value * value;
        break;
    }
}

void GrainCloud::updateClock() {
    const float overlap = kLengthType.toPlain(getParameter(kLength)) * 0.01f;
    clockStep = kRateType.toPlain(getParameter(kRate)) * inverseSampleRate;
    grainLength = overlap / clockStep;
    feedbackGain = getParameter(kFeedback) * kMostFeedback *
                   (overlap < kFullFeedbackOverlap ? 1.0f : kFullFeedbackOverlap / overlap);
}

void GrainCloud::setFeedbackDelay(int frames) {
    // Only the feedback overwrites old sound. What a longer delay leaps over would be heard again.
    for (int ahead = feedbackDelay; ahead < std::min(frames, recording.length()); ++ahead)
        recording.store(recording.length() - 1 - ahead, 0.0f);
    feedbackDelay = frames;
}

/// The feedback is laid down ahead of the input, which is added to it when it gets there.
inline void GrainCloud::record(Stereo input, Stereo feedback) {
    recording.left.advance();
    recording.right.advance();
    recording.store(recording.length() - feedbackDelay, Fendrel::Dsp::hardClip(feedback, kFeedbackLimit));
    recording.store(0, recording.at(0) + input);
}

void GrainCloud::tick() {
    clock += 1.0f;
    alternate = !alternate;
    const bool chosen = kProbabilityScale * getParameter(kProbability) > kvRandom::unipolar();
    if (chosen && !grains[nextSlot].isPlaying()) {
        grains[nextSlot] = makeGrain();
        nextSlot = (nextSlot + 1) % grains.size();
    }
}

GrainCloud::Grain GrainCloud::makeGrain() const {
    const float frames = std::max(grainLength, kShortestGrainFrames);
    const float attack = getParameter(kAttack);
    // The attack's share of the grain eases in and out with the setting.
    const float attackShape = (3.0f - 2.0f * attack) * (attack * attack);
    const float attackFrames = std::clamp(frames * attackShape, 1.0f, frames - 1.0f);
    const float decayFrames = std::max(std::floor(frames - attackFrames), 1.0f);

    const float ratio = drawPitchRatio();
    const bool forwards = drawForwards();
    auto age = static_cast<int>(kvRandom::unipolar() * randomDelay + delay + (alternate ? 0.0f : alternatingDelay));
    // A grain that gains on the input starts far enough behind never to pass it.
    if (forwards && ratio > 1.0f)
        age += static_cast<int>((ratio - 1.0f) * frames);

    return {.envelope = 1.0f / attackFrames,
            .envelopeStep = 1.0f / attackFrames,
            .decayStep = -1.0f / decayFrames,
            .age = age % recording.length(),
            .halfStep = (forwards ? -0.5f : 0.5f) * ratio,
            .pan = drawPan()};
}

float GrainCloud::drawPitchRatio() const {
    const float randomness = getParameter(kRandomPitch) * getParameter(kRandomPitch);
    float semitones =
        kPitchSpanSemitones * Fendrel::Dsp::blend(2.0f * getParameter(kPitch) - 1.0f, kvRandom::bipolar(), randomness);
    if (const int scale = kQuantizeType.toStep(getParameter(kPitchQuantize)); scale > 0)
        semitones = Fendrel::Dsp::clampedEntry(kQuantizedSemitones[scale - 1], semitones + kQuantizeIndexOffset);
    return Fendrel::Dsp::semitonesToRatio(semitones);
}

bool GrainCloud::drawForwards() const {
    switch (static_cast<Direction>(kDirectionType.toStep(getParameter(kDirection)))) {
    case Direction::forwards:
        return true;
    case Direction::reverse:
        return false;
    case Direction::alternating:
        return alternate;
    case Direction::random:
        break;
    }
    return kvRandom::unipolar() >= 0.5f;
}

Stereo GrainCloud::drawPan() const {
    const float range = getParameter(kRandomPan);
    if (range <= 0.0f)
        return 1.0f;
    // Drawn towards the left, the left gain stays at full and the right one gives up what the left would have gained.
    const float left = kvRandom::bipolar() * range + 1.0f;
    return left > 1.0f ? Stereo(1.0f, 2.0f - left) : Stereo(left, 1.0f);
}

void GrainCloud::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        grains = {};
        clock = 0.0f;
        return;
    }

    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        record(input, (belowHighCut - belowLowCut) * feedbackGain);
        clock -= clockStep;
        if (clock < 0.0f)
            tick();

        // The grains add onto a small offset, and the high cut adds another before it takes its step.
        Stereo cloud = kAntiDenormal;
        for (Grain& grain : grains) {
            if (grain.isPlaying())
                cloud += grain.next(recording);
        }
        belowHighCut += (cloud + kAntiDenormal - belowHighCut) * highCutCoefficient;
        belowLowCut += (belowHighCut - belowLowCut) * lowCutCoefficient;

        const Stereo output = (belowHighCut - belowLowCut) * wetGain + input * dryGain;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
    watchOutput(block);
}

} // namespace Nimb::T7M
