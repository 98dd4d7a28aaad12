#include "engine/effects/time/MvnDelay.h"

#include "dsp/delay/StereoDelayLine.h"
#include "dsp/maths/Denormals.h"
#include "dsp/maths/FastSine.h"
#include "dsp/maths/Shapers.h"
#include "dsp/maths/StereoPair.h"
#include "dsp/maths/Units.h"
#include "engine/base/music/TuningScale.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/effects/common/EffectParameters.h"
#include "engine/effects/common/FeedbackInsert.h"
#include "engine/modules/core/StereoLoop.h"
#include "engine/project/MvnProject.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <emmintrin.h>
#include <limits>
#include <utility>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

constexpr float kLongestDelayMs = 60000.0f;
constexpr float kLargestFeedbackLimit = 1000.0f;
constexpr ParameterRange kBipolarPercent{-100.0f, 100.0f};
/// The frames that the loop of a block takes at a time, as far as the delays allow.
constexpr int kStretchFrames = 128;
/// Shorter stretches would not pay: so a delay of fewer than 15 frames, or one of the whole line, runs frame by frame.
constexpr int kShortestStretch = 16;
static_assert(kShortestStretch <= kStretchFrames);
/// The damping's corner, as a share of the notes up to 127: the high pass sweeps down from the top to 0.3 of it as
/// it opens, the low pass up from 0.7 of it to the top.
constexpr float kTopNote = 127.0f;
constexpr float kOpenHighPassShare = 0.3f;
constexpr float kHighPassSweep = 0.7f;
constexpr float kClosedLowPassShare = 0.7f;
constexpr float kLowPassSweep = 0.3f;

enum class ProcessMode { Normal, CaptureOnly, Frozen };
constexpr ProcessMode kProcessModes[] = {ProcessMode::Normal, ProcessMode::CaptureOnly, ProcessMode::Frozen};

/// Settings store these numbers. Any other behaves as the first.
enum FeedbackMode : std::int64_t { kIndependentFeedback, kLinkedFeedback, kMatrixFeedback };

/// What each channel takes of itself, and of the other one.
struct ChannelMatrix {
    Stereo own;
    Stereo other;

    Stereo process(Stereo frame) const { return own * frame + other * frame.swapped(); }

    /// `process` of four frames of each channel.
    std::pair<Quad, Quad> process(Quad left, Quad right) const {
        return {Quad(own.left()) * left + Quad(other.left()) * right,
                Quad(own.right()) * right + Quad(other.right()) * left};
    }

    /// `base` with each channel's own share of `frame` added first, then the other's.
    Stereo addedTo(Stereo base, Stereo frame) const { return base + own * frame + other * frame.swapped(); }

    /// `addedTo` of four frames of each channel.
    std::pair<Quad, Quad> addedTo(Quad baseLeft, Quad baseRight, Quad left, Quad right) const {
        return {baseLeft + Quad(own.left()) * left + Quad(other.left()) * right,
                baseRight + Quad(own.right()) * right + Quad(other.right()) * left};
    }
};

/// Off centre, the far channel fades out and the near one becomes the mean of both.
ChannelMatrix balanceAt(float position) {
    if (position < 0.5f)
        return {{position + 0.5f, 2.0f * position}, {0.5f - position, 0.0f}};
    return {{2.0f - 2.0f * position, 1.5f - position}, {0.0f, position - 0.5f}};
}

