// The four ways in which the DJ delay replays what lies behind a captured point of its line. Each is silent until
// `start`, and then gives a frame with every `next`. Audio thread.
#pragma once

#include "dsp/maths/Clamp.h"
#include "effects-library/delays/dj/DJLine.h"
#include "effects-library/delays/dj/RepeatTables.h"

#include <optional>

namespace Nimb::T7M::DJ {

using Fendrel::Dsp::Stereo;

/// The length of the crossfade that hides a jump.
constexpr double kJumpSeconds = 0.005;
/// The longer fades: of a hit, and of a pitch step, which begins this long ahead of its beat at normal speed.
constexpr double kLongFadeSeconds = 0.01;

/// What the engines follow. The controls may change it while one plays.
struct RepeatSettings {
    double loopBeats = 1.0;
    /// At the present tempo.
    double framesPerBeat = 0.0;

    std::span<const Hit> hits;
    /// The share of a hit that sounds.
    float cutFraction = 1.0f;
    bool triplets = false;

    Scale scale = chromaticScale();
    int stepsPerRepeat = 1;
    float levelPerStep = 1.0f;

    /// The length of the fastest repeat, as a share of the loop.
    float finalPeriod = 1.0f;
    float approach = 0.0f;
};

/// The end of the audio to repeat, and the tempo at which it was played.
struct Capture {
    /// The frames of a beat in a loop of this length, halved until the loop fits the line.
    double beatFrames(double loopBeats) const;
    int loopFrames(double loopBeats) const { return static_cast<int>(loopBeats * beatFrames(loopBeats)); }

    int point = 0;
    double framesPerBeat = 0.0;
    double longestLoopFrames = 0.0;
    float sampleRate = 0.0f;
};

/// A straight line that stays within 0..1.
struct UnitRamp {
    float advance() { return position = Fendrel::Dsp::clampUnit(position + step); }

    float position = 1.0f;
    float step = 0.0f;
};

/// Reads at normal speed. After a jump, the old position plays on while it fades.
class JumpingHead {
public:
    void startAt(int newPosition, float sampleRate);
    void jumpTo(int newPosition);
    int getPosition() const { return position; }
    Stereo next(const DJLine& line);

private:
    int position = 0;
    int oldPosition = 0;
    UnitRamp fade;
};

/// Reads at any speed. It does not interpolate: the grit is part of the sound. The head moves a whole frame a frame
/// and gathers what its speed adds or takes away in a single-precision offset, which the read truncates.
struct VarispeedHead {
    Stereo read(const DJLine& line) const;
    /// `lineLength` keeps the position within reach of the line.
    void advance(int lineLength) {
        if (++position >= lineLength)
            position -= lineLength;
        offset += speedOffset;
    }
    float speed() const { return speedOffset + 1.0f; }

    int position = 0;
    float offset = 0.0f;
    /// The speed less 1.
    float speedOffset = 0.0f;
};

/// Retriggers the loop in a rhythm, then lets it die away.
class PatternEngine {
public:
    void start(const Capture& capture, const RepeatSettings& settings);
    /// Every frame, whether or not the pattern is heard, and ahead of `next`.
    void advanceEnvelopes() {
        hitEnvelope.advance();
        cutEnvelope.advance();
    }
    Stereo next(const DJLine& line, const RepeatSettings& settings);

private:
    enum class Stage { stopped, pattern, dyingAway };

    void playNextHit(const RepeatSettings& settings);
    void repeatQuieter();
    void scheduleCut(double hitBeats, const RepeatSettings& settings);

    Stage stage = Stage::stopped;
    JumpingHead head;
    double beatFrames = 0.0;
    int loopStart = 0;
    int loopEnd = 0;
    int nextJump = 0;
    std::size_t nextHit = 0;

    /// Fades a hit out ahead of a quieter one, and that one in.
    UnitRamp hitEnvelope{.position = 0.0f};
    std::optional<int> fadeOutPoint;
    int hitFadeFrames = 1;
    /// Shortens the hits.
    UnitRamp cutEnvelope;
    std::optional<int> cutPoint;
    float cutFadeStep = 0.0f;

    float hitLevel = 1.0f;
    float smoothedHitLevel = 1.0f;
    float cycleLevel = 1.0f;
    float smoothedCycleLevel = 1.0f;
};

/// Plays each repeat at the next pitch of a scale. It is cut into steps, so that it keeps time at any pitch.
class PitchStepEngine {
public:
    void start(const Capture& newCapture, const RepeatSettings& settings);
    Stereo next(const DJLine& line, const RepeatSettings& settings);

private:
    void playNextStep(const RepeatSettings& settings);
    void followNewTime(const RepeatSettings& settings);
    bool stepRunsPastLoop() const;
    void beginRepeat(const RepeatSettings& settings);
    double stepFramesOf(const RepeatSettings& settings) const;

    bool playing = false;
    Capture capture;
    VarispeedHead head;
    VarispeedHead oldHead;
    float level = 0.0f;
    float oldLevel = 0.0f;
    UnitRamp fade;
    int loopStart = 0;
    double stepFrames = 0.0;
    int stepCount = 1;
    int step = 0;
    /// Whether the time changed while this repeat played.
    bool retimed = false;
    std::size_t scaleStep = 0;
    int framesToNextStep = 0;
};

/// Plays the loop faster each time, and fades it once it is near its final speed.
class SpeedUpEngine {
public:
    void start(const Capture& newCapture, const RepeatSettings& settings);
    Stereo next(const DJLine& line, const RepeatSettings& settings);
    float getLevel() const { return level; }

private:
    void beginRepeat(const RepeatSettings& settings);

    Capture capture;
    VarispeedHead head;
    VarispeedHead oldHead;
    UnitRamp fade;
    float period = 1.0f;
    float level = 0.0f;
    float decay = 1.0f;
    int framesToNextRepeat = 0;
};

/// Loops for as long as it is asked to. A loop that is made shorter keeps its start.
class RollEngine {
public:
    void start(const Capture& newCapture, double initialBeats, const RepeatSettings& settings);
    Stereo next(const DJLine& line, const RepeatSettings& settings);
    bool isPlaying() const { return playing; }

private:
    /// Answers where the repeat starts.
    int planRepeat(const RepeatSettings& settings);

    bool playing = false;
    Capture capture;
    JumpingHead head;
    double firstLoopBeats = 0.0;
    int nextJump = 0;
};

} // namespace Nimb::T7M::DJ
