/*
 * Runs a block through the reverb in stages: low cut and input width fill the wet buffer, the
 * reflections stage delays it in place and writes its taps to a second buffer, and the tail then
 * works on the delayed signal. `balance` mixes the two, and `writeOutput` applies high cut and
 * output width before it adds the dry input. Parameters reach the stages through `applyParameter`,
 * mostly as targets or fade requests, and `prepare` has to replay them before it settles the
 * stages. A clear command only leaves a flag, which the next block acts on before it renders.
 */
#include "effects-library/reverbs/stereo/StereoReverb.h"

#include "effects-library/framework/NumberText.h"
#include "effects-library/framework/SharedTypes.h"

#include <cmath>

namespace Nimb::T7M {
namespace {

/// Above this position the decay time shows as endless.
constexpr float kEndlessTimeAbove = 0.99f;

/// The decay time in seconds. Its text follows a reciprocal law, while `toPlain` is linear.
class kvParameterTypeW2RevT : public kvParameterTypeFloat {
public:
    kvParameterTypeW2RevT() : kvParameterTypeFloat(0.45f, 144.0f, "s", "%.1f") {}

    // Position 0 reads 0.45 s, 0.5 reads 0.95 / 0.5 = 1.9 s, and 0.99 reads 1.44 / 0.01 = 144 s,
    // which is the maximum. Past that the divisor runs towards 0, so the text turns to "+inf"
    // before position 1 would divide by it.
    std::string getValueText(float value) const override {
        return value > kEndlessTimeAbove ? "+inf" : printNumber(format, (value + minimum) / (1.0f - value));
    }

protected:
    // The inverse of the law in `getValueText`: 1.9 s gives 1.45 / 2.9 = 0.5. Anything above 144 s
    // goes to position 1, the endless end. A change to one law needs the same change in the other.
    float fromPlain(float seconds) const override {
        return seconds > maximum ? 1.0f : seconds < minimum ? 0.0f : (seconds - minimum) / (seconds + 1.0f);
    }
};

const kvParameterTypeW2RevT kTimeType;
const kvParameterTypeExp kLowCutType(1.0f, 1000.0f, "Hz", "%.0f");
const kvParameterTypeSquared kDelayType(0.0f, 250.0f, "ms", "%.0f");
const kvParameterTypeExp kFreqHighType(2000.0f, 20000.0f, "Hz");
const kvParameterTypeExp kFreqLowType(20.0f, 2000.0f, "Hz");
// The step of the chosen name goes to `setRoom` as it is, so "Off" has to come first, where
// `roomAt` has no reflections, and the names must follow the order of the rooms.
const kvParameterTypeString kRoomType("Off|Booth|Club|Room|Small Chamber|Medium Chamber|Large Chamber|Small Studio|"
                                      "Large Studio|Scoring Stage|Philharmonic|Concert Hall|Church|Opera House|"
                                      "Vintage 1|Vintage 2");

// Positions here are the indices that `applyParameter` receives, so the rows must follow
// `StereoReverb::Parameter`. The assertion below catches a missing row but not two that are
// swapped.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "LowCut", .name = "Low Cut", .type = &kLowCutType, .defaultValue = 0.0f},
    {.id = "PreDelay", .name = "Pre-Delay", .type = &kDelayType, .defaultValue = 0.0f},
    {.id = "ERGain", .name = "ER/Tail Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "RoomSize", .name = "Room Size", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "RTimeMain", .name = "Time", .type = &kTimeType, .defaultValue = 0.5f},
    {.id = "RTimeHigh", .name = "Time High", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "RTFreqHigh", .name = "Freq High", .type = &kFreqHighType, .defaultValue = 0.5f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 0.75f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "InWidth", .name = "Input Width", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "ERType", .name = "ER Type", .type = &kRoomType, .defaultValue = 0.0f},
    {.id = "ERSpread", .name = "ER Length", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "ReverbDelay", .name = "Reverb Delay", .type = &kDelayType, .defaultValue = 0.0f},
    {.id = "Density", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "Ambience", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "RTimeLow", .name = "Time Low", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "RTFreqLow", .name = "Freq Low", .type = &kFreqLowType, .defaultValue = 0.5f},
    {.id = "OutWidth", .name = "Output Width", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
};
static_assert(std::size(kParameters) == StereoReverb::kParameterCount);

constexpr int kClearCommand = 19;

/// The low cut's cutoff glides once in this period.
constexpr float kLowCutStepSeconds = 0.001f;
/// Below this position the low cut is off.
constexpr float kLowCutOffBelow = 0.001f;

// The width matrix. The control is bent by a share of its cube and scaled so that 1 stays 1 and 0.5 gives almost no
// spill between the channels (cross 0.00134); the level falls as the image widens.
constexpr float kWidthBend = 0.49558f;
// Scale and offset add up to 2, so that width 1 lands on position 1, the very end of the
// crossfade.
constexpr float kWidthPositionScale = 1.460112f;
constexpr float kWidthPositionOffset = 0.539888f;
constexpr float kWidthLevelDrop = 0.40440202f;

/// The most that the time settings keep while a long decay is cut short: the main time, and the bands' times.
constexpr float kTamedTime = 0.7f;
// The middle of the two-sided band controls. A band set below it keeps its shorter time.
constexpr float kTamedBandTime = 0.5f;

} // namespace

void StereoReverb::LowCut::prepare(float sampleRate) {
    constexpr int kHighpassMode = 6;
    filter.reset();
    filter.setMode(kHighpassMode);
    // Jumps to the target, so the parameters must have been applied before this call.
    cutoff.snap();
    // Makes the very first frame run `glide`, which gives the filter its cutoff before it handles
    // any sound.
    countdown = 1;
    periodFrames = static_cast<int>(std::lround(sampleRate * kLowCutStepSeconds));
}

void StereoReverb::LowCut::glide() {
    using Fendrel::Dsp::flushDenormal;
    constexpr float kGlideShare = 0.01f;
    filter.setCutoffAndResonance(flushDenormal(cutoff.glide(kGlideShare)), 0.0f);
    if (cutoff.target > 0.0f)
        return;
    // A cutoff of 0 freezes the integrators, and what they hold would stay in the signal as an offset.
    for (kvStateVariableFilter::Stage& stage : filter.stages) {
        // Bleeds off 1% in each period. About 69 periods, or 69 ms, halve what is left, slowly
        // enough not to click.
        stage.low = flushDenormal(stage.low * (1.0f - kGlideShare));
        stage.band = flushDenormal(stage.band * (1.0f - kGlideShare));
    }
}

inline Stereo StereoReverb::LowCut::process(float left, float right) {
    // One countdown and one cutoff serve both channels, so the two sides stay matched while the
    // cutoff moves.
    if (--countdown <= 0) {
        countdown = periodFrames;
        glide();
    }
    return Stereo(filter.highpass(0, left), filter.highpass(1, right)) * 0.5f;
}

// `same` and `cross` add up to `level` whatever the crossfade gives, so a signal that is equal in
// both channels is scaled by `level` alone. Width 0 leaves it at 1. Width 0.5 is bent to 0.314 and
// gives 0.873, and width 1 gives 0.596.
void StereoReverb::WidthMatrix::setWidth(float width) {
    const float bent = width - (width - width * width * width) * kWidthBend;
    const float position = (bent * kWidthPositionScale + kWidthPositionOffset) * 0.5f;
    const float atPosition = crossfadeGain(position);
    const float atMirror = crossfadeGain(1.0f - position);
    const float level = 1.0f - bent * kWidthLevelDrop;
    same = (1.0f - atPosition + atMirror) * level;
    cross = (atPosition - atMirror) * level;
}

StereoReverb::StereoReverb(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters);
}

std::optional<kvParameterDescriptor> StereoReverb::getParameterInfo(int index) const {
    // `mixDefault` is static, so a default changed by command shows up in the parameter info of
    // every instance.
    return mixDefault.appliedTo(T7Effect::getParameterInfo(index));
}

void StereoReverb::prepare() {
    // The buffers never shrink, even when the host announces smaller blocks later.
    const int capacity = std::max(wetBuffer.capacity(), host->maxBlockSize);
    wetBuffer.resize(capacity);
    reflectionsBuffer.resize(capacity);
    reflections.prepare(sampleRate);
    tail.prepare(sampleRate);
    highCut.reset();

    // Has to follow `reflections.prepare`, which resets that stage's settings, and to precede the
    // settling and snapping below, which take over the targets that this sets. Otherwise the first
    // block would glide or fade in from old values.
    reapplyParameters();
    reflections.settle();
    tail.settle();
    lowCut.prepare(sampleRate);
    snapRamps(reflectionsGain, tailGain, dryGain, wetGain);
}

void StereoReverb::applyParameter(int index, float value) {
    // A corner is given as a fraction of half the sample rate: 12000 Hz at 48000 becomes 0.5. The
    // low cut below takes a fraction of the full rate instead.
    const auto corner = [&](const kvParameterType& type) { return 2.0f * type.toPlain(value) / sampleRate; };
    switch (index) {
    case kLowCut:
        // The type starts at 1 Hz, so a true 0 needs this case of its own. It is also what makes
        // `glide` empty the integrators.
        lowCut.cutoff.target = value < kLowCutOffBelow ? 0.0f : kLowCutType.toPlain(value) / sampleRate;
        break;
    case kPreDelay:
        // Squared like the displayed type, so the middle position gives a share of 0.25, about 62
        // ms.
        reflections.setPreDelay(value * value);
        break;
    case kReflectionsMix:
        // One curve read from both ends: moving the control raises one gain as it lowers the
        // other. The dry/wet mix works the same way.
        reflectionsGain.target = crossfadeGain(value);
        tailGain.target = crossfadeGain(1.0f - value);
        break;
    case kRoomSize:
        tail.setSize(value);
        break;
    case kTime:
        tail.setTime(value);
        break;
    case kTimeHigh:
        tail.setHighTime(value);
        break;
    case kFreqHigh:
        tail.setHighCrossover(corner(kFreqHighType));
        break;
    case kHighCut:
        highCut.setCorner(corner(kvTypeFreqHigh));
        break;
    case kMix:
        dryGain.target = crossfadeGain(value);
        wetGain.target = crossfadeGain(1.0f - value);
        break;
    case kInputWidth:
        inputWidth.setWidth(value);
        break;
    case kReflectionsType:
        reflections.setRoom(kRoomType.toStep(value));
        break;
    case kReflectionsLength:
        reflections.setSize(value);
        break;
    case kReverbDelay:
        reflections.setReverbDelay(value * value);
        break;
    case kDensity:
        tail.setDensity(value);
        break;
    case kAmbience:
        tail.setAmbience(value);
        break;
    case kTimeLow:
        tail.setLowTime(value);
        break;
    case kFreqLow:
        tail.setLowCrossover(corner(kFreqLowType));
        break;
    case kOutputWidth:
        outputWidth.setWidth(value);
        break;
    }
}

bool StereoReverb::handleCommand(int code, const void*, int) {
    switch (code) {
    case kClearCommand:
        clearRequested = true;
        return true;
    case kTameTailCommand:
        limitDecay();
        return true;
    default:
        return mixDefault.handleCommand(code, *this);
    }
}

// Reads the stored parameters but hands the limited values to the tail alone, so a repeated
// command changes nothing more, and the next `applyParameter` for one of these brings its full
// value back. A time of 0.9, shown as 13.5 s, is cut to 0.7, shown as 3.8 s.
void StereoReverb::limitDecay() {
    tail.setTime(std::min(getParameter(kTime), kTamedTime));
    tail.setLowTime(std::min(getParameter(kTimeLow), kTamedBandTime));
    tail.setHighTime(std::min(getParameter(kTimeHigh), kTamedBandTime));
}

void StereoReverb::clear() {
    reflections.clear();
    tail.clear();
    highCut.reset();
    clearRequested = false;
}

void StereoReverb::processBlock(const StereoBlock& block) {
    if (clearRequested)
        clear();
    // A pending fade keeps the block running even after the tail has died away, because the new
    // settings are only taken over while blocks are processed.
    if (tailHasEnded(block, reflections.isChanging() || tail.isChanging()))
        return;

    // The buffers are sized in `prepare` and not here. A longer block comes out silent rather than
    // writing past their end.
    if (block.frames <= wetBuffer.capacity()) {
        render(block);
    } else {
        std::fill_n(block.outLeft, block.frames, 0.0f);
        std::fill_n(block.outRight, block.frames, 0.0f);
    }
    watchOutput(block);
}

void StereoReverb::render(const StereoBlock& block) {
    const StereoSpan wet = wetBuffer.first(block.frames);
    const StereoSpan early = reflectionsBuffer.first(block.frames);
    for (int frame = 0; frame < block.frames; ++frame)
        wet.set(frame, inputWidth.process(lowCut.process(block.inLeft[frame], block.inRight[frame])));

    // Asked first: a change of room at the end of this block says nothing about what the block itself holds.
    const bool withReflections = reflections.isActive();
    // Without active reflections `early` keeps what an older block left in it, so `balance` must
    // not read it then.
    reflections.process(wet, early);
    tail.process(wet);
    balance(wet, early, withReflections);
    writeOutput(wet, block);
}

void StereoReverb::balance(StereoSpan wet, StereoSpan early, bool withReflections) {
    beginRamps(reflectionsGain, tailGain);
    if (withReflections) {
        for (int frame = 0; frame < wet.frames; ++frame)
            wet.set(frame, reflectionsGain.next() * early[frame] + tailGain.next() * wet[frame]);
    } else {
        for (int frame = 0; frame < wet.frames; ++frame)
            wet.set(frame, tailGain.next() * wet[frame]);
        // The ramp was begun but not stepped in this branch. Snapping it lets the reflections come
        // back at their target gain instead of a stale one.
        reflectionsGain.snap();
    }
}

void StereoReverb::writeOutput(StereoSpan wet, const StereoBlock& block) {
    const StereoSpan output{block.outLeft, block.outRight, block.frames};
    beginRamps(dryGain, wetGain);
    for (int frame = 0; frame < block.frames; ++frame) {
        // The dry frame is copied before the output is written, so a host may pass the same
        // buffers for input and output.
        const Stereo dry(block.inLeft[frame], block.inRight[frame]);
        output.set(frame, dryGain.current * dry + wetGain.current * outputWidth.process(highCut.process(wet[frame])));
        dryGain.next();
        wetGain.next();
    }
}

} // namespace Nimb::T7M