/// 24 dB per octave without resonance. Its states are clipped, so it recovers from anything that it is fed.
class DampingFilter {
public:
    /// The filter is widest open at 1, whatever its type.
    void tune(bool highPass, float openness, float sampleRate) {
        const float note = kTopNote * (highPass ? kOpenHighPassShare + kHighPassSweep * (1.0f - openness)
                                                : kClosedLowPassShare + kLowPassSweep * openness);
        const float cutoff =
            clampTo(Fendrel::defaultTuningScale().getFrequency(note) / sampleRate, 0.0f, kMaxCutoffRatio);

        // Each stage's corner lies at half the frequency: the sines are of pi/2 and pi times the cutoff.
        constexpr float kResonance = 0.0f;
        const float sine = quarterSine<7>(cutoff);
        const float doubleAngleSine = quarterSine<7>(2.0f * cutoff);
        const float damping = 2.0f - 2.0f * kResonance;
        const float scale = 1.0f / ((2.0f - damping) * doubleAngleSine + 2.0f);
        const float lowGain = 2.0f * sine * sine * scale;
        const float bandGain = scale * doubleAngleSine;
        const float c1 = lowGain * damping + bandGain, c2 = -lowGain, c3 = -bandGain,
                    c4 = -lowGain - bandGain * damping;

        // The low pass takes the input at the first weight only, the high pass at the third: each stage leaves out
        // the terms with a weight of 0, which add nothing.
        passesHigh = highPass;
        ofInput = joined(c1, -c2);
        ofFirst = joined(c2, -c3);
        ofSecond = joined(c3, c4);
    }

    void reset() { stages = {}; }

    bool passesHighs() const { return passesHigh; }

    /// `HighPass` is the type that the filter is tuned for.
    template <bool HighPass>
    Stereo process(Stereo signal) {
        return processStage<HighPass>(stages[1], processStage<HighPass>(stages[0], signal));
    }

    /// Both stages over a run of frames, the second stage of each frame beside the first stage of the next: the four
    /// states of each kind are the lanes of one value, and each lane rounds as `processStage` rounds it.
    template <bool HighPass>
    class Run {
    public:
        /// Starts with the run's first frame.
        [[gnu::always_inline]] Run(DampingFilter& filter, Stereo first)
            : filter(filter), ofInputFirst(lowerHalfTwice(filter.ofInput)),
              ofInputSecond(upperHalfTwice(filter.ofInput)), ofFirstFirst(lowerHalfTwice(filter.ofFirst)),
              ofFirstSecond(upperHalfTwice(filter.ofFirst)), ofSecondFirst(lowerHalfTwice(filter.ofSecond)),
              ofSecondSecond(upperHalfTwice(filter.ofSecond)) {
            firstOutput = filter.processStage<HighPass>(filter.stages[0], first);
            firstStates = quad(_mm_movelh_ps(lanes(filter.stages[0]), lanes(filter.stages[1])));
            secondStates = quad(_mm_movehl_ps(lanes(filter.stages[1]), lanes(filter.stages[0])));
        }

        /// Takes the next frame, and answers what the filter makes of the one before it.
        Stereo next(Stereo input) {
            // The frame's input to the first stage, and the last frame's output of it to the second.
            const Quad x = joined(input, firstOutput);
            const Quad u1 = firstStates;
            const Quad u2 = HighPass ? x + secondStates : secondStates;
            Quad firstChanges = ofSecondFirst * u2;
            Quad secondChanges = ofSecondSecond * u2;
            if constexpr (!HighPass) {
                firstChanges = firstChanges + ofInputFirst * x;
                secondChanges = secondChanges + ofInputSecond * x;
            }
            firstChanges = firstChanges + ofFirstFirst * u1;
            secondChanges = secondChanges + ofFirstSecond * u1;
            firstStates = clippedState(firstStates + 2.0f * firstChanges);
            secondStates = clippedState(secondStates + 2.0f * secondChanges);
            const Quad outputs = u2 + secondChanges;
            firstOutput = std::bit_cast<Stereo>(outputs);
            return upperHalf(outputs);
        }

        /// Answers what the filter makes of the last frame taken, and leaves the filter as `process` would have.
        Stereo finish() {
            filter.stages[0] = quad(_mm_movelh_ps(lanes(firstStates), lanes(secondStates)));
            filter.stages[1] = quad(_mm_movehl_ps(lanes(secondStates), lanes(firstStates)));
            return filter.processStage<HighPass>(filter.stages[1], firstOutput);
        }

    private:
        static __m128 lanes(Quad value) { return std::bit_cast<__m128>(value); }
        static Quad quad(__m128 value) { return std::bit_cast<Quad>(value); }

