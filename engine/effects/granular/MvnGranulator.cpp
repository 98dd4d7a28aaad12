/*
 * Plays bursts of short grains out of a delay line and feeds their sum back into it. For each
 * frame, a voice mixes the grains, then writes the input plus the filtered and clipped feedback to
 * the line. A second buffer records the plain input, and while frozen it replays that in place of
 * the input. The module can store this buffer in a program state, and hands a restored loop to its
 * voices. Settings fix the buffer length and the grain limit in `prepare`, before any grain is
 * made.
 */
#include "engine/effects/granular/MvnGranulator.h"

#include "dsp/maths/FastSine.h"
#include "dsp/maths/Random.h"
#include "dsp/maths/Units.h"
#include "engine/base/display/ComputedCurve.h"
#include "engine/base/music/TuningScale.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/base/text/Numbers.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/effects/common/FeedbackInsert.h"
#include "engine/effects/granular/Grains.h"
#include "engine/modules/core/StereoLoop.h"

#include <limits>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kShortestDelayMs = 100.0f;
/// The line and the capture buffer take this much memory at most, per voice.
constexpr float kLongestDelayMs = 60000.0f;
/// The longest grain that counts its frames in an int: the largest float below 2^31.
constexpr float kMostGrainFrames = 2147483520.0f;
constexpr std::int64_t kMostGrains = 4096;
constexpr float kLargestFeedback = 0.99f;
/// A burst starts 1 to 8 grains, across "Simult"'s range.
constexpr float kExtraGrainsSpan = 7.0f;
/// A grain's level runs on the square of "Level" from 0.01 (-40 dB) to 1.
constexpr float kLevelSpan = 0.99f;
constexpr float kQuietestLevel = 0.01f;
/// A stolen grain fades out over 256 frames at 44.1 kHz, as long at any rate.
constexpr float kStealFadeReferenceFrames = 256.0f;
constexpr float kStealReferenceRate = 44100.0f;
/// "Pitch" transposes by -12 to +12 semitones across its range.
constexpr float kPitchSpanSemitones = 24.0f;
constexpr float kPitchDownSemitones = 12.0f;

float grainsPerBurst(float position) {
    return kExtraGrainsSpan * position + 1.0f;
}

// Position 0 gives 0.01, 0.5 gives 0.2575 and 1 gives 1.
float levelAt(float position) {
    return kLevelSpan * position * position + kQuietestLevel;
}

/// Keeps an offset from building up in the feedback path.
class FeedbackHighPass {
public:
    void setSamplePeriod(float samplePeriod) {
        constexpr float kCornerHz = 20.0f;
        const float ratio = kCornerHz * samplePeriod;
        // This equals 1 / (1 + 2 pi * 20 Hz * period), about 0.9974 at 48 kHz.
        pole = 1.0f - ratio / (ratio + 1.0f / kTwoPi);
    }

    void reset() { lastInput = lastOutput = 0.0f; }

    Stereo process(Stereo input) {
        // For a constant input the difference is 0, so the output shrinks by the factor `pole`
        // with each frame and the offset dies away.
        lastOutput = pole * (lastOutput + input - lastInput);
        lastInput = input;
        return lastOutput;
    }

private:
    // At 0 the filter would output silence, so `setSamplePeriod` has to come before the first
    // `process`.
    float pole = 0.0f;
    Stereo lastInput;
    Stereo lastOutput;
};

} // namespace

struct MvnGranulator::Options {
    float maxDelayMs = 1000.0f;
    ParameterRange grainMs{10.0f, 100.0f};
    std::int64_t maxGrains = 16;
    bool saveFrozenBuffer = false;

    void describe(SettingsTable& table) {
        table.add("maxDelayTime", maxDelayMs, kShortestDelayMs, kLongestDelayMs);
        describeRange(table, "GrainLength", grainMs, {0.0f, std::numeric_limits<float>::max()});
        table.add("maxGrains", maxGrains, 0, kMostGrains);
        table.add("saveFrozenBuffer", saveFrozenBuffer);
    }
};

