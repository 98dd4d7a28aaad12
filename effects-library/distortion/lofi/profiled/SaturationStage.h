// One saturator of the profiled distortion, with its gain staging and eight transfer characters. Audio thread.
#pragma once

#include "effects-library/blocks/generators/WaveTable.h"
#include "effects-library/distortion/lofi/StereoFrames.h"
#include "effects-library/distortion/lofi/vinyl/Tracing.h"

#include <array>

namespace Nimb::T7M {

/// `dry` at 0 and `wet` at 1, each weighed by its own share.
template <typename Sample>
Sample crossfade(Sample dry, Sample wet, float amount) {
    return (1.0f - amount) * dry + amount * wet;
}

class SaturationStage {
public:
    enum class Character { biTube, sine, vinyl, integrate, differentiate, uniTube, wrapped, diodes };

    struct Settings {
        bool isOn = false;
        Character character = Character::biTube;
        float drive = 0.0f;
        float bias = 0.0f;
        float outputVolume = 1.0f;
        /// The output gain undoes the input gain down to the threshold, and only by this root below it.
        float compensationRoot = 1.0f;
        float compensationThreshold = 1.0f;
        /// Lets the sine and the wrapped character treat the right channel a little differently.
        bool isStereo = false;
        float integratorLeak = 0.0f;
        float differentiatorCoefficient = 0.0f;
    };

    Settings settings;

    void setSoftness(float value);
    /// From the position of the compensation parameter: the output gain undoes the input gain fully at 1.
    void setCompensation(float position);
    /// `masterDrive` is this stage's share of the effect's drive.
    void aimGains(float masterDrive);
    void glideGains(float coefficient) {
        inputGain.glide(coefficient);
        rightInputGain.glide(coefficient);
        outputGain.glide(coefficient);
    }
    void snapArrivedGains();
    void glideBias(float coefficient);
    /// Clears the state and the bias, and puts the gains on their targets.
    void reset();

    /// `depth` is the effect's, 0..1. The diodes have a call of their own.
    template <Character character>
    Stereo process(Stereo input, float depth) {
        if constexpr (character == Character::biTube)
            return biTube(input, depth);
        else
            return {shape<character>(input.left(), kLeft, depth), shape<character>(input.right(), kRight, depth)};
    }

    /// As `process`, averaged with a further sample halfway between this input and the last.
    template <Character character>
    Stereo processTwice(Stereo input, float depth) {
        const Stereo between = process<character>((previousInput + input) * 0.5f, depth);
        previousInput = input;
        return (between + process<character>(input, depth)) * 0.5f;
    }

    /// A square wave as high as the envelope.
    static Stereo diodes(Stereo input, Stereo envelope) { return selectIfLess(input, 0.0f, -envelope, envelope); }

    /// What the bias of a record's groove leaks from the mid into the side signal.
    float crosstalk(float mid, float depth) const { return 2.0f * bias * settings.drive * depth * mid * std::abs(mid); }

private:
    enum Side { kLeft, kRight };

    struct Channel {
        float integrator = 0.0f;
        float previous = 0.0f;
        OnePoleState<float> inputLows;
        OnePoleState<float> outputLows;
    };

    /// The tubes, the core and the wrapped character are fully in from a fifth of Depth.
    static constexpr float kFullMixDepthScale = 5.0f;
    /// The transformer's core saturates at a flux of 200 with no drive, and of 2 at full.
    static constexpr float kMostFluxLimit = 200.0f;
    static constexpr float kFluxLimitSpan = 198.0f;
    /// The cone's slope limit runs from 1 with no drive down to a thousandth at full.
    static constexpr float kSlopeLimitSpan = 0.999f;
    /// The half-wave tube's gain runs from 0.1 to 4 with the square of the drive.
    static constexpr float kLeastTubeGain = 0.1f;
    static constexpr float kTubeGainSpan = 3.9f;
    /// The right channel of the stereo wrapped character overflows a little sooner.
    static constexpr float kRightWrapRange = 1.95f;

    static float signOf(float value) { return value >= 0.0f ? 1.0f : -1.0f; }
    static float depthMix(float depth) { return std::min(kFullMixDepthScale * depth, 1.0f); }
    /// Rises from 0 to 1 as `position` does, and runs on as a sine beyond.
    static float sineRise(float position) { return kSkewedSine.at(0.25f * position + 0.5f); }

    template <Character character>
    float shape(float input, Side side, float depth) {
        if constexpr (character == Character::sine)
            return sine(input, side);
        else if constexpr (character == Character::vinyl)
            return vinyl(input, depth);
        else if constexpr (character == Character::integrate)
            return integrate(input, channels[side], depth);
        else if constexpr (character == Character::differentiate)
            return differentiate(input, channels[side], depth);
        else if constexpr (character == Character::uniTube)
            return uniTube(input, depth);
        else
            return wrapped(input, side, depth);
    }