        DampingFilter& filter;
        const Quad ofInputFirst, ofInputSecond, ofFirstFirst, ofFirstSecond, ofSecondFirst, ofSecondSecond;
        /// Both stages' first states, then both stages' second states.
        Quad firstStates, secondStates;
        Stereo firstOutput;
    };

private:
    static Quad clippedState(Quad state) {
        constexpr float kStateLimit = 2.0f;
        return hardClip(flushDenormal(state, kCoarseDenormalGuard), kStateLimit);
    }

    /// u1 = m1 x + s1, u2 = m2 x + s2; y1 = c1 m0 x + c3 u2 + c2 u1, y2 = c4 u2 - c2 m0 x - c3 u1; the output is
    /// u2 + y2, and each state moves by twice its change. Both changes of both channels are taken at once: the first
    /// sum of y1 is taken the other way round and y2 adds the negated products, which leaves every rounding as it is.
    template <bool HighPass>
    Stereo processStage(Quad& states, Stereo x) const {
        const Quad u1 = lowerHalfTwice(states);
        const Quad u2 = HighPass ? joined(x, x) + upperHalfTwice(states) : upperHalfTwice(states);
        Quad changes = ofSecond * u2;
        if constexpr (!HighPass)
            changes = changes + ofInput * joined(x, x);
        changes = changes + ofFirst * u1;
        states = clippedState(states + 2.0f * changes);
        return upperHalf(u2 + changes);
    }

    /// The weights of y1 in the lower half, of y2 in the upper.
    Quad ofInput;
    Quad ofFirst;
    Quad ofSecond;
    bool passesHigh = false;
    /// The first state of both channels, then the second.
    std::array<Quad, 2> stages{};
};

/// Four frames, each a stereo value, as the four of each channel.
std::pair<Quad, Quad> channelsOf(const std::array<Stereo, 4>& frames) {
    const auto lanes = [](Stereo value) { return std::bit_cast<__m128>(value); };
    const __m128 first = _mm_movelh_ps(lanes(frames[0]), lanes(frames[1]));
    const __m128 second = _mm_movelh_ps(lanes(frames[2]), lanes(frames[3]));
    return {std::bit_cast<Quad>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
            std::bit_cast<Quad>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)))};
}

/// Whether the feedback is damped, and by which type, for loops that hold no test of it.
enum class Damping { None, LowPass, HighPass };

/// What follows the reading of the lines in a frame, with copies of the voice's state, which can stay in registers
/// while the lines are written. With `TapsLines` the output is taken ahead of the feedback plug-in and the filter.
template <bool Frozen, bool TapsLines, Damping Filter>
struct FrameRenderer {
    /// Answers the output, and sets what goes into the lines. `returned` is what the feedback plug-in made of
    /// `delayed`.
    Stereo operator()(Stereo dry, Stereo delayed, Stereo returned, Stereo& written) {
        if constexpr (Filter != Damping::None)
            returned = filter.process<Filter == Damping::HighPass>(returned);
        written = Frozen ? delayed : hardClip(feedback.addedTo(dry, returned), clipLevel);
        return blend(dry, TapsLines ? delayed : returned, mix.next());
    }

    DampingFilter filter;
    Dezipper mix;
    ChannelMatrix feedback;
    float clipLevel;
};

} // namespace

struct MvnDelay::DelaySettings {
    ParameterRange delayMs{1.0f, 500.0f};
    float dryWetSmoothingMs = 50.0f;
    float delaySmoothingMs = 0.0f;
    /// Only stored: "Cross-mix" is not smoothed.
    float crossMixSmoothingMs = 0.0f;
    std::int64_t feedbackMode = kLinkedFeedback;
    float feedbackLimit = 0.98f;
    float clipDb = linearToDb(2.0f);
    bool hasFilter = true;

    float clipLevel = 0.0f;

    void describe(SettingsTable& table) {
        // Only the longest time sizes the lines, so only it has a ceiling. Below 0 it sizes nothing, and below the
        // shortest it runs the times backwards; the shortest is never negative.
        table.add("minDelayTime", delayMs.min, 0.0f, std::numeric_limits<float>::max());
        table.add("maxDelayTime", delayMs.max, std::numeric_limits<float>::lowest(), kLongestDelayMs);
        table.add("dryWetDezipperTime", dryWetSmoothingMs);
        table.add("delayDezipperTime", delaySmoothingMs);
        table.add("crossMixDezipperTime", crossMixSmoothingMs);
        table.add("feedbackMode", feedbackMode);
        table.add("feedbackLimit", feedbackLimit, -kLargestFeedbackLimit, kLargestFeedbackLimit);
        table.add("clippingValueDB", clipDb, -kDecibelLimit, kDecibelLimit);
        table.add("hasFilter", hasFilter);
    }

