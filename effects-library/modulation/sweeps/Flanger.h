// A stereo flanger with saturating feedback, tempo sync, and a trigger that restarts the sweep. Audio thread.
#pragma once

#include "effects-library/framework/T7Effect.h"
#include "effects-library/modulation/ModulatedReads.h"
#include "effects-library/modulation/sweeps/SweepParts.h"

namespace Nimb::T7M {

class Flanger final : public T7Effect {
public:
    /// Its timing follows the song position in the host record.
    static constexpr bool kFollowsHostPosition = true;

    enum Parameter {
        kTrigger,
        kSync,
        kRate,
        kDepth,
        kPreDelay,
        kFeedback,
        kInvert,
        kLowCut,
        kLfoWave,
        kLfoPhase,
        kMix,
        kParameterCount
    };

    Flanger(kvDSP_Parent* parent, const T7HostInfo* host);

    void processBlock(const StereoBlock& block) override;
    void hostChanged(int flags, double value) override;
    /// `kTameTailCommand`: lowers a feedback that would ring for ever.
    bool handleCommand(int code, const void* data, int size) override;

private:
    struct Channel {
        Ring line;
        TrebleEmphasis wet;
    };

    void prepare() override;
    void applyParameter(int index, float value) override;
    void updateRate();
    void updateMix(float amount);
    void followTrigger(int frames);
    bool isLockedToSong() const { return lfo.synced && !triggered; }
    /// What the lock adds to the increment of the sweep for a block, to pull it to where it belongs in the song.
    float lockCorrection() const;
    bool isRamping() const;
    float delayAt(float phase) const;

    Channel left;
    Channel right;
    Fendrel::Dsp::Stereo lowCutState;
    float lowCutCoefficient = 0.0f;
    SyncableLfo lfo;
    bool trigger = false;
    /// A sweep that was once restarted by hand no longer follows the song position.
    bool triggered = false;
    float triggerEnvelope = 0.0f;
    /// Whether the last block processed ramped. It holds an ended tail for the next block, also when the delays came
    /// within reach during the last one. A feedback tamed since then is not counted: it moves in the next block that
    /// runs, but does not keep an ended tail running for itself.
    bool movedInLastBlock = false;
    NotchMix mix;
    RampedValue preDelayFrames;
    RampedValue depthFrames;
    RampedValue feedback;
    RampedValue phaseOffset;
    RampedValue shape;
};

} // namespace Nimb::T7M
