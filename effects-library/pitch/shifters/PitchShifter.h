// A time-domain pitch shifter: a delay line read at the pitch ratio, spliced by whole periods of the input.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/pitch/AveragedMix.h"
#include "effects-library/pitch/shifters/PeriodDetector.h"
#include "effects-library/pitch/shifters/SplicedTap.h"

namespace Nimb::T7M {

class PitchShifter final : public T7Effect {
public:
    enum Parameter { kShift, kMode, kMix, kParameterCount };

    PitchShifter(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    /// `kReverbModeCommand` and `kNormalModeCommand`.
    bool handleCommand(int code, const void* data, int size) override;
    void idle() override {}

private:
    /// A new mode needs a new ring, so the whole output dips to silence around the change, and stays silent while
    /// the ring is cleared.
    class ModeChange {
    public:
        void fadeOut(float fadeStep);
        void fadeIn(float fadeStep);
        /// Ends a fade-out at once.
        void skipFadeOut();
        void startClearing() { state = State::clearing; }
        bool isSteady() const { return state == State::steady; }
        bool isSilent() const { return state == State::silent; }
        bool isClearing() const { return state == State::clearing; }
        float nextGain();

    private:
        enum class State { steady, fadingOut, silent, clearing, fadingIn };

        State state = State::steady;
        float gain = 1.0f;
        float step = 0.0f;
    };

    /// A change between shifting up and down passes through the unshifted input, which hides the jump of the tap.
    struct Turn {
        bool running = false;
        float amount = 0.0f;
        float step = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void layOutForMode(bool lazily);
    void followMode();
    void followShift(int frames);
    void steerUpward();
    void steerDownward();
    Stereo continueTurn(Stereo shifted, Stereo input);

    int mode = 0;
    int modeInUse = 0;
    bool reverbMode = false;
    ModeChange modeChange;
    float modeFadeStep = 0.0f;

    AveragingRing<Stereo> ring;
    /// All three in frames.
    float ringLength = 0.0f;
    float maxDelay = 0.0f;
    float grainLength = 0.0f;
    bool keepFar = false;
    PeriodDetector detector;
    SplicedTap tap;

    /// Pitch ratios less 1: the one asked for, the one that glides towards it, and the one heard in this block.
    float shiftTarget = 0.0f;
    float shiftInUse = 0.0f;
    float heldShift = 0.0f;
    bool upward = true;
    Turn turn;
    AveragedMix mix;
};

} // namespace Nimb::T7M
