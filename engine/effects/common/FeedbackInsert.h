#pragma once

// A voice's feedback plug-in as a stage of a loop that works frame by frame. Audio thread.

#include "dsp/maths/VSimd.h"
#include "engine/modules/core/MvnVoice.h"

namespace Mvn {

/// Make one for each block. Without a plug-in, or with a bypassed one, it changes nothing.
class FeedbackInsert {
public:
    explicit FeedbackInsert(const MvnVoice& owner) : effect(owner.getRunningFeedbackVoice()) {}

    /// Whether `process` changes anything.
    bool isActive() const { return effect != nullptr; }

    Fendrel::Dsp::Stereo process(Fendrel::Dsp::Stereo frame) const {
        if (!effect) [[likely]]
            return frame;
        float left = frame.left();
        float right = frame.right();
        float* channels[] = {&left, &right};
        effect->process(channels, channels, 0, 1);
        return {left, right};
    }

private:
    MvnVoice* effect = nullptr;
};

} // namespace Mvn
