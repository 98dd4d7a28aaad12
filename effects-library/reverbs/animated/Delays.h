// The echo and the pre-delay of the animated reverb. A new length fades in, so that the pitch does not bend.
#pragma once

#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/RampedValue.h"
#include "effects-library/reverbs/network/StereoBuffer.h"

namespace Nimb::T7M::AnimatedReverbSections {

/// A stereo line whose tap fades from one length to the next in windows of 80 ms, back to back.
class FadingLine {
public:
    void prepare(int capacityFrames, float sampleRate);
    int capacity() const { return left.length(); }
    /// At most the capacity. It is taken up with the next window.
    void setLength(int frames) { targetLength = frames; }
    void snap() { previousLength = length = targetLength; }

    /// Begins a frame.
    void advance();
    Stereo read() const;
    void write(Stereo sample);

private:
    Ring left;
    Ring right;
    int targetLength = 0;
    int length = 0;
    int previousLength = 0;
    float fade = 0.0f;
    float fadeStep = 0.0f;
};

class PreDelay {
public:
    static constexpr float kLongestSeconds = 0.25f;

    void prepare(float sampleRate) { line.prepare(1 + static_cast<int>(kLongestSeconds * sampleRate), sampleRate); }
    void setLength(int frames) { line.setLength(frames); }
    void snap() { line.snap(); }
    void process(StereoSpan signal);

private:
    FadingLine line;
};

class Echo {
public:
    /// The point of the signal chain at which the echo listens.
    enum class Routing { dry, pitched, reverb, animatedReverb, mix };

    /// The feedback runs from a trace at 0 to 1 at full.
    static constexpr float kLeastFeedback = 0.001f;
    static constexpr float kFeedbackSpan = 0.999f;

    void prepare(float sampleRate);
    /// One that is too long is halved until it fits.
    void setLength(double frames);
    /// Both take 0..1.
    void setFeedback(float amount) { feedback.target = kFeedbackSpan * amount + kLeastFeedback; }
    void setMix(float mix);
    void snap();

    /// Leaves the dry share in `signal` and adds the repeats to `repeats`, which may be the same block.
    void process(StereoSpan signal, StereoSpan repeats, float rampFactor);

    Routing routing = Routing::dry;
    /// The left input bounces from side to side, and the right input is not repeated.
    bool crossed = false;

private:
    FadingLine line;
    RampedValue feedback;
    RampedValue dryLevel;
    RampedValue wetLevel;
};

} // namespace Nimb::T7M::AnimatedReverbSections