class MvnGranulator::Voice final : public VoiceOf<MvnGranulator> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        highPass.setSamplePeriod(getModule().getSamplePeriod());
        grains.setLimit(options.maxGrains);
        const float length = getSampleRate() * options.maxDelayMs * 0.001f;
        capture.resize(length);
        // The grains' positions and the mark are indices into the ring. After a change of size
        // they would lead to other frames or beyond its end, so they are dropped.
        if (delayLine.resize(length)) {
            grains.clear();
            mark = 0;
        }
    }

    void start() override {
        VoiceOf::start();
        restoreLoop();
    }

    void setSampleRate(float sampleRate) override {
        VoiceOf::setSampleRate(sampleRate);
        // The buffers' length depends on the sample rate, so the loop has to be stretched over the
        // capture buffer again.
        restoreLoop();
    }

    void resetVoice() override {
        // The order matters: `resetDsp` clears the capture buffer, and would wipe out a loop
        // copied before it.
        resetDsp();
        restoreLoop();
    }

    void resetDsp() override {
        delayLine.clear();
        capture.clear();
        highPass.reset();
        grains.clear();
    }

    void handleParameterChange(int index, float value) override {
        if (index != kTrigger)
            return;
        // Only a change from off to on asks for a burst. The flag stays set if the trigger goes
        // off again before the next block, and several presses within that time make one burst.
        burstPending |= isOn(value) && !triggerIsOn;
        triggerIsOn = isOn(value);
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // This comes before the burst, because `makeGrain` places new grains by `frozen` and
        // `mark`. On freezing, the mark is where the newest captured frame meets the oldest.
        if (frozen != isOn(getVoiceParameter(kFreeze))) {
            frozen = !frozen;
            mark = capture.getWriteIndex();
        }
        if (std::exchange(burstPending, false))
            startBurst();

        const float mix = getVoiceParameter(kDryWet);
        // The middle position gives no feedback, and the ends give -0.99 and 0.99.
        const float feedback = (2.0f * getVoiceParameter(kFeedback) - 1.0f) * kLargestFeedback;
        const FeedbackInsert insert(*this);
        // The grains read the line before this frame is written, so the feedback never depends on
        // its own result. The wet signal passes the insert first, and both the output and the
        // feedback take it from there.
        mapStereo(inputs, outputs, offset, count, [&](Stereo dry) {
            const Stereo wet = insert.process(grains.mix(delayLine));
            delayLine.write(cubicSoftClip(highPass.process(recordOrReplay(dry) + wet * feedback)));
            return blend(dry, wet, mix);
        });
        return true;
    }

    /// While frozen, the audio thread only reads the loop.
    void saveLoop(mvnjson::value& state) const { FrozenLoop::write(state, capture, mark); }

    /// Follows a `resetDsp`, which has brought the write index to the seam of the loop.
    void restoreLoop() {
        // The loop has its seam at index 0, so the mark goes there too. Without a restored loop,
        // the copy leaves the capture buffer as it is.
        mark = 0;
        getModule().restoredLoop.copyTo(capture);
    }

private:
    // While frozen, the live input reaches only the dry part of the blend, and the captured frames
    // stay as they are.
    Stereo recordOrReplay(Stereo input) {
        if (frozen)
            return capture.replay();
        capture.write(input);
        return input;
    }

    /// The fraction of "Simult" is the chance of one grain more.
    void startBurst() {
        const float wanted = grainsPerBurst(getVoiceParameter(kSimult));
        const float whole = std::floor(wanted);
        // At a "Simult" of 0.5, 4.5 grains are wanted: 4 start for certain, and a fifth when the
        // random number is below 0.5.
        const int numGrains = static_cast<int>(whole) + (wanted - whole > SharedRandom::unipolar() ? 1 : 0);
        // At 96 kHz this comes to 557 frames.
        const auto stealFrames = static_cast<int>(getSampleRate() * kStealFadeReferenceFrames / kStealReferenceRate);
        // Room is asked for before each grain, since `add` does not check the limit. Without
        // "Steal", a full cloud drops the grains that do not fit.
        for (int started = 0; started < numGrains; ++started) {
            if (grains.makeRoom(isOn(getVoiceParameter(kSteal)), stealFrames))
                grains.add(makeGrain());
        }
    }

    Grain makeGrain() const {
        // The upper bound keeps the later casts to int in range. At 48 kHz, the middle of 10 to
        // 100 ms is 55 ms, or 2640 frames.
        const float length =
            std::min(std::trunc(getSampleRate() * valueIn(options.grainMs, getVoiceParameter(kLength)) * 0.001f),
                     kMostGrainFrames);
        // One grain's length is kept out of the random range: a line of 48000 frames and a grain
        // of 2640 leave up to 45360.
        const float range = std::trunc((static_cast<float>(delayLine.size()) - length) * getVoiceParameter(kRange));
        // "Fine" adds up to half a semitone either way. With both parameters in the middle, the
        // sum is 12 - 12 + 0, so the pitch is unchanged.
        const float semitones =
            kPitchSpanSemitones * getVoiceParameter(kPitch) - kPitchDownSemitones + (getVoiceParameter(kFine) - 0.5f);
        const float ratio = Fendrel::defaultTuningScale().getTranspositionRatio(semitones);
        const bool reverse = isOn(getVoiceParameter(kReverse));
        const float pan = getVoiceParameter(kPan);

        // A random wait of up to one grain length spreads out a burst. The read position is fixed
        // now and does not move during the wait, while the write position goes on.
        const auto startDelay = static_cast<int>(SharedRandom::unipolar() * length);
        // A forward grain starts so far back that it cannot overtake the write position.
        const double behind = SharedRandom::unipolar() * range + (reverse ? 0.0f : ratio * length);
        // While frozen, positions count back from the mark and not from the moving write index, so
        // grains keep to the stretch of the line before the freeze.
        Grain grain{
            .gains = Stereo(fastSinHalfPi3(1.0f - pan), fastSinHalfPi3(pan)) * levelAt(getVoiceParameter(kLevel)),
            .position = delayLine.wrap((frozen ? mark.get() : delayLine.getWriteIndex()) - behind),
            .increment = reverse ? -ratio : ratio,
            .startDelay = startDelay,
            .shape = {getVoiceParameter(kShape), getVoiceParameter(kSustain), getVoiceParameter(kSkew)},
        };
        // The envelope's phase crosses its whole range in `length` frames, and the cloud removes
        // the grain once this ramp has stopped.
        grain.phase.start(-1.0f, 1.0f, static_cast<int>(length));
        return grain;
    }

    const Options& options = getModule().options;
    GrainCloud grains;
    /// What the grains read. It moves in step with `capture`, which holds the plain input.
    StereoBuffer delayLine;
    StereoBuffer capture;
    FeedbackHighPass highPass;
    /// The write index when "Freeze" last changed.
    Fendrel::Relaxed<int> mark = 0;
    bool frozen = false;
    bool triggerIsOn = false;
    bool burstPending = false;
};

