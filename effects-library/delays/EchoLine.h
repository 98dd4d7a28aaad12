// The stereo line of an echo, with one tap for each output. A tap never slides: the old one fades into the new one.
// Audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/SampleBuffer.h"
#include "effects-library/blocks/filters/BandFilter.h"
#include "effects-library/framework/RampedValue.h"

#include <algorithm>
#include <type_traits>

namespace Nimb::T7M {

/// How far each output reads behind the write position, in samples of the interleaved line. An even distance reads
/// the left channel, an odd one the right.
struct EchoTaps {
    int left = 0;
    int right = 0;
};

class EchoLine {
public:
    using Stereo = Fendrel::Dsp::Stereo;

    /// Makes the line silent.
    void resize(int frames);
    void clear() { buffer.clear(); }
    int frames() const { return buffer.length() / 2; }

    /// A synced time in frames, halved until the line holds it.
    float fit(double timeFrames) const;
    /// Each output reads its own channel. The times are cut to whole frames that lie within the line.
    EchoTaps straightTaps(float leftFrames, float rightFrames) const;
    /// As `straightTaps`, with one side shortened to as little as half by the value of a ratio parameter.
    EchoTaps ratioTaps(float timeFrames, float ratio) const;

    /// The next crossfade goes to these taps.
    EchoTaps target;
    /// Each output reads the other channel, for which both taps must be the same odd distance. The right one then
    /// comes a frame early, but never from the frame about to be written.
    bool crossed = false;

    /// The crossfade starts with the next block, or after the running one.
    void requestFade() { fadeRequested = true; }
    bool isFading() const { return fadeRequested || fade != 0.0f; }
    /// Jumps to the target, and forgets any crossfade.
    void snap();

    /// Opens a block while `isFading`. Each of `values` is set to arrive at its target as the crossfade ends.
    template <typename... Values>
    void beginFadeBlock(float stepPerFrame, int blockFrames, Values&... values) {
        [[maybe_unused]] const float remaining = startFadeBlock(stepPerFrame, blockFrames);
        // The distance times the frame's step, over what is left of the way.
        ((values.step = (values.target - values.current) * fadeStep / remaining), ...);
    }
    /// Closes that block.
    template <typename... Values>
    void endFadeBlock(Values&... values) {
        if (fade <= kFadeEnd)
            return;
        taps = incoming;
        fade = 0.0f;
        snapRamps(values...);
    }

    /// Reads and writes the line for one block.
    class Run;

private:
    static constexpr float kFadeEnd = 0.99f;

    /// Sets the step of a frame, and answers how much of the way is left.
    float startFadeBlock(float stepPerFrame, int blockFrames);

    kvSampleBuffer buffer;
    EchoTaps taps;
    EchoTaps incoming;
    bool fadeRequested = false;
    float fade = 0.0f;
    float fadeStep = 0.0f;
};

/// The line for one block, in stretches of frames in which no place wraps. It holds the position and the crossfade as
/// copies, which can stay in registers while the line is written; `finish` hands them back. `Fading` is that of the
/// block.
class EchoLine::Run {
public:
    explicit Run(EchoLine& line)
        : line(line), samples(line.buffer.samples()), length(line.buffer.length()), position(line.buffer.position),
          taps(line.taps), incoming(line.incoming), crossed(line.crossed), fade(line.fade), fadeStep(line.fadeStep) {}

    /// Starts a stretch of at most `frames` frames, and answers how many it has.
    template <bool Fading>
    int beginStretch(int frames) {
        int count = std::min(frames, (length - position) / 2);
        const auto place = [&](int distance) {
            const int index = position - distance;
            const int wrapped = index < 0 ? index + length : index;
            count = std::min(count, (length - 1 - wrapped) / 2 + 1);
            return samples + wrapped;
        };
        current = {place(taps.left), place(rightDistance(taps.right))};
        if constexpr (Fading)
            next = {place(incoming.left), place(rightDistance(incoming.right))};
        written = samples + position;
        return count;
    }