    /// Older content has a switch in place of the mode.
    void afterRead(const mvnjson::value& state) {
        if (state.contains("feedbackMode"))
            return;
        bool linked = true;
        state.read("linkFeedback", linked);
        feedbackMode = linked ? kLinkedFeedback : kIndependentFeedback;
    }

    void derive() { clipLevel = dbToLinear(clipDb); }
};

class MvnDelay::Voice final : public VoiceOf<MvnDelay, VoiceWithDryWetDezipper<>> {
public:
    using VoiceOf::VoiceOf;

    void prepare() override {
        const float sampleRate = getSampleRate();
        lines.growTo(lineFrames(options.delayMs.max, sampleRate));
        dryWet.setTime(options.dryWetSmoothingMs, sampleRate);
        leftDelay.setTime(options.delaySmoothingMs, sampleRate);
        rightDelay.setTime(options.delaySmoothingMs, sampleRate);
    }

    void reservedVoiceHook20() override {
        updateDelays();
        updateFeedback();
        snapSmoothers();
    }

    void setTempo(float) override { updateDelays(); }
    void setTempoSync(bool) override { updateDelays(); }

    void handleParameterChange(int index, float value) override {
        VoiceOf::handleParameterChange(index, value);
        switch (index) {
        case kLeftDelay:
        case kLeftEnabled:
            return leftDelay.setTarget(delayFramesOf(kLeftDelay, kLeftEnabled));
        case kRightDelay:
        case kRightEnabled:
            return rightDelay.setTarget(delayFramesOf(kRightDelay, kRightEnabled));
        case kLeftFeedback:
        case kRightFeedback:
        case kLeftToRightFeedback:
        case kRightToLeftFeedback:
        case kCrossMix:
            return updateFeedback();
        case kDamping:
        case kFilterType:
            return damping.tune(isOn(getVoiceParameter(kFilterType)), getVoiceParameter(kDamping), getSampleRate());
        case kProcessMode:
            mode = choiceEntry(kProcessModes, value);
            return;
        case kInputBalance:
            balance = balanceAt(value);
        }
    }

    void resetDsp() override {
        snapSmoothers();
        damping.reset();
        lines.clear();
    }

    /// Runs the kernel made for this mode, these filtered lines and this filter.
    template <bool Frozen, bool TapsLines>
    void processWith(Damping filter, float** inputs, float** outputs, int offset, int count) {
        switch (filter) {
        case Damping::None:
            return processKernel<Frozen, TapsLines, Damping::None>(inputs, outputs, offset, count);
        case Damping::LowPass:
            return processKernel<Frozen, TapsLines, Damping::LowPass>(inputs, outputs, offset, count);
        case Damping::HighPass:
            return processKernel<Frozen, TapsLines, Damping::HighPass>(inputs, outputs, offset, count);
        }
    }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        if (mode == ProcessMode::CaptureOnly) {
            capture(inputs, outputs, offset, count);
            return true;
        }

        // The voice holds every parameter of the module.
        const bool tapsLines = isOn(getBaseValues()[kPostFeedbackFilter]);
        const Damping filter = !options.hasFilter      ? Damping::None
                               : damping.passesHighs() ? Damping::HighPass
                                                       : Damping::LowPass;
        if (mode == ProcessMode::Frozen)
            tapsLines ? processWith<true, true>(filter, inputs, outputs, offset, count)
                      : processWith<true, false>(filter, inputs, outputs, offset, count);
        else
            tapsLines ? processWith<false, true>(filter, inputs, outputs, offset, count)
                      : processWith<false, false>(filter, inputs, outputs, offset, count);

        settleMoving(dryWet);
        settleMoving(leftDelay);
        settleMoving(rightDelay);
        return true;
    }

