// The one-knob filter of a DJ mixer: a low-pass to the left of the centre, a high-pass to the right. Audio thread.
#pragma once

#include <array>

namespace Nimb::T7M {

/// A 30 ms one-pole glide that counts as arrived within 1 % of its travel.
class DJSmoothedValue {
public:
    void setSampleRate(float sampleRate) { coefficient = 1.0f / (kSeconds * sampleRate); }
    void jumpTo(float newValue) { value = target = newValue; }
    void setTarget(float newTarget);
    void tick() {
        if (!isSettled())
            step();
    }

    float current() const { return value; }
    bool isSettled() const { return value == target; }

private:
    static constexpr float kSeconds = 0.03f;

    void step();

    float value = 0.0f;
    float target = 0.0f;
    float threshold = 0.0f;
    float coefficient = 1.0f / (kSeconds * 44100.0f);
};

/// A stereo biquad in direct form I, which takes a jump of its coefficients without a thump.
class DJBiquad {
public:
    /// y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
    void setCoefficients(double newB0, double newB1, double newB2, double newA1, double newA2);
    void clear() { channels = {}; }

    float tick(float input, int channel) {
        History& past = channels[channel];
        const float output = b0 * input + b1 * past.x1 + b2 * past.x2 + a1 * past.y1 + a2 * past.y2;
        past = {input, past.x1, output, past.y1};
        return output;
    }

private:
    struct History {
        float x1 = 0.0f;
        float x2 = 0.0f;
        float y1 = 0.0f;
        float y2 = 0.0f;
    };

    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    std::array<History, 2> channels{};
};

/// A glide over a count of steps. The call after it is set off still gives its start, so it lands on its target on
/// the call after its last step.
class DJLinearRamp {
public:
    /// Jumps, and answers one more call with the value.
    void snapTo(float value) {
        current = target = value;
        step = 0.0f;
        remaining = 0;
    }
    void rampTo(float to, int steps);
    bool isRunning() const { return remaining >= 0; }
    void next() { current = target - static_cast<float>(remaining--) * step; }
    float getCurrent() const { return current; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    /// Negative once the glide is over.
    int remaining = -1;
};

class DJFilter {
public:
    DJFilter() { setSampleRate(44100.0f); }

    /// Returns everything to rest, bypassed.
    void setSampleRate(float newSampleRate);
    void setBypassed(bool shouldBypass);
    /// Keeps the output from fading to silence at the end of a sweep.
    void setHoldLevel(bool shouldHold);
    /// Both take 0..1.
    void setResonance(float value);
    void setPosition(float position);

    /// Two channels, which may be filtered in place.
    void process(const float* const* inputs, float* const* outputs, int frames);

private:
    struct Side {
        /// Answers whether the position has reached another cutoff.
        bool followPosition();

        DJLinearRamp position;
        float cutoffHz = 0.0f;
        DJBiquad biquad;
    };

    void setLowPassCoefficients();
    void setHighPassCoefficients();
    /// tan(pi fc / sr), with the cutoff held just inside where the sections would turn unstable.
    double warpOf(const Side& side) const;
    void updateCutoffs();
    void updateOutputGain();
    void chooseKernel();

    /// Answers whether the side's position was still moving.
    bool glide(Side& side);
    float lowPassKernel(float input, int channel);
    float highPassKernel(float input, int channel);
    float blendKernel(float input, int channel);

    float (DJFilter::*kernel)(float input, int channel) = nullptr;
    Side lowPass;
    Side highPass;
    DJSmoothedValue wetAmount;
    DJSmoothedValue outputGain;
    /// 0 is the low-pass, 1 the high-pass.
    DJSmoothedValue blend;
    float sampleRate = 0.0f;
    float q = 0.0f;
    /// In calls of a kernel, of which a frame makes two.
    int rampLength = 0;
    bool bypassed = true;
    bool lowPassMode = false;
    bool holdLevel = false;
};

} // namespace Nimb::T7M
