// The 20 ms fades that hide a change which would otherwise click.
#pragma once

#include <algorithm>

namespace Nimb::T7M {

/// Falls from 1 to 0. It aims below 0, so that it arrives although it is exponential.
class FadeCurve {
public:
    /// Also ends a running fade.
    void prepare(float sampleRate) {
        rate = kRateHz / sampleRate;
        position = 0.0f;
    }
    void start() { position = 1.0f; }
    float next() { return position = std::max(position + (kAim - position) * rate, 0.0f); }
    bool hasEnded() const { return position == 0.0f; }

private:
    static constexpr float kRateHz = 89.37601f;
    static constexpr float kAim = -0.2f;

    float rate = kRateHz / 44100.0f;
    float position = 0.0f;
};

/// Fades a signal out, lets the owner apply its pending changes in the silence, and fades back in.
class ChangeFade {
public:
    /// `lowestGain` is what remains of the signal between the two halves.
    explicit ChangeFade(float lowestGain = 0.0f) : lowestGain(lowestGain) {}

    /// Also forgets any fade and request.
    void prepare(float sampleRate) {
        curve.prepare(sampleRate);
        stage = Stage::idle;
        requested = false;
    }
    void requestChange() { requested = true; }
    bool isFading() const { return stage != Stage::idle; }
    bool isBusy() const { return requested || isFading(); }

    /// The gain for the next sample, while `isFading`.
    float nextGain() { return curve.next() * slope + offset; }
    /// Holds the gain at 0 for the rest of the running half.
    void mute() { offset = slope = 0.0f; }

    /// Call it after each block. True means that the signal is down and the changes are due now.
    bool endBlock() {
        if (stage == Stage::idle) {
            if (requested)
                startHalf(Stage::fadingOut, 1.0f, lowestGain);
        } else if (curve.hasEnded()) {
            if (stage == Stage::fadingOut) {
                requested = false;
                startHalf(Stage::fadingIn, lowestGain, 1.0f);
                return true;
            }
            stage = Stage::idle;
        }
        return false;
    }

private:
    enum class Stage { idle, fadingOut, fadingIn };

    void startHalf(Stage half, float fromGain, float toGain) {
        stage = half;
        offset = toGain;
        slope = fromGain - toGain;
        curve.start();
    }

    FadeCurve curve;
    Stage stage = Stage::idle;
    bool requested = false;
    float lowestGain;
    float offset = 0.0f;
    float slope = 0.0f;
};

} // namespace Nimb::T7M
