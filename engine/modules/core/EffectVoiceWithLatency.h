#pragma once

// The voice of an effect that works on blocks of one fixed length, whatever the host sends. Its wet signal is one such
// block late. Audio thread, except for `setLatency`.

#include "engine/modules/core/MvnVoice.h"

#include <array>
#include <vector>

namespace Mvn {

class EffectVoiceWithLatency : public MvnVoice {
public:
    explicit EffectVoiceWithLatency(MvnPlugin& owningModule);

    /// The block length becomes the largest power of two that is not above `frames`. Unless `frames` is the present
    /// length, this clears the delay and may allocate.
    void setLatency(int frames);
    int getLatency() const { return static_cast<int>(collected[0].size()); }
    /// Whether the dry signal is held back to line up with the wet one.
    void setDelayDrySignal(bool shouldDelay) { alsoDelayDrySignal = shouldDelay; }
    void clearDelay();

    void resetDsp() override { clearDelay(); }
    bool process(float** inputs, float** outputs, int offset, int count) override;

protected:
    /// Turns one block of input into one of wet signal. False ends the voice.
    virtual bool processFixedBlock(float** inputs, float** outputs, int length) = 0;
    /// Collects `count` frames, which fit into the present block, and plays as many of the previous one.
    virtual void renderDelayedOutput(float** inputs, float** outputs, int offset, int count);

private:
    using StereoBlock = std::array<std::vector<float>, 2>;

    bool finishBlock();

    StereoBlock collected;
    StereoBlock processed;
    int position = 0;
    bool alsoDelayDrySignal = false;
};

} // namespace Mvn
