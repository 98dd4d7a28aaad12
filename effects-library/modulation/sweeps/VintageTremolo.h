// A tremolo or auto-pan, with a sine wave or with a square wave that lags like an optical cell. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

class VintageTremolo final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter { kDepth, kSync, kRate, kShape, kSyncPhase, kMode, kParameterCount };

    VintageTremolo(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;

private:
    struct SquareEdges {
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        /// The share of the cycle at full gain.
        float duty = 0.0f;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateRate();
    void updateEdges();
    void renderSquare(const StereoBlock& block);
    void renderSine(const StereoBlock& block);

    bool square = false;
    bool sync = false;
    /// Phases run from 0 to 1.
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float syncPhase = 0.0f;
    float rightOffset = 0.0f;
    double cyclesPerBeat = 0.0;
    SquareEdges edges;
    float squareFloor = 0.0f;
    RampedValue sineDepth;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

} // namespace Nimb::T7M
