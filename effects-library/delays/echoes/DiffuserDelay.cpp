/*
 * Runs two effects on one diffused mono echo loop. The shared base turns parameters and tempo into
 * the loop's shape, feedback and damping, and its render feeds the loop the mean of both inputs,
 * then mixes the two reads with the dry signal. Each effect passes render a function that places
 * those reads in the stereo field. The second effect adds free time, a low cut, pan and width, and
 * handles their parameters itself before passing the rest down.
 */
#include "effects-library/delays/echoes/DiffuserDelay.h"

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::Stereo;

constexpr double kLongLineSeconds = 6.01;
// The loop accepts times up to two thirds of its line, here just over 1 second, so the longest
// free time of 1000 ms fits without being halved. The long line takes about 4 seconds.
constexpr double kShortLineSeconds = 1.51;
constexpr float kTailSeconds = 10.0f;

const kvParameterTypeSquared kFreeTimeType(1.0f, 1000.0f, "ms", "%.0f");

using Row = kvParameterDescriptor;
constexpr Row kMixRow{.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.4f};
constexpr Row kFeedbackRow{.id = "Fdbk", .name = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f};
constexpr Row kHighDampRow{.id = "HiDamp", .name = "High Damp", .type = &kvTypePercent, .defaultValue = 0.35f};
constexpr Row kDiffusionRow{.id = "Diffusion", .type = &kvTypePercent, .defaultValue = 0.4f};

constexpr Row kFirstParameters[] = {
    kMixRow,       {.id = "Delay", .name = "Time", .type = &kvTypeShortDelayDivision, .defaultValue = 0.4f},
    kFeedbackRow,  kHighDampRow,
    kDiffusionRow,
};
static_assert(std::size(kFirstParameters) == DiffuserDelay::kParameterCount);

// The first five rows keep the order of the other table, because the base class handles those
// indices for both effects. The assertion below checks the number of rows, not their order.
constexpr Row kSecondParameters[] = {
    kMixRow,
    {.id = "Delay", .type = &kvTypeShortDelayDivision, .defaultValue = 0.4f, .dynamicType = true},
    kFeedbackRow,
    kHighDampRow,
    kDiffusionRow,
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "LoCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "Pan", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "Width", .type = &kvTypePercent, .defaultValue = 1.0f},
};
static_assert(std::size(kSecondParameters) == DiffusorDelayMKII::kParameterCount);

} // namespace

// The order matters. The line needs its new size and rate before the parameters are applied, as
// the shape is fitted to them. The snap comes last, or the newly set shape would count as a change
// and the first frame would start a fade.
void DiffusedEcho::prepare() {
    line.prepare(sampleRate, lineSeconds, rampFactor);
    tailLength = static_cast<int>(kTailSeconds * sampleRate);
    reapplyParameters();
    line.snap();
}

void DiffusedEcho::applyParameter(int index, float value) {
    switch (index) {
    case kMix:
        // The two laws mirror each other: 0.5 gives 0.75 for both, and the default of 0.4 gives
        // 0.84 dry and 0.64 wet.
        dryGain = 1.0f - value * value;
        wetGain = 2.0f * value - value * value;
        break;
    case kTime:
    case kDiffusion:
        updateShape();
        break;
    case kFeedback:
        line.setFeedback(value);
        break;
    case kHighDamp:
        line.setDamping(value);
        break;
    }
}

// A call that leaves the shape the same in whole frames starts no fade, since the line compares
// the new shape with its last target.
void DiffusedEcho::hostChanged(int, double) {
    updateShape();
}

double DiffusedEcho::timeFrames() const {
    return samplesPerBeat() * kvTypeShortDelayDivision.beats(getParameter(kTime));
}

void DiffusedEcho::updateShape() {
    const float diffusion = getParameter(kDiffusion);
    // Squaring gives finer control at the low end. The default of 0.4 becomes 0.16, which at 44.1
    // kHz puts the reads 282 frames to either side of the set time.
    line.setShape(timeFrames(), diffusion * diffusion);
}

bool DiffusedEcho::opens(const StereoBlock& block) {
    // The tail check stands first so that it runs for every block, whatever the number of outputs.
    return !tailHasEnded(block) && host->numOutputs >= 2;
}

