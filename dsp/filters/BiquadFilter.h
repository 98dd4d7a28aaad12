// Second-order sections: their coefficients, their state, and a filter of both. Each belongs to one thread.
#pragma once

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"
#include "dsp/maths/VSimd.h"

namespace Fendrel::Dsp {

enum class BiquadType { LowShelf, LowPass, HighPass, BandPass, Notch, Peak, HighShelf, None };

/// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. A default set passes the signal through.
struct BiquadCoefficients {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    /// `warped` is tan(pi * frequency / sample rate). The type `None` changes nothing.
    void design(BiquadType type, float warped, float q, float gainDb);
};

/// Stands in for tan(pi * ratio), from 0 up to a ratio of 0.5. Its slope at 0 is 3, so low corners lie 4.5 % flat.
constexpr float fastTan(float ratio) {
    const float square = ratio * ratio;
    return ratio * (3.0f - 4.0f * square) / (1.0f - kPi * square * (1.5f - square));
}

/// The memory of one section in transposed direct form II.
template <typename Sample>
struct BiquadState {
    Sample s1{};
    Sample s2{};

    Sample process(const BiquadCoefficients& coefficients, Sample input) {
        const Sample output = coefficients.b0 * input + s1;
        s1 = coefficients.b1 * input + s2 - coefficients.a1 * output;
        s2 = coefficients.b2 * input - coefficients.a2 * output;
        return output;
    }

    bool isFinite() const { return Dsp::isFinite(s1) && Dsp::isFinite(s2); }
};

/// Set the public fields, then update the coefficients. With the type `None` they are the user's to write.
template <typename Sample>
class BiquadFilter {
public:
    using Type = BiquadType;

    Type type = Type::None;
    float frequency = 0.0f; ///< In Hz.
    float q = 1.0f;
    float gainDb = 0.0f;
    BiquadCoefficients coefficients;

    void setSampleRate(float rate) {
        reset();
        sampleRate = rate;
        inverseSampleRate = 1.0f / rate;
        if (type != Type::None) {
            setFrequency(frequency);
            updateCoefficients();
        }
    }

    float getSampleRate() const { return sampleRate; }

    /// Sets `frequency`, kept below half the sample rate.
    void setFrequency(float frequencyHz) { frequency = clampTo(frequencyHz, 0.0f, kMaxCutoffRatio * sampleRate); }

    void updateCoefficients() { coefficients.design(type, std::tan(kPi * frequency * inverseSampleRate), q, gainDb); }
    void updateCoefficientsFast() { coefficients.design(type, fastTan(frequency * inverseSampleRate), q, gainDb); }

    void reset() { state = {}; }
    Sample process(Sample input) { return state.process(coefficients, input); }

    /// False once a sample that was not finite has reached the memory, which then holds it for good.
    bool isFinite() const { return state.isFinite(); }

private:
    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / sampleRate;
    BiquadState<Sample> state;
};

} // namespace Fendrel::Dsp
