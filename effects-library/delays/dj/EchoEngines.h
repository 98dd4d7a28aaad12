// The pieces from which the DJ delay builds its feedback echoes, and its wait for the beat. Audio thread.
#pragma once

#include "dsp/maths/Shapers.h"
#include "effects-library/blocks/filters/Biquad.h"
#include "effects-library/delays/dj/DJLine.h"

#include <optional>

namespace Nimb::T7M::DJ {

using Fendrel::Dsp::Stereo;

/// A tap that is always fading, over 20 ms, from the delay it had to the latest one.
class CrossfadingTap {
public:
    void prepare(float sampleRate, int delayFrames);

    Stereo read(const DJLine& line, int delayFrames) {
        fade += fadeStep;
        if (fade > 1.0f) {
            fade = 0.0f;
            oldFrames = newFrames;
            newFrames = delayFrames;
        }
        return Fendrel::Dsp::blend(line.behind(oldFrames), line.behind(newFrames), fade);
    }

private:
    int oldFrames = 0;
    int newFrames = 0;
    float fade = 0.0f;
    float fadeStep = 0.0f;
};

/// A tap that slides to a new delay, and so bends the pitch as tape does.
class GlidingTap {
public:
    void prepare(float sampleRate, int delayFrames);
    /// While it is not heard, it jumps.
    Stereo read(const DJLine& line, int delayFrames, bool audible);

private:
    float frames = 0.0f;
    float glideRate = 0.0f;
};

/// Shapes what Spiral feeds back, and pushes the feedback further for as long as there is a signal.
class SpiralLoop {
public:
    /// Keeps the tuning.
    void reset(float sampleRate);
    /// `choice` runs from 0 to 2.
    void setResonance(int choice, float sampleRate);
    /// The frame to write.
    Stereo process(Stereo echo, float feedback, Stereo input);

    float extraFeedbackTarget = 0.0f;

private:
    kvBiquad lowCut;
    kvBiquad highCut;
    float extraFeedback = 0.0f;
    float coefficient = 0.0f;
    int holdFrames = 0;
    int holdLeft = 0;
};

/// The rising cutoff of TR-HPEcho.
class HighpassSweep {
public:
    void restart();
    /// `lengthChoice` runs from 0 to 8.
    void setLength(int lengthChoice, float sampleRate);
    void advance();
    /// The cutoff in Hz, when it has risen enough since the last answer.
    std::optional<float> takeNewCutoff();

private:
    float position = 0.0f;
    float appliedPosition = 0.0f;
    float increment = 0.0f;
};

/// Finds the frames at which the song crosses a multiple of some length.
class GridWatch {
public:
    bool crosses(float beat, float gridBeats);

private:
    float previousPhase = -1.0f;
};

/// Waits for the grid line on which a mode starts.
class GridStart {
public:
    bool isDue(float beat, float gridBeats) { return watch.crosses(beat, gridBeats); }
    /// Also lets a whole loop go by, of which the first half may lie before the wait began.
    bool isDueAfterLoop(float beat, float loopBeats, float beatsPerFrame);

private:
    GridWatch watch;
    std::optional<float> elapsedBeats;
};

/// The echo time of Time Sweep, which grows with every eighth of a beat.
class TimeSweep {
public:
    double beats() const;
    /// Answers whether a step was taken in this frame.
    bool advance(float beat, float speed);

private:
    float index = 0.0f;
    GridWatch watch;
};

} // namespace Nimb::T7M::DJ
