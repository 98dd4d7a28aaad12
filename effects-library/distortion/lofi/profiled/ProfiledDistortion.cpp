/*
 * Each frame is narrowed to a band by two input filters and driven through up to three saturators
 * in series, and the result takes the band's place in the input. Parameter handlers mainly store
 * targets or mark shelves and gains as stale. A slower control tick then glides the drive towards
 * the depth and recomputes what depends on it. A change of model runs through a state machine:
 * fade out, pass the input through, load the new values, fade in. `prepare` has to run before the
 * first block, because it starts the tick, loads the model and sets the filters.
 */
#include "effects-library/distortion/lofi/profiled/ProfiledDistortion.h"

#include "effects-library/blocks/generators/Drift.h"
#include "effects-library/distortion/lofi/profiled/ProfiledDistortionTables.h"

#include <limits>

namespace Nimb::T7M {
namespace {

using namespace ProfiledDistortionTables;

// Nine: the eight of `StageParameter` and one that has no case. The third stage has room for only
// seven before the shelves begin at 33, so its threshold is applied separately.
constexpr int kParametersPerStage = ProfiledDistortion::kStage2 - ProfiledDistortion::kStage1;
/// A Q of 0 would divide by zero; every positive one leaves the filters finite.
constexpr float kLowestQ = std::numeric_limits<float>::min();
constexpr float kInputFilterQ = 0.5f;
constexpr float kLowestInputHighpassHz = 30.0f;
constexpr float kGainGlideHz = 5.0f;
// Caps the depth's ramp. At 48 kHz a frame covers at most 1/12000 of the distance left at the
// start of the block, so a jump in Depth is spread over a good part of a second.
constexpr float kDepthRampPerSecond = 4.0f;
constexpr float kFirstFadeSeconds = 0.05f;
constexpr float kSwitchFadeSeconds = 0.2f;
// Counted down at the start of a block: the rest of the block that ends the fade and two whole
// blocks pass through, and the third loads the model.
constexpr int kRestingBlocks = 3;

/// Vary at full draws the drive down by up to this share.
constexpr float kMostVary = 0.6f;
/// The input high-pass fades in over the first twentieth of its travel.
constexpr float kHighpassFadeInScale = 20.0f;
/// The wet signal is fully in from a tenth of Depth.
constexpr float kFullWetDepthScale = 10.0f;

/// The rate of the low-pass that gives the diodes the fundamental to square.
constexpr float kDiodeFundamentalRate = 100.0f;
/// The diodes' envelope: log rates from 12 at no Soft down to 0, the right channel's as though Soft were a tenth lower.
constexpr float kDiodeEnvelopeLogRate = 12.0f;
constexpr float kDiodeRightChannelLead = 0.1f;
/// The square's high cut runs from 500 Hz to 12 kHz with the fourth power of the drive.
constexpr float kDiodeLowestHighCutHz = 500.0f;
constexpr float kDiodeHighCutSpanHz = 11500.0f;
/// The square is added at up to six times the stage's volume, fully from a fifth of the drive.
constexpr float kDiodeGain = 6.0f;
constexpr float kDiodeFullDriveScale = 5.0f;

/// As `RampedValue::beginBlock`, for values that need finer steps before they may snap.
void beginFineRamp(RampedValue& value, float factor) {
    // A distance of 0.001 at a factor of 1/12000 gives steps of about 8e-8, which must still count
    // as movement. Below this limit the value jumps to its target.
    constexpr float kSmallestStep = 1e-8f;
    value.step = (value.target - value.current) * factor;
    if (std::abs(value.step) < kSmallestStep)
        value.snap();
}

} // namespace

// Both kinds take the whole gain as their amplitude, and so reach twice the decibels. The models are voiced for that.
void ProfiledDistortion::Shelf::tuneAsLow(float share, float sampleRate, bool loadNow) {
    // `share` scales the decibels, not the level: 0 leaves the shelf flat, and 0.5 passes on 3 of
    // 6 dB.
    filter.setLowShelf(frequencyHz, decibelsOverTwentyToLevel(share * gainDb), q, 1.0f, sampleRate, loadNow);
}

// There is no share here. The high shelves keep their full gain at every drive, so they need
// tuning only at a reset or when a shelf parameter changes.
void ProfiledDistortion::Shelf::tuneAsHigh(float sampleRate, bool loadNow) {
    filter.setHighShelf(frequencyHz, decibelsToLevel(gainDb), q, 1.0f, sampleRate, loadNow);
}

// Clears state only. The envelope's coefficients come from the third stage's Soft, the low cut's
// from the post low shelf and the high cut's from `aimGains`. The high-pass is tuned along with
// the low shelves.
void ProfiledDistortion::Diodes::reset(float sampleRate) {
    envelope = kAntiDenormal;
    fundamental = lowCut = highCut = {};
    fundamentalCoefficient = kDiodeFundamentalRate / sampleRate;
}

inline Stereo ProfiledDistortion::Diodes::process(Stereo input) {
    const Stereo highs = filterFrame(highpass, input);
    // Follows the rectified highs with one coefficient per channel. The added constant keeps the
    // envelope off zero in silence. It moves before the square is made, so the square already uses
    // this frame's level.
    envelope = blend(envelope, abs(highs) + kAntiDenormal, envelopeCoefficients);
    const Stereo square = SaturationStage::diodes(fundamental.lowpass(highs, fundamentalCoefficient), envelope);
    return highCut.lowpass(lowCut.highpass(square, lowCutCoefficient), highCutCoefficient);
}

ProfiledDistortion::ProfiledDistortion(kvDSP_Parent* parent, const T7HostInfo* host) : T7Effect(parent, host) {
    declareParameters(kParameters, kPrimaryParameters);
}

void ProfiledDistortion::prepare() {
    controlTick.start(kControlPeriodSeconds, sampleRate);
    // Needs the period that `start` has just set.
    controlGlide = onePoleCoefficientOverRate(static_cast<float>(controlTick.period));
    gainGlide = onePoleCoefficientOverRate(kGainGlideHz);

    reapplyParameters();
    // The model wins over stored values. Presets hold only the defaults for them, and would lose their model.
    activeModel = requestedModel;
    loadActiveModel();
    startFade(SwitchState::fadingIn, kFirstFadeSeconds);

    // Depth and drive both start at 0 and move to their targets once audio runs. That is why the
    // gains are aimed, and the low shelves tuned, for no drive below.
    depth.current = 0.0f;
    drive = {.target = depth.target};
    drivingDepth = depth.target;
    varyFactor = 1.0f;
    framesToNextVariation = 1;
    aimGains();
    resetFilters();
}

// Snaps the ramps first, so that the filters load their final corners and not a point on the way.
// This is the one place that tunes with `loadNow` set; while audio runs it is false.
void ProfiledDistortion::resetFilters() {
    snapRamps(inputHighpassHz, highpassBypass, inputLowpassHz, smootherCoefficient);
    inputHighpass.setHighpass(inputHighpassHz.current, kInputFilterQ, 1.0f, sampleRate, true);
    inputLowpass.setLowpass(inputLowpassHz.current, kInputFilterQ, 1.0f, sampleRate, true);
    for (Stage& stage : stages) {
        stage.saturator.reset();
        stage.dcFilter = {};
    }
    tuneStageLowpasses(true);
    tuneLowShelves(0.0f, true);
    preHighShelf.tuneAsHigh(sampleRate, true);
    postHighShelf.tuneAsHigh(sampleRate, true);
    diodes.reset(sampleRate);
    smoother = addedLows = {};
}

float ProfiledDistortion::profileCoefficient(float frequencyHz) const {
    return std::min(onePoleCoefficientOverRate(frequencyHz), kLargestUnityGainOnePole);
}

// Stages and shelves are decoded by division, so their order in the enum must hold. Index 21 gives
// position 13: stage 13 / 9 = 1 and parameter 13 % 9 = 4, the second stage's compensation.
// Oversample and the low shelf link have no case because they are read where they are needed.
void ProfiledDistortion::applyParameter(int index, float value) {
    const float plain = kParameters[index].type->toPlain(value);
    if (index >= kStage1 && index < kPreLowShelf) {
        const int position = index - kStage1;
        applyStageParameter(stages[position / kParametersPerStage], position % kParametersPerStage, value, plain);
        return;
    }
    if (index >= kPreLowShelf && index < kStage3Threshold) {
        applyShelfParameter(index, plain);
        return;
    }

    SaturationStage::Settings& last = lastStage().saturator.settings;
    switch (index) {
    case kDepth:
        // Depth 0.5 with an offset of 0.8 aims at 0.4. The product is formed only here, so a new
        // offset has to reapply the depth.
        depth.target = value * getParameter(kDepthOffset);
        break;
    case kVary:
        varyAmount = kMostVary * value;
        break;
    case kModel:
        // Only a request: `processBlock` takes it up when it can start a fade out, so the values
        // never change under a sounding signal.
        requestedModel = kParameters[index].type->toStep(value);
        break;
    case kMix:
        mix = value;
        break;
    case kInputHighpass:
        inputHighpassHz.target = std::max(plain, kLowestInputHighpassHz);
        // At 0.025 half of the signal still bypasses the high-pass; from 0.05 on all of it is
        // filtered.
        highpassBypass.target = std::max(1.0f - kHighpassFadeInScale * value, 0.0f);
        break;
    case kInputLowpass:
        inputLowpassHz.target = plain;
        break;
    case kSmooth:
        smootherCoefficient.target = profileCoefficient(plain);
        break;
    case kDepthOffset:
        reapplyParameter(kDepth);
        break;
    case kStage3Threshold:
        applyStageParameter(lastStage(), kThreshold, value, plain);
        break;
    case kStage3Mode:
        last.character = static_cast<Character>(kParameters[index].type->toStep(value));
        break;
    case kSineStereo:
        last.isStereo = value > 0.5f;
        gainsAreStale = true;
        break;
    case kDifferentiatorFrequency:
        last.differentiatorCoefficient = profileCoefficient(plain);
        break;
    case kOutputGain:
        outputGain = 2.0f * value * value;
        break;
    case kDcFrequency:
        dcCoefficient = profileCoefficient(plain);
        break;
    case kLowpassQ:
        tuneStageLowpasses(false);
        break;
    case kAddedLowsFrequency:
        addedLowsCoefficient = profileCoefficient(plain);
        break;
    case kAddedLowsGain:
        addedLowsGain = 2.0f * value * value;
        break;
    case kIntegratorLeak:
        last.integratorLeak = 1.0f - profileCoefficient(plain);
        break;
    }
}

void ProfiledDistortion::applyStageParameter(Stage& stage, int parameter, float value, float plain) {
    SaturationStage::Settings& settings = stage.saturator.settings;
    switch (parameter) {
    case kOn:
        settings.isOn = value > 0.5f;
        break;
    case kDrive:
        settings.drive = value;
        gainsAreStale = true;
        break;
    case kSoft:
        stage.saturator.setSoftness(value);
        // Only the last stage can run the diodes, so its Soft also sets their envelope. Soft 0.63
        // gives log rates of 12 - 7.56 = 4.44 on the left and 12 - 12 * 0.53 = 5.64 on the right.
        // Below 0.1 the right one exceeds 12, up to 13.2 at 0.
        if (&stage == &lastStage())
            diodes.envelopeCoefficients = {
                coefficientForLogRate(kDiodeEnvelopeLogRate - kDiodeEnvelopeLogRate * value, sampleRate),
                coefficientForLogRate(kDiodeEnvelopeLogRate - kDiodeEnvelopeLogRate * (value - kDiodeRightChannelLead),
                                      sampleRate)};
        break;
    case kBias:
        settings.bias = 2.0f * value - 1.0f;
        break;
    case kCompensation:
        stage.saturator.setCompensation(value);
        gainsAreStale = true;
        break;
    case kLowpass:
        // At the very top of its travel the low-pass is left out and `soften` returns its input.
        // The filter is tuned either way.
        stage.hasLowpass = value < 1.0f;
        tuneStageLowpasses(false);
        break;
    case kVolume:
        settings.outputVolume = value * value;
        gainsAreStale = true;
        break;
    case kThreshold:
        settings.compensationThreshold = decibelsToLevel(plain);
        gainsAreStale = true;
        break;
    }
}

void ProfiledDistortion::applyShelfParameter(int index, float plain) {
    // The order must match the enum's. Index 43 gives position 10: 10 / 3 = 3 picks the post high
    // shelf, and 10 % 3 = 1 its gain.
    Shelf* const shelves[] = {&preLowShelf, &preHighShelf, &postLowShelf, &postHighShelf};
    const int position = index - kPreLowShelf;
    Shelf& shelf = *shelves[position / kShelfParameterCount];
    switch (position % kShelfParameterCount) {
    case kShelfFrequency:
        shelf.frequencyHz = plain;
        break;
    case kShelfGain:
        shelf.gainDb = plain;
        break;
    case kShelfQ:
        shelf.q = std::max(plain, kLowestQ);
        break;
    }

    // The low shelves also depend on the drive, so they are only marked here and tuned at the next
    // control tick with the right share. Several changes before that tick cost one retune.
    if (&shelf == &preHighShelf || &shelf == &postHighShelf)
        shelf.tuneAsHigh(sampleRate, false);
    else
        lowShelvesAreStale = true;
    diodes.lowCutCoefficient = onePoleCoefficientOverRate(postLowShelf.frequencyHz);
}

void ProfiledDistortion::tuneStageLowpasses(bool loadNow) {
    const float q = std::max(getParameter(kLowpassQ), kLowestQ);
    // Starts at index 13, the first stage's low-pass, and steps by nine to 22 and 31. All three
    // share one Q.
    int index = static_cast<int>(kStage1) + kLowpass;
    for (Stage& stage : stages) {
        stage.lowpass.setLowpass(kParameters[index].type->toPlain(getParameter(index)), q, 1.0f, sampleRate, loadNow);
        index += kParametersPerStage;
    }
}

void ProfiledDistortion::tuneLowShelves(float share, bool loadNow) {
    preLowShelf.tuneAsLow(share, sampleRate, loadNow);
    postLowShelf.tuneAsLow(share, sampleRate, loadNow);
    // The diodes take their highs above the pre low shelf's corner, with its Q. No other character
    // runs this filter, so for those it is tuned only at a reset.
    if (loadNow || lastStage().saturator.settings.character == Character::diodes)
        diodes.highpass.setHighpass(preLowShelf.frequencyHz, preLowShelf.q, 1.0f, sampleRate, loadNow);
}

void ProfiledDistortion::aimGains() {
    const float square = drive.current * drive.current;
    // A drive of 0.5 gives 0.0625 * 11500 + 500, or about 1219 Hz.
    diodes.highCutCoefficient =
        onePoleCoefficientOverRate(square * square * kDiodeHighCutSpanHz + kDiodeLowestHighCutHz);

    const auto stagesOn =
        std::ranges::count_if(stages, [](const Stage& stage) { return stage.saturator.settings.isOn; });
    // The root makes the shares multiply back to the whole drive: 0.25 over two stages is 0.5
    // each. With no stage on, the floor of 1 prevents a division by zero.
    const float drivePerStage = std::pow(drive.current, 1.0f / std::max(static_cast<float>(stagesOn), 1.0f));
    for (Stage& stage : stages)
        stage.saturator.aimGains(drivePerStage);
    gainsAreStale = false;
}

void ProfiledDistortion::updateCoefficients(float driveTarget) {
    drive.target = driveTarget;
    // A stale shelf forces this branch even when the drive has arrived. The shelves use the drive
    // from before this tick's glide; the gains, marked stale below, use the one after it.
    if (glideChanged(drive.current, drive.target) || lowShelvesAreStale) {
        // The low shelves grow with the drive, up to the link value.
        const float link = getParameter(kLowShelfLink);
        // With a link of 0.2, a drive of 0.1 gives half the decibels. A link of 0 takes the first
        // branch, so nothing is divided by it.
        tuneLowShelves(drive.current >= link ? 1.0f : drive.current / link, false);
        drive.glide(controlGlide);
        lowShelvesAreStale = false;
        gainsAreStale = true;
    }
    if (gainsAreStale)
        aimGains();
    if (glideChanged(inputHighpassHz.current, inputHighpassHz.target))
        inputHighpass.setHighpass(inputHighpassHz.glide(controlGlide), kInputFilterQ, 1.0f, sampleRate, false);
    if (glideChanged(inputLowpassHz.current, inputLowpassHz.target))
        inputLowpass.setLowpass(inputLowpassHz.glide(controlGlide), kInputFilterQ, 1.0f, sampleRate, false);
    for (Stage& stage : stages)
        stage.saturator.snapArrivedGains();
}

void ProfiledDistortion::skipSilence() {
    // The tick is polled once a block here, not once a frame as in `advanceControls`, so glides
    // take longer in silence.
    if (controlTick.fires()) {
        // The bias moves nowhere else, so it stays 0 in a host that marks no silence. Presets owe their sound to that.
        for (Stage& stage : stages)
            stage.saturator.glideBias(controlGlide);
        updateCoefficients(depth.target);
    }
    snapRamps(depth, highpassBypass, smootherCoefficient);
}

void ProfiledDistortion::loadActiveModel() {
    for (int row = 0; row < kModelParameterCount; ++row)
        setParameter(kFirstModelParameter + row, kModelValues[row][activeModel]);
    modelAllowsOversampling = kModelAllowsOversampling[activeModel];
    // Leaves a single count, so the new values reach the filters and gains without waiting out a
    // whole period.
    controlTick.remaining = 1;
}

// The gain can be set outright: a fade out starts only from `running`, where it is already 1. Over
// 0.2 s at 48 kHz it then moves by 1/9600 a frame.
void ProfiledDistortion::startFade(SwitchState state, float seconds) {
    const bool rises = state == SwitchState::fadingIn;
    switchState = state;
    fadeGain = rises ? 0.0f : 1.0f;
    fadeStep = (rises ? 1.0f : -1.0f) / (seconds * sampleRate);
}

inline void ProfiledDistortion::advanceFade() {
    if (switchState == SwitchState::running)
        return;
    // The clamp lands exactly on 0 or 1, which the comparisons below rely on to end the fade.
    fadeGain = clampUnit(fadeGain + fadeStep);
    if (switchState == SwitchState::fadingOut && fadeGain == 0.0f) {
        switchState = SwitchState::resting;
        restingBlocks = kRestingBlocks;
    } else if (switchState == SwitchState::fadingIn && fadeGain == 1.0f) {
        switchState = SwitchState::running;
    }
}

inline void ProfiledDistortion::advanceControls() {
    advanceRamps(depth, highpassBypass, smootherCoefficient);
    advanceFade();
    // A new depth reaches the drive one frame late, so the first glide of a block still aims at the last one's.
    if (controlTick.fires())
        updateCoefficients(drivingDepth);
    if (--framesToNextVariation <= 0) {
        varyFactor = 1.0f - kvRandom::unipolar() * varyAmount;
        framesToNextVariation = drawVaryFrames(sampleRate);
    }
    // Built on the depth's target and not its ramp. The drive's own glide smooths both a new depth
    // and the jumps of `varyFactor`.
    drivingDepth = varyFactor * depth.target;
    for (Stage& stage : stages)
        stage.saturator.glideGains(gainGlide);
}

template <SaturationStage::Character character>
Stereo ProfiledDistortion::saturate(Stereo input) {
    SaturationStage& saturator = lastStage().saturator;
    if (character != Character::differentiate && isOversampling)
        return saturator.processTwice<character>(input, depth.current);
    return saturator.process<character>(input, depth.current);
}

template <SaturationStage::Character character>
Stereo ProfiledDistortion::processLastStage(Stereo input, float blockDrive) {
    Stage& stage = lastStage();
    if constexpr (character == Character::diodes) {
        const SaturationStage::Settings& settings = stage.saturator.settings;
        // The diodes skip the shelves, the DC filter and the low-pass; their square is laid over
        // the stage's input. With an output volume of 0.5, a drive setting of 1 and a block drive
        // of 0.1 the gain is 6 * 0.5 * 0.5 = 1.5.
        const float gain =
            kDiodeGain * settings.outputVolume * std::min(kDiodeFullDriveScale * blockDrive, 1.0f) * settings.drive;
        return input + diodes.process(input) * gain;
    } else {
        const Stereo emphasised = filterFrame(preHighShelf.filter, filterFrame(preLowShelf.filter, input));
        Stereo signal;
        if constexpr (character == Character::vinyl) {
            // Saturates mid and side in place of left and right, with some of the mid leaking into
            // the side. The halves here let the plain sum and difference below restore the
            // channels.
            const float mid = 0.5f * (emphasised.left() + emphasised.right());
            const float side = 0.5f * (emphasised.left() - emphasised.right());
            const Stereo midSide = saturate<character>({mid, side + stage.saturator.crosstalk(mid, depth.current)});
            signal = {midSide.left() + midSide.right(), midSide.left() - midSide.right()};
        } else {
            signal = saturate<character>(emphasised);
        }
        signal = stage.dcFilter.highpass(signal, dcCoefficient);
        signal = stage.soften(filterFrame(postLowShelf.filter, filterFrame(postHighShelf.filter, signal)));
        // Below half the drive some of the undistorted signal stays in: a drive of 0.25 gives an
        // even blend.
        if constexpr (character == Character::differentiate)
            return weighedBlend(emphasised, signal, std::min(2.0f * blockDrive, 1.0f));
        else
            return signal;
    }
}

template <SaturationStage::Character character>
void ProfiledDistortion::render(const StereoBlock& block) {
    const float blockDrive = drive.current;
    for (int frame = 0; frame < block.frames; ++frame) {
        // A fade out can end within a block. Its gain is 0 by then, so changing over to the plain
        // input makes no step.
        if (switchState == SwitchState::resting) {
            // While it rests the ramps take one step a block, and nothing else moves.
            advanceRamps(depth, highpassBypass, smootherCoefficient);
            for (; frame < block.frames; ++frame)
                setOutputFrame(block, frame, inputFrame(block, frame));
            return;
        }
        const Stereo input = inputFrame(block, frame);
        advanceControls();

        // The high-pass runs even while bypassed, so its state is current when the bypass recedes.
        const Stereo highs = weighedBlend(filterFrame(inputHighpass, input), input, highpassBypass.current);
        const Stereo band = filterFrame(inputLowpass, highs);
        Stereo signal = band;
        for (Stage& stage : std::span(stages).first(2)) {
            if (!stage.saturator.settings.isOn)
                continue;
            signal = stage.saturator.process<Character::biTube>(signal, depth.current);
            signal = stage.soften(stage.dcFilter.highpass(signal, dcCoefficient));
        }
        if (lastStage().saturator.settings.isOn)
            signal = processLastStage<character>(signal, blockDrive);

        const Stereo wet = smoother.lowpass(signal, smootherCoefficient.current) * outputGain +
                           addedLows.lowpass(input, addedLowsCoefficient) * addedLowsGain;
        // Exchanges only the band: at full amount this is input - band + wet, so whatever the
        // input filters removed stays dry. A depth of 0.05 with full mix and fade gives an amount
        // of 0.5.
        setOutputFrame(block, frame,
                       input + (wet - band) * (std::min(kFullWetDepthScale * depth.current, 1.0f) * mix * fadeGain));
    }
}

void ProfiledDistortion::processBlock(const StereoBlock& block) {
    if (switchState == SwitchState::resting && --restingBlocks == 0) {
        loadActiveModel();
        startFade(SwitchState::fadingIn, kSwitchFadeSeconds);
    }
    if (switchState == SwitchState::running) {
        // Silence and new models are looked at only while running, so a fade or rest always
        // completes. A model requested during one gets its own switch afterwards, and one
        // requested in silence waits for sound.
        if (tailHasEnded(block)) {
            skipSilence();
            return;
        }
        if (requestedModel != activeModel) {
            activeModel = requestedModel;
            startFade(SwitchState::fadingOut, kSwitchFadeSeconds);
        }
    }

    isOversampling = modelAllowsOversampling && getParameter(kOversample) > 0.5f;
    beginFineRamp(depth, std::min(kDepthRampPerSecond / sampleRate, rampFactor));
    beginFineRamp(smootherCoefficient, rampFactor);
    beginRamps(highpassBypass);

    // Indexed by the character's value, so the order must match the enum. The choice holds for a
    // whole block, since models load only between blocks.
    static constexpr void (ProfiledDistortion::*kKernels[])(const StereoBlock&) = {
        &ProfiledDistortion::render<Character::biTube>,        &ProfiledDistortion::render<Character::sine>,
        &ProfiledDistortion::render<Character::vinyl>,         &ProfiledDistortion::render<Character::integrate>,
        &ProfiledDistortion::render<Character::differentiate>, &ProfiledDistortion::render<Character::uniTube>,
        &ProfiledDistortion::render<Character::wrapped>,       &ProfiledDistortion::render<Character::diodes>,
    };
    (this->*kKernels[static_cast<int>(lastStage().saturator.settings.character)])(block);
}

} // namespace Nimb::T7M
