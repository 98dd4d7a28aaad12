/*
 * Writes the filtered mono input to two lines, adds feedback to one of them, and then mixes five
 * taps from the two into the output. Feedback is taken at the delay of one tap and put back at the
 * input or at the delay of another, so it can circle through part of the pattern. Parameter
 * changes only set targets; taps and feedback route move to them by crossfades that run over as
 * many blocks as needed. In each block the lines are filled before the taps are added, and the
 * route settles in between, because it decides which line a tap reads.
 */
#include "effects-library/delays/taps/MultiTapDelay.h"

#include "effects-library/blocks/TempoDivisions.h"
#include "effects-library/delays/EchoLine.h"
#include "effects-library/delays/taps/TapParameterTable.h"
#include "effects-library/framework/NumberText.h"
#include "effects-library/framework/SharedTypes.h"

#include <algorithm>
#include <cmath>

namespace Nimb::T7M {
namespace {

using Fendrel::Dsp::blend;

constexpr float kLongestSeconds = 4.0f;
constexpr float kLongestSixteenths = 16.0f;
// Keeps the master delay above zero: in free time the shortest is 0.01 * 0.01 * 4 s, or 0.4 ms.
constexpr float kLowestDelayValue = 0.01f;
/// Feedback at full stays a hair under unity, so that the loop dies away.
constexpr float kMostFeedback = 0.99f;
/// The taps' level at full Mix, where the wet law 2m - m^2 reaches 1.
constexpr float kWetGainAtFullMix = 0.6675f;
/// 2 sqrt 2 - 2: lifts a centred tap to sqrt 0.5 on each side, so that panning keeps its power.
constexpr float kCentreLift = 0.82843f;
/// A crossfade this close to its end lands on the incoming setting.
constexpr float kCrossfadeLandsAt = 0.99f;

const MultiTapDelay::kvParameterTypeDelay kFreeDelayType(kLongestSeconds, false, true);
const MultiTapDelay::kvParameterTypeDelay kSixteenthsType(kLongestSixteenths, true, false);
// The steps index the taps directly here, whereas the list below puts Input first, so its tap
// numbers are one step higher.
const kvParameterTypeString kFromType("Tap 1|Tap 2|Tap 3|Tap 4|Tap 5");
const kvParameterTypeString kToType("Input|Tap 1|Tap 2|Tap 3|Tap 4|Tap 5");
// The names stand in the order of the rows in kPresets, as the step picks the row.
const kvParameterTypeString kPresetType("Init|One Tap|Ping Pong|Shuffle|L-C-R|Four Taps|Four-And Pan|Four Swing Pan|"
                                        "Four Autopan|Five Fade|Checkin' It Out|House Pattern|Gallop Cloud|"
                                        "Three Fast|Three Slow|Three Early|Three Swung");

// By default the feedback goes from Tap 5 to the input. As that tap sits at the full master delay,
// the whole pattern repeats.
constexpr kvParameterDescriptor kMainRows[] = {
    {.id = "Sync", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "Delay", .type = &kFreeDelayType, .defaultValue = 0.5f, .dynamicType = true},
    {.id = "Feedback", .type = &kvTypePercent, .defaultValue = 0.5f},
    {.id = "From", .type = &kFromType, .defaultValue = 1.0f},
    {.id = "To", .type = &kToType, .defaultValue = 0.0f},
    {.id = "LowCut", .name = "Low Cut", .type = &kvTypeFreqLow, .defaultValue = 0.0f},
    {.id = "HighCut", .name = "High Cut", .type = &kvTypeFreqHigh, .defaultValue = 1.0f},
    {.id = "Mix", .type = &kvTypePercent, .defaultValue = 0.25f},
};
// Four values a tap, in the same order as in kPresets.
constexpr kvParameterDescriptor kTapRows[] = {
    {.id = "Tap#", .name = "Tap #", .type = &kvTypeOnOff},
    {.id = "Tap#Delay", .name = "Tap # Delay", .type = &kvTypePercent, .dynamicType = true},
    {.id = "Tap#Level", .name = "Tap # Level", .type = &kvTypeLevel},
    {.id = "Tap#Pan", .name = "Tap # Pan", .type = &kvTypePan},
};
constexpr kvParameterDescriptor kPresetRow[] = {{.id = "Preset", .type = &kPresetType, .defaultValue = 0.0f}};

/// The rows of the five taps. The first preset is also their default.
constexpr float kPresets[][20] = {
    {1, 0.25f, 1, 0.5f, 1, 0.375f, 1, 0.5f, 1, 0.625f, 1, 0, 1, 0.75f, 1, 1, 1, 1, 1, 0.5f},
    {1, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f},
    {1, 0.5f, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f},
    {1, 0.667f, 1, 0.5f, 1, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f},
    {1, 0.333f, 1, 0, 1, 0.667f, 1, 0.5f, 1, 1, 1, 1, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f},
    {1, 0.25f, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 0.75f, 1, 0.5f, 1, 1, 1, 0.5f, 0, 1, 1, 0.5f},
    {1, 0.25f, 0.7f, 0.5f, 1, 0.5f, 1, 0, 1, 0.75f, 1, 0.3f, 1, 0.875f, 1, 0.7f, 1, 1, 1, 1},
    {1, 0.313f, 0.7f, 0.5f, 1, 0.5f, 1, 0, 1, 0.666f, 1, 0.3f, 1, 0.813f, 0.7f, 0.7f, 1, 1, 1, 1},
    {1, 0.25f, 1, 0, 1, 0.5f, 1, 0.5f, 1, 0.75f, 1, 1, 0, 1, 1, 0.5f, 1, 1, 1, 0.5f},
    {1, 0.125f, 1, 1, 1, 0.25f, 1, 1, 1, 0.375f, 0.7f, 0.7f, 1, 0.5f, 0.7f, 0.3f, 1, 1, 1, 0.5f},
    {1, 0.125f, 0.7f, 1, 1, 0.25f, 0.7f, 1, 1, 0.375f, 1, 0.5f, 1, 0.75f, 0.7f, 1, 1, 1, 0.7f, 0},
    {1, 0.25f, 0.7f, 0.5f, 1, 0.5f, 1, 0.7f, 1, 0.625f, 0.7f, 0.5f, 1, 0.875f, 1, 0.3f, 1, 1, 1, 1},
    {1, 0.438f, 0.7f, 0.5f, 1, 0.6f, 1, 0.7f, 1, 0.775f, 1, 0, 1, 0.888f, 0.7f, 1, 1, 1, 1, 0.2f},
    {1, 0.125f, 1, 1, 1, 0.25f, 1, 1, 0, 0.75f, 1, 0.5f, 0, 1, 1, 0.5f, 1, 1, 1, 0.5f},
    {1, 0.25f, 1, 1, 1, 0.5f, 1, 1, 0, 0.75f, 1, 0.5f, 0, 1, 1, 0.5f, 1, 1, 1, 0.5f},
    {1, 0.25f, 1, 1, 1, 0.75f, 1, 1, 0, 0.75f, 1, 0.5f, 0, 1, 1, 0.5f, 1, 1, 1, 0.5f},
    {1, 0.313f, 1, 1, 1, 0.813f, 1, 1, 0, 0.75f, 1, 0.5f, 0, 1, 1, 0.5f, 1, 1, 1, 0.5f},
};

// Only the counts are checked here; the order of the rows has to be kept by hand.
static_assert(std::size(kMainRows) == MultiTapDelay::kFirstTap);
static_assert(std::size(kTapRows) == MultiTapDelay::kTapParameters);
static_assert(MultiTapDelay::kPreset + std::size(kPresetRow) == MultiTapDelay::kParameterCount);
const TapParameterTable kParameters(kMainRows, kTapRows, kPresets[0], kPresetRow);

} // namespace

MultiTapDelay::kvParameterTypeDelay::kvParameterTypeDelay(float longest, bool synced, bool quadratic)
    : kvParameterTypeFloat(0.0f, longest, "", "%.2f"), longest(longest), synced(synced), quadratic(quadratic) {}

// Called when the master delay changes, so that a tap's share of it can be shown as a time or as
// sixteenths.
void MultiTapDelay::kvParameterTypeDelay::setRange(float newLongest, bool nowSynced) {
    longest = newLongest;
    synced = nowSynced;
}

std::string MultiTapDelay::kvParameterTypeDelay::getValueText(float value) const {
    if (synced)
        return printNumber(format, toPlain(value));
    return showsSeconds(value) ? printNumber(format, seconds(value)) : printNumber("%.0f", seconds(value) * 1000.0f);
}

// Uses the same test as getValueText, so that number and unit agree.
std::string MultiTapDelay::kvParameterTypeDelay::getUnitText(float value) const {
    if (synced)
        return "/16th";
    return showsSeconds(value) ? " s" : " ms";
}

// The inverse of the display. In free time with a range of 4 s, a typed 500 exceeds the range and
// becomes 0.5 s, a share of 0.125, and its root 0.354 undoes the square law. Text without a
// number, or a range of zero, leaves the value as it was.
float MultiTapDelay::kvParameterTypeDelay::fromText(std::string_view text, float current) const {
    const std::optional<float> typed = readNumber(text);
    // Read once, so that the check for zero and the division see the same range.
    const float range = longest;
    if (!typed || range <= 0.0f)
        return current;
    // A number too large to be seconds is meant as milliseconds.
    const float share = clampUnit((*typed > range ? *typed * 0.001f : *typed) / range);
    return quadratic ? std::sqrt(share) : share;
}

// Drops any running fade and any waiting one. A position of 0 means at rest, which beginBlock
// relies on.
template <typename Setting>
void MultiTapDelay::Crossfaded<Setting>::snap() {
    current = incoming = target;
    position = 0.0f;
    pending = false;
}

// Answers whether the block has to be crossfaded. A running fade keeps its incoming setting, and a
// target that changes meanwhile waits until it has landed.
template <typename Setting>
bool MultiTapDelay::Crossfaded<Setting>::beginBlock(float rampFactor, int frames, float startPosition) {
    if (position == 0.0f) {
        // A pending setting starts a fade even if it equals the present one.
        if (!pending && target == current)
            return false;
        incoming = target;
        pending = false;
        position = startPosition;
    }
    // The second limit stops the fade from passing 1 within the block. At position 0.9 with 64
    // frames left to render, a step is at most 0.1 / 64. It is worked out anew for each block, as
    // the length may differ.
    step = std::min(rampFactor, (1.0f - position) / static_cast<float>(frames));
    return true;
}

template <typename Setting>
void MultiTapDelay::Crossfaded<Setting>::endBlock() {
    // Rounding can leave the summed steps just short of 1, so the comparison allows for it.
    // Position 0 then frees the fade for the next target.
    if (position > kCrossfadeLandsAt) {
        current = incoming;
        position = 0.0f;
    }
}

MultiTapDelay::MultiTapDelay(kvDSP_Parent* parent, const T7HostInfo* host, bool noteValues)
    : T7Effect(parent, host), noteValues(noteValues) {
    declareParameters(kParameters.rows(), kPreset);
    // Without note values, each tap's delay is shown as a time or as sixteenths instead of a
    // percentage.
    if (!noteValues)
        for (int tap = 0; tap < kTaps; ++tap)
            setParameterType(kFirstTap + tap * kTapParameters + kTapDelay, tapDelayType);
    // Also reapplies the master delay, which sets the range for the taps' display.
    reapplyParameter(kSync);
}

void MultiTapDelay::prepare() {
    // The taps read a block only after all of it has been written.
    tailLength = host->maxBlockSize + static_cast<int>(kLongestSeconds * sampleRate);
    feedbackLine.resize(tailLength);
    cleanLine.resize(tailLength);
    inputFilter.reset();
    feedbackFilter.reset();
    // The targets must be set before settle jumps to them. The write gain is cleared last, since
    // settle would put it at its target, and so the input fades in.
    reapplyParameters();
    settle();
    writeGain.current = 0.0f;
}

// Jumps to the targets without a fade. Suits only moments when nothing sounds: after prepare and
// once the tail has ended.
void MultiTapDelay::settle() {
    snapRamps(feedbackGain, dryGain, writeGain);
    route.snap();
    for (Crossfaded<Tap>& tap : taps)
        tap.snap();
}

void MultiTapDelay::hostChanged(int /*flags*/, double /*value*/) {
    if (isSynced())
        computeMasterDelay();
}

void MultiTapDelay::applyParameter(int index, float value) {
    switch (index) {
    case kSync:
        // The delay is read differently when synced, so frames and display range are recomputed
        // along with its type.
        reapplyParameter(kDelay);
        if (noteValues)
            setParameterType(kDelay, typeForSync(isSynced(), kvTypeDelayDivisionFractions, kFreeDelayType));
        else
            setParameterType(kDelay, typeForSync(isSynced(), kSixteenthsType, kFreeDelayType));
        break;
    case kDelay:
        computeMasterDelay();
        // The range is the master delay itself. In free time a value of 0.5 gives 4 * 0.25 = 1 s;
        // synced, it gives 8 sixteenths.
        tapDelayType.setRange(isSynced() ? kLongestSixteenths * std::max(value, kLowestDelayValue)
                                         : kLongestSeconds * value * value,
                              isSynced());
        break;
    case kFeedback:
        feedbackGain.target = kMostFeedback * value;
        break;
    case kLowCut:
        setEchoLowCut(inputFilter, value, inverseSampleRate);
        // The feedback filter shares the tuning but has a state of its own, as it hears another
        // signal.
        feedbackFilter.lowCutCoefficient = inputFilter.lowCutCoefficient;
        break;
    case kHighCut:
        setEchoHighCut(inputFilter, value, inverseSampleRate);
        feedbackFilter.highCutCoefficient = inputFilter.highCutCoefficient;
        break;
    case kMix:
        dryGain.target = 1.0f - value * value;
        updateTaps();
        giveSettingsToAllTaps();
        break;
    // Choosing a preset changes no tap here. Its row is handed out by getData.
    case kPreset:
        break;
    default:
        // From and To get here as well as the tap parameters. They need no flag, since the route
        // fades as soon as its target differs.
        updateTaps();
        if (index >= kFirstTap)
            taps[(index - kFirstTap) / kTapParameters].pending = true;
        break;
    }
}

void MultiTapDelay::giveSettingsToAllTaps() {
    for (Crossfaded<Tap>& tap : taps)
        tap.pending = true;
}

float MultiTapDelay::tapValue(int tap, TapParameter parameter) const {
    return getParameter(kFirstTap + tap * kTapParameters + parameter);
}

// Recomputes everything that hangs on the master delay, and so has to run whenever Delay, Sync or
// the tempo changes.
void MultiTapDelay::computeMasterDelay() {
    const float value = std::max(getParameter(kDelay), kLowestDelayValue);
    const double longestFrames = kLongestSeconds * sampleRate;
    // Sixteenths become beats by the division by 4: a value of 0.5 is 8 sixteenths, or 2 beats.
    const double beats = noteValues ? kvTypeDelayDivisionFractions.beats(value) : value * kLongestSixteenths / 4.0;
    const double frames = isSynced() ? beats * samplesPerBeat() : value * value * longestFrames;
    // Noted before the halving, for the host's query. Four beats at 40 bpm last 6 s, so this is
    // false and the delay becomes 3 s.
    masterFits = frames <= longestFrames;
    masterFrames = static_cast<float>(halveUntilFits(frames, longestFrames));
    updateTaps();
    giveSettingsToAllTaps();
}

void MultiTapDelay::updateTaps() {
    const float mix = getParameter(kMix);
    const float wetGain = (2.0f * mix - mix * mix) * kWetGainAtFullMix;
    for (int tap = 0; tap < kTaps; ++tap) {
        const float level = tapValue(tap, kTapLevel);
        // A tap that is off loses its gain but keeps its delay, so the feedback can still start or
        // end there.
        const float gain = tapValue(tap, kTapOn) >= 0.5f ? wetGain : 0.0f;
        const float pan = tapValue(tap, kTapPan);
        // Zero at both ends and largest in the middle: at 0.5 it is 0.25 * 0.82843 = 0.2071, which
        // makes each side 0.7071.
        const float centreLift = (pan - pan * pan) * kCentreLift;
        // Each side's share of the pan takes the wet gain first, then the square of the level.
        taps[tap].target = {.delayFrames = static_cast<int>(tapValue(tap, kTapDelay) * masterFrames),
                            .leftGain = (1.0f - pan + centreLift) * gain * (level * level),
                            .rightGain = (pan + centreLift) * gain * (level * level)};
    }
    // Has to follow the loop, as the route takes its delays from the new tap targets.
    const int toChoice = kToType.toStep(getParameter(kTo));
    route.target = {.from = taps[kFromType.toStep(getParameter(kFrom))].target.delayFrames,
                    .to = toChoice == 0 ? 0 : taps[toChoice - 1].target.delayFrames};
}

// Fading is a template parameter, so that a block without a change of route pays nothing for the
// second pair of positions.
template <bool Fading>
void MultiTapDelay::fillLines(const StereoBlock& block) {
    for (int frame = 0; frame < block.frames; ++frame) {
        const float left = block.inLeft[frame];
        const float right = block.inRight[frame];
        const float dry = dryGain.next();
        block.outLeft[frame] = left * dry;
        block.outRight[frame] = right * dry;
        // The new frame is stored before the feedback is handled. With To at the input the return
        // is added to this same frame, and a later store would wipe it out.
        feedbackLine[0] = cleanLine[0] = writeGain.next() * inputFilter.process(left + right + kAntiDenormal);

        float taken = feedbackLine[route.current.from];
        // The position moves on here, and the two writes below use the new value, so their shares
        // add up to 1.
        if constexpr (Fading)
            taken = blend(taken, feedbackLine[route.incoming.from], route.position += route.step);
        const float returned = feedbackFilter.process(taken + kAntiDenormal) * feedbackGain.current;
        if constexpr (Fading) {
            feedbackLine[route.current.to] += returned * (1.0f - route.position);
            feedbackLine[route.incoming.to] += returned * route.position;
        } else {
            feedbackLine[route.current.to] += returned;
        }

        feedbackGain.next();
        feedbackLine.advance();
        cleanLine.advance();
    }
}

// Feedback reaches a frame only when it is as old as the return point, so an earlier tap must not
// hear it. As taps read after the whole block is written, the feedback line would already hold
// some. With the return at 1000, a tap at 900 and a block of 512, the first 412 frames would
// contain it and the last 100 would not. The clean line avoids that break.
const Ring& MultiTapDelay::lineFor(const Tap& tap) const {
    return route.current.to < tap.delayFrames ? feedbackLine : cleanLine;
}

void MultiTapDelay::addTap(Crossfaded<Tap>& tap, const StereoBlock& block) const {
    const Tap present = tap.current;
    const Ring& line = lineFor(present);
    // A tap's crossfade starts one step in, and each frame moves it on after taking its share.
    if (tap.beginBlock(rampFactor, block.frames, rampFactor)) {
        const Tap incoming = tap.incoming;
        // The two settings may lie on different sides of the return point, so each picks its own
        // line.
        const Ring& incomingLine = lineFor(incoming);
        // The block is already in the line, so its first frame is block.frames old and its last is
        // 1 old.
        for (int frame = 0, age = block.frames; frame < block.frames; ++frame, --age) {
            const float share = tap.position;
            tap.position += tap.step;
            const float sample =
                blend(line[present.delayFrames + age], incomingLine[incoming.delayFrames + age], share);
            block.outLeft[frame] += sample * blend(present.leftGain, incoming.leftGain, share);
            block.outRight[frame] += sample * blend(present.rightGain, incoming.rightGain, share);
        }
        tap.endBlock();
    } else if (present.leftGain != 0.0f || present.rightGain != 0.0f) {
        for (int frame = 0, age = block.frames; frame < block.frames; ++frame, --age) {
            const float sample = line[present.delayFrames + age];
            block.outLeft[frame] += sample * present.leftGain;
            block.outRight[frame] += sample * present.rightGain;
        }
    }
}

void MultiTapDelay::processBlock(const StereoBlock& block) {
    if (tailHasEnded(block)) {
        // Settings changed during silence are taken over at once, so the next sound starts without
        // a crossfade.
        settle();
        return;
    }

    beginRamps(feedbackGain, dryGain, writeGain);
    if (route.beginBlock(rampFactor, block.frames)) {
        fillLines<true>(block);
        // Before the taps, so that lineFor already sees the new return point once the fade has
        // landed.
        route.endBlock();
    } else {
        fillLines<false>(block);
    }
    for (Crossfaded<Tap>& tap : taps)
        addTap(tap, block);
    watchOutput(block);
}

// An empty answer stands for no, and also for a code that is not known here.
kvData MultiTapDelay::getData(int code) {
    switch (code) {
    case kPresetQuery:
        return kvData::of(kPresets[kPresetType.toStep(getParameter(kPreset))]);
    case kHasLoopQuery:
        // Only with From later than To does the sound come round again: from 3000 to 1000 it
        // repeats every 2000 frames. Otherwise it is put back at or behind the point where it was
        // read, and is not picked up again.
        return route.target.from > route.target.to ? answer(1.0f) : kvData{};
    case kDelayFitsQuery:
        return masterFits ? answer(1.0f) : kvData{};
    default:
        return {};
    }
}

} // namespace Nimb::T7M