MvnGranulator::MvnGranulator(const ModuleContext& context) : ModuleWithCurve(context), options(addSettings<Options>()) {
    addTransportSettings();
    addParameters<kFirstEffectParameter, kParameterCount>({
        {.name = "Range",
         .defaultValue = 1.0f,
         .text = [this](float value) { return Fendrel::formatDuration(options.maxDelayMs * value / 1000.0f); }},
        {.name = "Simult", .text = [](float value) { return Fendrel::formatFixed(grainsPerBurst(value), 2); }},
        {.name = "Shape", .defaultValue = 1.0f, .bipolar = true},
        {.name = "Reverse", .text = onOffText},
        {.name = "Length", .defaultValue = 0.5f, .text = timeText(options.grainMs)},
        {.name = "Steal", .text = onOffText},
        {.name = "Trigger", .text = onOffText},
        {.name = "Feedback", .defaultValue = 0.5f, .bipolar = true},
        {.name = "Pitch", .defaultValue = 0.5f, .text = integerText(-12, 12), .bipolar = true},
        {.name = "Sustain", .defaultValue = 0.5f},
        {.name = "Skew", .defaultValue = 0.5f, .bipolar = true},
        {.name = "Pan", .defaultValue = 0.5f, .text = Fendrel::formatPanValue, .bipolar = true},
        {.name = "Freeze", .text = onOffText},
        {.name = "Fine", .defaultValue = 0.5f, .text = integerText(-50, 50), .bipolar = true},
        {.name = "Level",
         .defaultValue = 1.0f,
         .text = [](float value) { return decibelText(linearToDb(levelAt(value))); }},
    });
    // These are the parameters that `createCurve` reads, so the two lists have to agree.
    addCurveParameters({kShape, kSustain, kSkew});
}

void MvnGranulator::getProgramState(mvnjson::value& out, bool fromFullState) {
    MvnEffect::getProgramState(out, fromFullState);
    // The samples go into the state only if the setting allows it and "Freeze" is on.
    if (!options.saveFrozenBuffer || !isOn(getParameter(kFreeze)))
        return;
    const auto voices = readVoiceManager();
    // Only the first active voice's loop is saved; with no voice, the state simply has none.
    if (const auto* voice = voices ? static_cast<const Voice*>(voices->getActiveVoice(0)) : nullptr)
        voice->saveLoop(out);
}

bool MvnGranulator::setProgramState(const mvnjson::value& state, bool fromFullState) {
    const RestoreScope restoring(*this);
    if (!MvnEffect::setProgramState(state, fromFullState))
        return false;
    // A state without a usable loop is still accepted. Active voices take a new loop at once, and
    // others copy it when they start.
    if (restoredLoop.read(state)) {
        forEachActiveVoice<Voice>([this](Voice& voice) {
            voice.restoreLoop();
            // Until the next tick brought it, the voice would record over the loop.
            voice.setBaseValue(kFreeze, getParameter(kFreeze));
        });
    }
    return true;
}

std::unique_ptr<Fendrel::SampleProvider> MvnGranulator::createCurve(int numPoints, int) const {
    const auto compute = [this](std::span<float> points) {
        const GrainShape shape(getLimitedParameter(kShape), getLimitedParameter(kSustain), getLimitedParameter(kSkew));
        // The points cover the phase from -1 up to, but not including, 1: four points lie at -1,
        // -0.5, 0 and 0.5.
        for (std::size_t index = 0; index < points.size(); ++index)
            points[index] = shape.evaluate(2.0f * static_cast<float>(index) / static_cast<float>(points.size()) - 1.0f);
    };
    // The function holds `this`, so it must not be called once the module is gone.
    return std::make_unique<Fendrel::ComputedCurve>(numPoints, compute, Fendrel::ValueRange::Positive);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnGranulator::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