private:
    [[gnu::noinline]] void capture(float** inputs, float** outputs, int offset, int count) {
        mapStereo(inputs, outputs, offset, count, [this](Stereo input) {
            lines.write(input);
            return input;
        });
    }

    /// The lines are read before they are written, so the shortest delay is one frame.
    template <bool Frozen, bool TapsLines, Damping Filter>
    void processKernel(float** inputs, float** outputs, int offset, int count) {
        const FeedbackInsert insert(*this);
        const bool gliding = !leftDelay.isSettled() || !rightDelay.isSettled();
        const StereoDelayLine::Taps taps = lines.tapsAt({leftDelay.getTarget(), rightDelay.getTarget()});
        if (!gliding && !insert.isActive()) {
            StereoDelayLine::Stretches stretches = lines.stretchesAt(taps, count, kStretchFrames);
            if (stretches.framesAtMost() >= kShortestStretch)
                return processStretches<Frozen, TapsLines, Filter>(inputs, outputs, offset, stretches);
        }
        processFrameByFrame<Frozen, TapsLines, Filter>(inputs, outputs, offset, count, insert, gliding, taps);
    }

    /// `settle` leaves a smoother that rests on its target, to the bit, as it is.
    static void settleMoving(Dezipper& smoother) {
        if (!smoother.isSettled() ||
            std::bit_cast<std::uint32_t>(smoother.getCurrent()) != std::bit_cast<std::uint32_t>(smoother.getTarget()))
            smoother.settle();
    }

    struct Undamped {};

    /// The filter's run over a stretch that starts at `delayed`.
    template <Damping Filter>
    [[gnu::always_inline]] static auto startRun(DampingFilter& filter, const float* delayed) {
        if constexpr (Filter == Damping::None)
            return Undamped{};
        else
            return DampingFilter::Run<Filter == Damping::HighPass>(filter, loadFrame(delayed));
    }

    /// At fixed delays and without a feedback plug-in, a stretch of frames at a time, four frames at a time within
    /// it: the filter and the dry/wet smoother frame by frame, since each frame needs the state that the last one
    /// left, then all that follows for the four frames of each channel at once, with the operations of a frame in the
    /// same order. The filtering of one group runs alongside the work of the last.
    template <bool Frozen, bool TapsLines, Damping Filter>
    void processStretches(float** inputs, float** outputs, int offset, StereoDelayLine::Stretches& stretches) {
        constexpr bool kFiltered = Filter != Damping::None;
        constexpr int kGroup = 4;
        const ChannelMatrix inputGains = balance;
        const ChannelMatrix loop = feedback;
        const float clipLevel = options.clipLevel;
        Dezipper mix = dryWet;
        const float *inLeft = inputs[0] + offset, *inRight = inputs[1] + offset;
        float *outLeft = outputs[0] + offset, *outRight = outputs[1] + offset;
        // Once a step of the smoother gives back what it was given, every further step does too.
        bool mixHeld = false;
        float firstMix = 0.0f;
        StereoDelayLine::Stretch stretch;
        while (stretches.next(stretch)) {
            const int frames = stretch.frames();
            // Room for a last group that is not full: its lanes past the stretch are computed and dropped.
            alignas(16) float delayed[2 * (kStretchFrames + kGroup)];
            stretch.read(delayed);
            std::fill(delayed + 2 * frames, delayed + 2 * ((frames + kGroup - 1) / kGroup * kGroup), 0.0f);
            // Every frame of the stretch has been read, so the lines can take its frames as they come.
            float *const writtenLeft = stretch.leftFrames(), *const writtenRight = stretch.rightFrames();
            auto run = startRun<Filter>(damping, delayed);

            if (!mixHeld) {
                Dezipper probe = mix;
                firstMix = probe.next();
                mixHeld = std::bit_cast<std::uint32_t>(probe.next()) == std::bit_cast<std::uint32_t>(firstMix);
                if (mixHeld)
                    mix.next();
            }

            for (int frame = 0; frame < frames; frame += kGroup) {
                const int inGroup = std::min(kGroup, frames - frame);
                const float* const read = delayed + 2 * frame;
                alignas(16) float amounts[kGroup] = {};
                if (!mixHeld) {
                    for (int k = 0; k < inGroup; ++k)
                        amounts[k] = mix.next();
                }

                alignas(16) float lastLeft[kGroup] = {}, lastRight[kGroup] = {};
                const bool full = inGroup == kGroup;
                if (!full) {
                    std::copy_n(inLeft + frame, inGroup, lastLeft);
                    std::copy_n(inRight + frame, inGroup, lastRight);
                }
                const Quad left = Quad::load(full ? inLeft + frame : lastLeft);
                const Quad right = Quad::load(full ? inRight + frame : lastRight);
                const auto [dryLeft, dryRight] = inputGains.process(left, right);
                const auto [delayedLeft, delayedRight] = apart(read);
                std::pair<Quad, Quad> fed{delayedLeft, delayedRight};
                if constexpr (kFiltered) {
                    // The first stage runs a frame ahead of the second. The frames stay in registers, so that
                    // nothing that follows waits on the filter's stores.
                    std::array<Stereo, kGroup> damped{};
                    if (frame + kGroup < frames) {
                        damped = {run.next(loadFrame(read + 2)), run.next(loadFrame(read + 4)),
                                  run.next(loadFrame(read + 6)), run.next(loadFrame(read + 8))};
                    } else {
                        for (int k = 0; k + 1 < inGroup; ++k)
                            damped[k] = run.next(loadFrame(read + 2 * (k + 1)));
                        damped[inGroup - 1] = run.finish();
                    }
                    fed = channelsOf(damped);
                }
                const auto [fedLeft, fedRight] = fed;
                std::pair<Quad, Quad> written{delayedLeft, delayedRight};
                if constexpr (!Frozen) {
                    const auto [sumLeft, sumRight] = loop.addedTo(dryLeft, dryRight, fedLeft, fedRight);
                    written = {hardClip(sumLeft, clipLevel), hardClip(sumRight, clipLevel)};
                }
                if (full) {
                    written.first.store(writtenLeft + frame);
                    written.second.store(writtenRight + frame);
                } else {
                    alignas(16) float lastWrittenLeft[kGroup], lastWrittenRight[kGroup];
                    written.first.store(lastWrittenLeft);
                    written.second.store(lastWrittenRight);
                    std::copy_n(lastWrittenLeft, inGroup, writtenLeft + frame);
                    std::copy_n(lastWrittenRight, inGroup, writtenRight + frame);
                }
                const Quad amount = mixHeld ? Quad(firstMix) : Quad::load(amounts);
                const Quad wetLeft = blend(dryLeft, TapsLines ? delayedLeft : fedLeft, amount);
                const Quad wetRight = blend(dryRight, TapsLines ? delayedRight : fedRight, amount);
                if (full) {
                    wetLeft.store(outLeft + frame);
                    wetRight.store(outRight + frame);
                } else {
                    wetLeft.store(lastLeft);
                    wetRight.store(lastRight);
                    std::copy_n(lastLeft, inGroup, outLeft + frame);
                    std::copy_n(lastRight, inGroup, outRight + frame);
                }
            }
            inLeft += frames;
            inRight += frames;
            outLeft += frames;
            outRight += frames;
        }
        dryWet = mix;
    }

    template <bool Frozen, bool TapsLines, Damping Filter>
    [[gnu::noinline]] void processFrameByFrame(float** inputs, float** outputs, int offset, int count,
                                               const FeedbackInsert& insert, bool gliding, StereoDelayLine::Taps taps) {
        const ChannelMatrix inputGains = balance;
        FrameRenderer<Frozen, TapsLines, Filter> render{damping, dryWet, feedback, options.clipLevel};
        // The frame's work stays in the loop, whatever the compiler makes of the rest of the file: a call for each
        // frame would cost about as much again.
        mapStereo(
            inputs, outputs, offset, count, [&](Stereo input) __attribute__((always_inline)) {
                if (gliding)
                    taps = lines.tapsAt({leftDelay.next(), rightDelay.next()});
                const Stereo delayed = lines.read(taps);
                // Without a plug-in the frame is returned as it is, here in the loop.
                const Stereo returned = insert.isActive() ? insert.process(delayed) : delayed;
                Stereo written;
                const Stereo output = render(inputGains.process(input), delayed, returned, written);
                lines.write(written);
                return output;
            });
        damping = render.filter;
        dryWet = render.mix;
    }

    float delayFramesOf(int timeIndex, int switchIndex) const {
        if (!isOn(getVoiceParameter(switchIndex)))
            return 0.0f;
        const float frames = getModule().delaySecondsAt(getVoiceParameter(timeIndex)) * getSampleRate();
        return clampTo(frames, 0.0f, static_cast<float>(lines.getLength() - 1));
    }

    void updateDelays() {
        leftDelay.setTarget(delayFramesOf(kLeftDelay, kLeftEnabled));
        rightDelay.setTarget(delayFramesOf(kRightDelay, kRightEnabled));
    }

    void updateFeedback() {
        const auto gainOf = [this](int index) {
            return (2.0f * getVoiceParameter(index) - 1.0f) * options.feedbackLimit;
        };
        const bool linked = options.feedbackMode == kLinkedFeedback;
        const Stereo gains(gainOf(kLeftFeedback), gainOf(linked ? kLeftFeedback : kRightFeedback));
        const float crossMix = getVoiceParameter(kCrossMix);
        if (options.feedbackMode == kMatrixFeedback)
            feedback = {gains, {gainOf(kRightToLeftFeedback), gainOf(kLeftToRightFeedback)}};
        else
            feedback = {gains * (1.0f - crossMix), gains.swapped() * crossMix};
    }

    void snapSmoothers() {
        VoiceOf::resetDsp();
        leftDelay.snap();
        rightDelay.snap();
    }

    const DelaySettings& options = getModule().options;
    StereoDelayLine lines;
    /// In frames.
    Dezipper leftDelay;
    Dezipper rightDelay;
    ChannelMatrix balance;
    ChannelMatrix feedback;
    DampingFilter damping;
    ProcessMode mode = ProcessMode::Normal;
};

