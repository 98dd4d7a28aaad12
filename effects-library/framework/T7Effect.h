// The base of every effect. An effect declares a parameter table and fills in `prepare`, `applyParameter` and
// `processBlock`. All three run on the audio thread; only `prepare` may allocate, and only when a size changes.
#pragma once

#include "effects-library/framework/Levels.h"
#include "effects-library/framework/OnePoleCoefficient.h"
#include "effects-library/framework/RampedValue.h"
#include "effects-library/framework/kvDSP.h"

#include <utility>

namespace Nimb::T7M {

/// One block of at least one frame. An output may be the same buffer as its input.
struct StereoBlock {
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;
    int frames;
    /// The caller's word of `kvProcessFlags`.
    int& flags;

    bool isInputSilent() const { return (flags & kvProcessInputSilent) != 0; }
    /// Copies the input to the output.
    void passThrough() const;
    /// The block that a further stage works on, in place on this one's output.
    StereoBlock onOutput() const { return {outLeft, outRight, outLeft, outRight, frames, flags}; }
};

class T7Surround {
public:
    virtual ~T7Surround() = default;
};

class T7Effect : public kvDSP, public T7Surround {
public:
    T7Effect(kvDSP_Parent* parent, const T7HostInfo* host);

    /// Takes over the rate and block size of a new host record, then runs `prepare`.
    bool init(const T7HostInfo* newHost) final;
    void process(const float* const* inputs, float* const* outputs, int frames, int* flags, int offset) final;

    /// The effect itself. An effect that embeds another calls this directly.
    virtual void processBlock(const StereoBlock& block) = 0;

    /// Whether no sample's magnitude exceeds 1e-6. Without channels there is nothing to hear.
    static bool isSilent(const float* const* channels, int frames, int offset, int channelCount);

protected:
    /// Sizes the buffers, returns all state to rest, applies the parameters again and snaps the ramps.
    virtual void prepare() = 0;

    /// Opens a block: counts the tail down while the input is marked silent, and answers true once the block may be
    /// skipped. While `stillRamping`, the block counts as running even then.
    bool tailHasEnded(const StereoBlock& block, bool stillRamping = false);
    /// Closes a block of an effect with a long tail: the tail starts over for as long as the output sounds.
    void watchOutput(const StereoBlock& block);

    /// For an effect whose ramps hold its tail: a parameter has written a ramp target. The next block counts as
    /// ramping even when the target is where its value already stands.
    void armRamps() { rampsArmed = true; }
    void disarmRamps() { rampsArmed = false; }
    /// Whether this block counts as ramping for the tail: `moving`, or a target written since the last block. Call it
    /// once at the start of every block, skipped or not; it ends the arming.
    bool rampsHoldTail(bool moving) { return std::exchange(rampsArmed, false) || moving; }

    /// Sets the steps of `RampedValue`s for this block. Answers whether any of them moves.
    template <typename... Values>
    bool beginRamps(Values&... values) const {
        bool moving = false;
        ((moving |= values.beginBlock(rampFactor)), ...);
        return moving;
    }
    /// The per-sample step of a bare value for this block. One that has all but arrived is set to its target.
    float rampStep(float& current, float target) const { return RampedValue::stepTowards(current, target, rampFactor); }
    /// As `rampStep`, and raises `moving` unless the step is 0.
    float rampStepTracked(float& current, float target, bool& moving) const;
    /// After a step of a glide: whether what derives from `current` must be computed again. Ends the glide when close.
    static bool glideChanged(float& current, float target);

    /// The coefficient of a one-pole low-pass at this effect's rate, from the frequency over the rate. In float the
    /// quotient and the product with the period below can differ in the last bit; each effect uses the form its
    /// design gives.
    float onePoleCoefficientOverRate(float frequencyHz) const { return onePoleCoefficient(frequencyHz / sampleRate); }
    /// As above, from the frequency times the sample period.
    float onePoleCoefficientTimesPeriod(float frequencyHz) const {
        return onePoleCoefficient(frequencyHz * inverseSampleRate);
    }
    /// Positive and finite, also with a host record whose beat timing was never set.
    double samplesPerBeat() const { return sampleRate * 60.0 / host->tempo; }
    double beatsPerSample() const { return host->tempo / (sampleRate * 60.0); }
    /// The position of the block's first frame, from the start of the bar.
    double beatPosition() const { return host->songPositionBeats - host->barStartBeats; }

    /// Answers a data query with one float.
    kvData answer(float value);

    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    /// The share of its remaining distance that a ramped value covers in a sample. No block can overshoot with it.
    float rampFactor = 0.0f;
    /// In frames; 0.2 s unless `prepare` sets another.
    int tailLength = 0;
    int tailCounter = 0;

private:
    void takeOverHostTiming();

    float lastAnswer = 0.0f;
    bool rampsArmed = false;
};

} // namespace Nimb::T7M
