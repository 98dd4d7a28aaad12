// The read position of a delay-line pitch shifter. It drifts by the shift, the pitch ratio less 1, at every frame, and
// its owner splices it to a new position before it runs out of room.
#pragma once

#include <algorithm>

namespace Nimb::T7M {

class SplicedTap {
public:
    void jumpTo(float newDelay) {
        *this = {};
        delay = newDelay;
    }

    float delayFrames() const { return delay; }
    bool isSplicing() const { return fadeIncrement != 0.0f; }

    void drift(float shift) {
        delay -= shift;
        fadePhase += fadeIncrement;
    }

    /// Ends a splice whose fade is over, or whose old position is `outOfRoom`. Answers whether it did.
    bool finishSplice(float shift, bool outOfRoom) {
        if (!isSplicing() || (fadePhase < 1.0f && !outOfRoom))
            return false;
        jumpTo(nextDelay - shift);
        return true;
    }

    void spliceTo(float newDelay, float fadeFrames) {
        nextDelay = newDelay;
        fadeIncrement = fadePhase = 1.0f / fadeFrames;
    }

    /// Whether a tap that rises by `shift` must be spliced now if a fade of `grainFrames` is to end in time.
    bool nearsWritePosition(float shift, float grainFrames) const {
        // A hundredth of a grain more than the drift over a grain, so that a tap that barely rises still splices.
        constexpr float kMargin = 0.01f;
        return shift > 0.0f && delay < (shift + kMargin) * grainFrames;
    }

    /// Splices a rising tap back to `newDelay`, or by further `period`s where that leaves no room for two fades.
    void spliceBack(float newDelay, float shift, float grainFrames, float period, float maxDelay) {
        const bool hurried = shift > 0.0f && delay < grainFrames * shift;
        const float fadeFrames = hurried ? fadeWithin(delay / shift) : grainFrames;
        while (newDelay < 2.0f * fadeFrames * shift)
            newDelay += period;
        spliceTo(std::min(newDelay, maxDelay), fadeFrames);
    }

    /// The length of a fade that ends safely before `framesLeft` have passed.
    static float fadeWithin(float framesLeft) {
        // It ends a tenth early.
        constexpr float kShareOfFramesLeft = 0.9f;
        return std::max(framesLeft * kShareOfFramesLeft, 1.0f);
    }

    /// This frame's sample. `readAt` gives the recording at a delay. A fade weighs the outgoing tap by a smoothstep of
    /// what is left of it.
    template <typename Reader>
    auto read(float shift, const Reader& readAt) {
        return readFading(shift, readAt, [](auto difference, float remaining) {
            return difference * (remaining * remaining * (3.0f - 2.0f * remaining));
        });
    }

    /// As `read`, with the outgoing tap's lead scaled by the square of what is left of the fade, then by 3 less twice
    /// what is left.
    template <typename Reader>
    auto readScalingInTurn(float shift, const Reader& readAt) {
        return readFading(shift, readAt, [](auto difference, float remaining) {
            return difference * (remaining * remaining) * (3.0f - 2.0f * remaining);
        });
    }

private:
    template <typename Reader, typename Scale>
    auto readFading(float shift, const Reader& readAt, const Scale& scaleLead) {
        const auto outgoing = readAt(delay);
        if (fadePhase >= 1.0f)
            return outgoing;
        nextDelay -= shift;
        const auto incoming = readAt(nextDelay);
        return incoming + scaleLead(outgoing - incoming, 1.0f - fadePhase);
    }

    float delay = 0.0f;
    float nextDelay = 0.0f;
    float fadeIncrement = 0.0f;
    float fadePhase = 1.0f;
};

} // namespace Nimb::T7M
