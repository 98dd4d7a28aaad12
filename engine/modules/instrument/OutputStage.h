#pragma once

// The last thing that the instrument does to a block: dry/wet, level, pan, and the fade of an instrument that has
// stepped down. Audio thread, or under the edit lock.

#include "dsp/smoothing/CountedRamp.h"
#include "dsp/smoothing/Dezipper.h"
#include "engine/base/threads/Relaxed.h"

namespace Mvn {

class OutputStage {
public:
    /// What becomes of the instrument's input.
    enum class Mix {
        WetOnly,   ///< A synthesizer: it is not heard.
        Crossfade, ///< "Wet" goes from the input to the processed signal.
        AddWet,    ///< The input stays, and "Wet" is the level of the processed signal.
    };

    void setMix(Mix newMix) { mix = newMix; }
    void setSampleRate(float sampleRate);

    void setVolume(float gain) {
        volume = gain;
        gainsMoved = true;
    }
    /// Constant power, with a gain of 1 at the centre.
    void setPan(float pan);
    void setWet(float amount) { wet.setTarget(amount); }

    /// Ends all glides at their targets.
    void snap();
    /// Once per control period: ends the glides that have arrived.
    void settle();

    /// Prepares a fade to silence, which moves on in the blocks that are processed as `fading`.
    void startFade(float sampleRate);
    /// Any thread.
    bool isFadeRunning() const { return fadeRunning; }

    /// Aims the gains as a block would, and says whether the block would then find nothing gliding. A fade is the
    /// caller's to rule out.
    bool holdsStill();

    /// Both buffers have two channels of `count` frames.
    void process(const float* const* dry, float* const* outputs, int count, bool fading);
    /// `process` of outputs that would hold nothing but a copy of `dry`, in a block that `holdsStill` and does not
    /// fade. The outputs need not hold it: they are only written.
    void processCopyOfDry(const float* const* dry, float* const* outputs, int count);

private:
    void aimGains();
    static void aimGain(Fendrel::Dsp::Dezipper& smoother, float target);
    /// While no glide or fade runs.
    void processSteady(const float* const* processed, const float* const* dry, float* const* outputs, int count);
    void mixDry(const float* const* dry, float* const* outputs, int count, Mix how);
    void applyGains(float* const* outputs, int count);
    void applyFade(float* const* outputs, int count);

    Mix mix = Mix::WetOnly;
    float volume = 1.0f;
    float panLeftGain = 1.0f;
    float panRightGain = 1.0f;
    Fendrel::Dsp::Dezipper leftGain;
    Fendrel::Dsp::Dezipper rightGain;
    Fendrel::Dsp::Dezipper wet;
    /// Since the gains were last aimed.
    bool gainsMoved = true;
    Fendrel::Dsp::CountedRamp fade{1.0f};
    Fendrel::Relaxed<bool> fadeRunning = false;
};

} // namespace Mvn