    /// Frame `frame` of the stretch. Once a frame, before `write`.
    template <bool Fading>
    Stereo read(int frame) {
        if constexpr (Fading) {
            fade += fadeStep;
            return Fendrel::Dsp::blend(current.at(frame), next.at(frame), fade);
        }
        return current.at(frame);
    }

    /// The side of `echo` whose delay is the longer one.
    template <bool Fading>
    float longerSide(Stereo echo) const {
        const auto sideOf = [echo](EchoTaps pair) { return pair.left > pair.right ? echo.left() : echo.right(); };
        return Fading ? Fendrel::Dsp::blend(sideOf(taps), sideOf(incoming), fade) : sideOf(taps);
    }

    void write(int frame, Stereo value) {
        written[2 * frame] = value.left();
        written[2 * frame + 1] = value.right();
    }

    void endStretch(int frames) {
        position += 2 * frames;
        if (position == length)
            position = 0;
    }

    void finish() {
        line.buffer.position = position;
        line.fade = fade;
    }

private:
    /// Crossed, the right output reads the left channel a frame more recent than its tap. From a tap of one frame that
    /// would be the frame about to be written, the oldest of the line, so it reads the frame before. A tap of one frame
    /// can also be in use when the line starts to cross, as one set for reading straight.
    int rightDistance(int tap) const { return crossed ? std::max(tap - 1, 2) : tap; }

    struct Places {
        Stereo at(int frame) const { return {left[2 * frame], right[2 * frame]}; }

        const float* left = nullptr;
        const float* right = nullptr;
    };

    EchoLine& line;
    float* const samples;
    const int length;
    int position;
    const EchoTaps taps;
    const EchoTaps incoming;
    const bool crossed;
    float fade;
    const float fadeStep;
    Places current;
    Places next;
    float* written = nullptr;
};

/// Both take the value of a parameter: 20 Hz to 1 kHz, and 1 to 20 kHz with the very top switching it off.
/// The first two take the sample period, the other two the sample rate.
void setEchoLowCut(kvBandFilter& filter, float value, float inverseSampleRate);
void setEchoHighCut(kvBandFilter& filter, float value, float inverseSampleRate);
void setEchoLowCutOverRate(kvBandFilter& filter, float value, float sampleRate);
void setEchoHighCutOverRate(kvBandFilter& filter, float value, float sampleRate);

/// That low cut and high cut, for stereo repeats: the filter of each side, both in one register.
class EchoFilter {
public:
    void setLowCut(float value, float inverseSampleRate);
    void setHighCut(float value, float inverseSampleRate);
    /// From a corner in Hz, for controls with a law of their own.
    void setLowCutHz(float hz, float inverseSampleRate) { tuning.setLowCut(hz, inverseSampleRate); }
    void setHighCutHz(float hz, float inverseSampleRate) { tuning.setHighCut(hz, inverseSampleRate); }
    void openHighCut() { tuning.highCutCoefficient = 1.0f; }
    /// Keeps the tuning.
    void reset() { highState = lowState = 0.0f; }

    /// Each side as `kvBandFilter::process`.
    Fendrel::Dsp::Stereo process(Fendrel::Dsp::Stereo input) {
        highState += (input - highState) * tuning.highCutCoefficient;
        lowState += (highState - lowState) * tuning.lowCutCoefficient;
        return highState - lowState;
    }

private:
    /// Holds the coefficients of both sides; its own states are not used.
    kvBandFilter tuning;
    Fendrel::Dsp::Stereo highState;
    Fendrel::Dsp::Stereo lowState;
};

/// An amount of 0 keeps the width, and 0.5 makes the pair mono.
inline Fendrel::Dsp::Stereo narrowed(Fendrel::Dsp::Stereo pair, float amount) {
    return Fendrel::Dsp::blend(pair, pair.swapped(), amount);
}

/// Calls `kernel` with the two switches as compile-time constants.
template <typename Kernel>
void runKernel(bool first, bool second, Kernel kernel) {
    constexpr std::true_type kOn;
    constexpr std::false_type kOff;
    if (first)
        second ? kernel(kOn, kOn) : kernel(kOn, kOff);
    else
        second ? kernel(kOff, kOn) : kernel(kOff, kOff);
}

} // namespace Nimb::T7M