    /// A clipper with a parabolic knee from 1 - `kneeWidth` to 1 + `kneeWidth`.
    Stereo biTube(Stereo input, float depth) const {
        const Stereo centred = (input + bias) * biasScale;
        const Stereo magnitude = abs(centred * inputGain.current) * kneeSpan;
        const Stereo knee = kneeSquare * (magnitude * magnitude) + kneeSlope * magnitude + kneeOffset;
        const Stereo bent = selectIfLess(1.0f - kneeWidth, magnitude, knee, magnitude);
        const Stereo clipped = selectIfLess(kneeWidth + 1.0f, magnitude, 1.0f, bent);
        const float mixed = depthMix(depth);
        return (1.0f - mixed) * input + mixed * outputGain.current * selectIfLess(centred, 0.0f, -clipped, clipped);
    }

    float sine(float input, Side side) const {
        const float gain = side == kRight && settings.isStereo ? rightInputGain.current : inputGain.current;
        const float folded = signOf(input) * outputGain.current * sineRise(std::abs(gain * input));
        const float mixed = std::min(gain - 1.0f, 1.0f);
        return folded * mixed + (1.0f - mixed) * input;
    }

    float vinyl(float input, float depth) const {
        const float traced = std::min(tracingDistortion(input, 1.0f - softness * softness), 1.0f);
        return traced * settings.drive * depth * settings.outputVolume + (1.0f - settings.drive * depth) * input;
    }

    /// Saturates the signal's integral, as a transformer's core does: the lower the note, the sooner.
    float integrate(float input, Channel& channel, float depth) const {
        const float amount = settings.drive * depth;
        const float rest = (1.0f - amount) * (1.0f - amount);
        const float limit = kMostFluxLimit - (1.0f - rest * rest) * kFluxLimitSpan;
        channel.integrator = (channel.integrator + input) * settings.integratorLeak;
        const float position = std::abs(channel.integrator) / limit;
        float level = 1.0f;
        if (position <= 1.0f) {
            const float rounded = sineRise(position);
            level = crossfade(rounded, sineRise(rounded), softness);
        }
        const float flux = level * limit * signOf(channel.integrator);
        const float change = flux - channel.previous;
        channel.previous = flux;
        const float mixed = depthMix(depth);
        return (1.0f - mixed) * input + mixed * std::max(2.0f * amount, 1.0f) * change * settings.outputVolume;
    }

    /// Limits the slope of the highs, as a heavy cone does.
    float differentiate(float input, Channel& channel, float depth) const {
        const float rest = 1.0f - settings.drive * depth;
        const float limit = 1.0f - (1.0f - rest * rest) * kSlopeLimitSpan;
        const float highs = channel.inputLows.highpass(input, settings.differentiatorCoefficient);
        const float slope = highs - channel.previous;
        channel.previous = highs;
        const float position = std::abs(slope) / limit;
        const float level = position > 1.0f ? 1.0f : crossfade(sineRise(position), position, softness);
        const float slewed = level * limit * signOf(slope) + channel.integrator;
        channel.integrator = slewed * settings.integratorLeak;
        const float slewedHighs = channel.outputLows.highpass(slewed, settings.differentiatorCoefficient);
        return (slewedHighs + channel.inputLows.low) * settings.outputVolume;
    }

    /// Rounds off the upper half-wave alone. It leaves a large offset for the DC filter.
    float uniTube(float input, float depth) const {
        const float amount = settings.drive * depth;
        const float gain = kTubeGainSpan * (amount * amount) + kLeastTubeGain;
        const float position = 0.5f * gain * input + 0.5f;
        const float level = position > 1.0f ? 1.0f : position >= 0.0f ? sineRise(position) : position;
        return crossfade(input, 2.0f * settings.outputVolume * level / gain - 1.0f, depthMix(depth));
    }

    /// Overflows like an integer.
    float wrapped(float input, Side side, float depth) const {
        const float magnitude = std::abs(input * inputGain.current);
        const float range = settings.isStereo && side == kRight && magnitude > 1.0f ? kRightWrapRange : 2.0f;
        const float overflowed = (std::fmod(magnitude + 1.0f, range) - 1.0f) * signOf(input);
        return crossfade(input, overflowed * outputGain.current, depthMix(depth));
    }

    float softness = 0.0f;
    float kneeWidth = 0.0f;
    /// The knee is the parabola `kneeSquare` a^2 + `kneeSlope` a + `kneeOffset` of the magnitude a, which is scaled
    /// by `kneeSpan` first: the softer the knee, the harder it is driven.
    float kneeSquare = 0.0f;
    float kneeSlope = 0.0f;
    float kneeOffset = 0.0f;
    float kneeSpan = 1.0f;
    RampedValue inputGain;
    RampedValue rightInputGain;
    RampedValue outputGain;
    float bias = 0.0f;
    float biasScale = 1.0f;
    std::array<Channel, 2> channels{};
    Stereo previousInput;
};

} // namespace Nimb::T7M
