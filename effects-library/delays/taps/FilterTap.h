// One tap of the filter-tap delay: a read of the line, a resonant filter, a level and a pan. Audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/Ring.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

/// A delay that changes by a crossfade. A further change waits for the running one.
class FadingDelay {
public:
    void snap() {
        oldFrames = newFrames = targetFrames;
        fade.snap();
    }
    /// Answers whether the block is one of a crossfade.
    bool beginBlock(float rampFactor);

    /// Once a frame. `age` is added to the delay.
    template <bool Fading>
    float read(const Ring& line, int age = 0) {
        if constexpr (Fading) {
            const float sample = Fendrel::Dsp::blend(line[oldFrames + age], line[newFrames + age], fade.current);
            fade.next();
            return sample;
        }
        return line[newFrames + age];
    }

    int targetFrames = 0;

private:
    int oldFrames = 0;
    int newFrames = 0;
    RampedValue fade{.target = 1.0f, .current = 1.0f};
};

class FilterTap {
public:
    enum class Mode { off, lowpass, bandpass, highpass };

    /// Starts afresh at the present settings, from silence.
    void restart();
    /// `frequency` is a share of the sample rate, and `newDamping` is 1/Q.
    void tune(float frequency, float newDamping);
    /// Adds the tap to the block's output. The line must already hold the whole block.
    void process(const Ring& line, const StereoBlock& block, float cutoffScale, float rampFactor);

    FadingDelay delay;
    Mode mode = Mode::off;
    /// Negative inverts.
    float level = 0.0f;
    RampedValue pan;

private:
    /// A Chamberlin state-variable filter.
    struct Filter {
        template <Mode Type>
        float process(float input);

        float coefficient = 0.0f;
        float damping = 1.0f;
        float low = 0.0f;
        float band = 0.0f;
        float previousInput = 0.0f;
    };

    /// The tap's level, evened out for what the filter's type, tuning and resonance do to it.
    float compensatedLevel() const;
    void clearIdleStates();
    template <bool Ramping>
    void renderActiveMode(const Ring& line, const StereoBlock& block);
    template <bool Ramping, Mode Type>
    void render(const Ring& line, const StereoBlock& block);

    /// It follows `mode` once the tap has faded out.
    Mode activeMode = Mode::off;
    Filter filter;
    float cutoffCoefficient = 0.0f;
    RampedValue gain;
    bool needsRestart = false;
};

} // namespace Nimb::T7M