MvnDelay::MvnDelay(const ModuleContext& context) : MvnEffect(context), options(addSettings<DelaySettings>()) {
    const auto delayTime = [this](const char* name) -> ParameterInfo {
        return {.name = name,
                .defaultValue = 0.5f,
                .text = [this](float value) { return delayText(value); },
                .range = following(options.delayMs)};
    };
    const auto feedbackGain = [](const char* name) -> ParameterInfo {
        return {.name = name, .defaultValue = 0.25f, .bipolar = true, .range = kBipolarPercent};
    };

    addTransportSettings();
    addParameters<kFirstEffectParameter, kParameterCount>({
        delayTime("Left delay"),
        delayTime("Right delay"),
        feedbackGain("Feedback (L)"),
        {.name = "Damping", .defaultValue = 0.5f},
        {.name = "Filter Type", .text = [](float value) { return isOn(value) ? "HiPass" : "LowPass"; }},
        {.name = "Cross-mix"},
        {.name = "Post-Fb filter", .text = onOffText},
        {.name = "Process Mode", .text = choiceText({"Normal", "Capture Only", "Frozen"})},
        {.name = "Left Enabled", .defaultValue = 1.0f, .text = onOffText},
        {.name = "Right Enabled", .defaultValue = 1.0f, .text = onOffText},
        feedbackGain("Feedback (R)"),
        feedbackGain("Feedback(L>R)"),
        feedbackGain("Feedback (R>L)"),
        {.name = "Input Balance",
         .defaultValue = 0.5f,
         .text = Fendrel::formatPanValue,
         .bipolar = true,
         .range = kBipolarPercent},
    });
}

float MvnDelay::delaySecondsAt(float value) const {
    return isTempoSynced() ? tempoSyncedTime(value) : valueIn(options.delayMs, value) * 0.001f;
}

std::string MvnDelay::delayText(float value) const {
    if (!isTempoSynced())
        return Fendrel::formatDuration(delaySecondsAt(value));
    return tempoSyncedText(getProject().getTempoDivisions().flipsDelays() ? 1.0f - value : value);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnDelay::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
