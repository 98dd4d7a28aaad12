// A bucket-brigade chorus with two switches: one saturated line, read by two taps in opposite sweeps. Audio thread.
#pragma once

#include "dsp/maths/VSimd.h"
#include "effects-library/framework/T7Effect.h"

#include <vector>

namespace Nimb::T7M {

class JunoChorus final : public T7Effect {
public:
    enum Parameter { kMode1, kMode2, kNoise, kDryWetMix, kParameterCount };

    JunoChorus(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Two one-pole low-passes in series.
    template <typename Sample>
    struct Lowpass {
        Sample process(Sample input, float coefficient);

        Sample first = 0.0f;
        Sample second = 0.0f;
    };

    /// The delay with its filters and its LFO.
    class ChorusLine {
    public:
        void prepare(float newSampleRate);
        /// 1 to 3. The rate changes at once, the sweep's range as it glides.
        void setMode(int mode);
        void snapSweep();
        void glideDelays();
        void glideDepth();
        void endGlides();

        /// Takes a frame in, and moves the LFO on.
        void write(float input);
        void writeSilence(int frames);
        Stereo read();
        void clearOutput() { outputFilter = {}; }

    private:
        void setSweep(int mode);
        /// The line `frames` behind the frame written last, interpolated between the two frames around that place.
        float readBehind(float frames) const;

        /// Written forwards, a frame at a time.
        std::vector<float> line;
        int writePosition = 0;
        Lowpass<float> inputFilter;
        Lowpass<Stereo> outputFilter;
        float filterCoefficient = 0.0f;
        float sampleRate = 44100.0f;
        /// The LFO, the filters and the glides are all reckoned from it.
        float inverseSampleRate = 1.0f / 44100.0f;
        /// Runs from -1 to 1.
        float phase = 0.0f;
        float phaseIncrement = 0.0f;
        RampedValue minimumFrames;
        RampedValue maximumFrames;
        RampedValue depth;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void renderChorus(const StereoBlock& block);
    void renderHiss(const StereoBlock& block);
    void renderSwitchedOff(const StereoBlock& block);

    ChorusLine chorus;
    bool on = false;
    bool hissing = false;
    /// Its target is 0 while the chorus is off.
    RampedValue mix;
};

} // namespace Nimb::T7M