// Calls `place` exactly once per frame, which lets it advance ramps and filters of its own. With a
// dry share of 0.25 and a left level of 1.3, the left output is 0.975 of the mix plus 0.25 of the
// input.
template <typename Placement>
void DiffusedEcho::render(const StereoBlock& block, Stereo fadingLevels, Placement place) {
    line.beginBlock();
    for (int frame = 0; frame < block.frames; ++frame) {
        const Stereo input(block.inLeft[frame], block.inRight[frame]);
        // Read before process, which moves the fade on to the next frame's value.
        const float dryShare = line.dryShare();
        const DiffusedLine::Echoes echoes = line.process((input.left() + input.right()) * 0.5f);
        const Stereo mixed = place(echoes) * wetGain + input * dryGain;
        // While the line fades, the weighted echo and the input each take their own share of the output.
        const Stereo output = echoes.fading ? (1.0f - dryShare) * fadingLevels * mixed + dryShare * input : mixed;
        block.outLeft[frame] = output.left();
        block.outRight[frame] = output.right();
    }
}

DiffuserDelay::DiffuserDelay(kvDSP_Parent* parent, const T7HostInfo* host)
    : DiffusedEcho(parent, host, kLongLineSeconds) {
    declareParameters(kFirstParameters);
}

void DiffuserDelay::processBlock(const StereoBlock& block) {
    // While a change fades the line out and in, the mixed signal leans to the left as it gives way to the input.
    if (opens(block))
        render(block, Stereo(1.3f, 0.7f),
               [](DiffusedLine::Echoes echoes) { return Stereo(echoes.late, echoes.early); });
}

DiffusorDelayMKII::DiffusorDelayMKII(kvDSP_Parent* parent, const T7HostInfo* host)
    : DiffusedEcho(parent, host, kShortLineSeconds) {
    declareParameters(kSecondParameters);
}

// The base reapplies the parameters and so sets the pan targets. Snapping the ramps before that
// would leave them gliding from their old places.
void DiffusorDelayMKII::prepare() {
    DiffusedEcho::prepare();
    lowCut.left = lowCut.right = 0.0f;
    snapRamps(panLeft, panRight);
}

void DiffusorDelayMKII::applyParameter(int index, float value) {
    switch (index) {
    case kSync:
        // Must be set before updateShape, because timeFrames reads it to choose between beats and
        // milliseconds.
        synced = value >= 0.5f;
        updateShape();
        setParameterType(kTime, typeForSync(synced, kvTypeShortDelayDivision, kFreeTimeType));
        break;
    case kLowCut:
        lowCut.coefficient = onePoleCoefficientTimesPeriod(kvTypeFreqLow.toPlain(value));
        break;
    case kPan:
        // Works as a balance: the middle leaves both sides at 1, and 0.25 keeps the left at 1 and
        // halves the right.
        panLeft.target = std::min(2.0f - 2.0f * value, 1.0f);
        panRight.target = std::min(2.0f * value, 1.0f);
        break;
    case kWidth:
        width = value;
        break;
    default:
        DiffusedEcho::applyParameter(index, value);
    }
}

double DiffusorDelayMKII::timeFrames() const {
    // A free time of 250 ms at 44.1 kHz gives 11025 frames.
    return synced ? DiffusedEcho::timeFrames() : kFreeTimeType.toPlain(getParameter(kTime)) * 0.001 * sampleRate;
}

void DiffusorDelayMKII::processBlock(const StereoBlock& block) {
    if (!opens(block))
        return;
    beginRamps(panLeft, panRight);
    render(block, Stereo(1.0f, 1.0f), [this](DiffusedLine::Echoes echoes) {
        const Stereo pan(panLeft.next(), panRight.next());
        // At no width both sides carry the one mid signal.
        const Stereo heard = lowCut.process({echoes.early, echoes.late});
        const float mid = (heard.left() + heard.right()) * 0.5f;
        // Width scales only the difference of the sides. With 0.8 on the left, 0.4 on the right
        // and a width of 0.5, mid is 0.6 and side 0.1, which gives 0.7 and 0.5 before the pan.
        const float side = (heard.left() - heard.right()) * 0.5f * width;
        return Stereo(mid + side, mid - side) * pan;
    });
}

} // namespace Nimb::T7M
