// A rotating-speaker cabinet: an overdriven amplifier, a treble horn heard by two microphones, and a bass drum.
// Audio thread.
#pragma once

#include "effects-library/blocks/filters/Lpc.h"
#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/ModulatedReads.h"

namespace Nimb::T7M {

class RotarySpeaker final : public T7Effect {
public:
    enum Parameter {
        kSpeed,
        kSlow,
        kFast,
        kXover,
        kBalance,
        kDrive,
        kWidth,
        kMix,
        kModel,
        kChorus,
        kFlaDepth,
        kChoDepth,
        kParameterCount
    };

    RotarySpeaker(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;

private:
    /// Speeds are in units of phase per tick.
    struct Rotor {
        /// The horn wraps once its phase reaches a turn, the drum once it has passed one.
        void tick(float unitsPerTurn, bool wrapAtTurn);

        float acceleration = 0.0f;
        float targetSpeed = 0.0f;
        float speed = 0.0f;
        float phase = 0.0f;
    };

    struct Microphone {
        /// Sets out for the delay and the level that are due by the next tick.
        void steer(float delayFrames, float targetLevel);
        /// Reads the tap at the head, then moves the head on by its speed.
        float play(const Ring& line);

        TapeHead head;
        float level = 0.0f;
        float levelStep = 0.0f;
        RampedValue drumGain;
    };

    struct FilterState {
        float band = 0.0f;
        float low = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void configureHornBody();
    float filterCoefficient(float radiansPerSecond, float largest) const;
    void limitCrossover();
    void updateSpeeds();
    void updateFeeds();
    void startAndPark(int frames);
    void tick();
    float overdrive(float input);
    float shapeBass(float input);
    float splitOffTreble(float input);
    float colourHorn(float treble);

    Rotor horn;
    Rotor drum;
    int tickCountdown = 1;
    /// For so many blocks the rotors take a new speed at once, so that a preset does not start by spinning up.
    int startupBlocks = 0;

    RampedValue drive;
    RampedValue driveMix;
    float driveSmoothing = 0.0f;
    float distortion = 0.0f;

    bool modelB = false;
    FilterState bass;
    float bassSmooth = 0.0f;
    float bassCoefficient = 0.0f;
    float bassSmoothCoefficient = 0.0f;
    FilterState crossover;
    /// In radians per second.
    float crossoverCorner = 0.0f;
    float crossoverCoefficient = 0.0f;
    FilterState hornFilter;
    float hornDamping = 0.0f;
    kvLpc hornBody;

    Ring line;
    Microphone left;
    Microphone right;
    float baseDelay = 0.0f;
    float dopplerFrames = 0.0f;
    /// How much a microphone hears of the other's tap, and of the undelayed horn.
    float flangerFeed = 0.0f;
    float chorusFeed = 0.0f;
    float narrowing = 0.0f;
    RampedValue balance;
    RampedValue mix;
};

} // namespace Nimb::T7M
