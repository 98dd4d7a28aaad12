// What the stereo echoes share: a line whose taps change through a crossfade, the filter of the repeats, the levels
// that follow the crossfade, and the loop that runs them. Audio thread.
#pragma once

#include "effects-library/delays/EchoLine.h"
#include "effects-library/framework/T7Effect.h"

namespace Nimb::T7M {

/// For an echo whose levels do not follow its input.
struct NoDynamics {
    void follow(Fendrel::Dsp::Stereo) {}
    void reset() {}
    float feedbackGain() const { return 1.0f; }
    float wetGain() const { return 1.0f; }
};

class EchoEffect : public T7Effect {
public:
    /// A synced echo follows the tempo through a crossfade.
    void hostChanged(int /*flags*/, double /*value*/) override {
        if (!synced)
            return;
        updateTaps();
        line.requestFade();
    }

protected:
    using T7Effect::T7Effect;

    /// How the repeats of a line that is not mono are written, and how the echo is heard.
    struct Routing {
        /// Each channel's repeat goes into the other channel's line: each side is written as its own sum less the
        /// difference of the two sums, left - (left - right) and (left - right) + right, which rounds as a mix of the
        /// sides does rather than as a plain exchange.
        bool swapsRepeats = false;
        /// The echo is heard through `narrowing`.
        bool narrowsEcho = true;
        /// The anti-denormal offset of each side is written through `writeGain`, and so fades in with the rest.
        bool offsetFadesIn = false;
    };

    /// Sets `line.target` from the parameters.
    virtual void updateTaps() = 0;

    /// With `Mono` the line takes the mono sum of the input and the repeat of its longer side, so that the repeats
    /// change sides; else each channel takes its own. `dynamics` hears every input frame, and scales the feedback and
    /// the wet level. Every level that has a step moves through a crossfade.
    template <bool Mono, bool Fading, typename Dynamics>
    void render(const StereoBlock& block, Dynamics& dynamics, Routing routing);

    EchoLine line;
    EchoFilter filter;
    bool synced = true;
    /// Fades in what is written into the line, after `prepare`.
    RampedValue writeGain{.target = 1.0f};
    RampedValue feedbackLeft;
    RampedValue feedbackRight;
    /// 0 keeps the echo's width, 0.5 makes it mono.
    RampedValue narrowing;
    RampedValue dry;
    RampedValue wet;
};

template <bool Mono, bool Fading, typename Dynamics>
void EchoEffect::render(const StereoBlock& block, Dynamics& dynamics, Routing routing) {
    using Fendrel::Dsp::Stereo;
    // Copies can stay in registers while the line is written.
    EchoLine::Run run(line);
    EchoFilter echoFilter = filter;
    Dynamics follower = dynamics;
    RampedValue sendGain = writeGain, leftFeedback = feedbackLeft, rightFeedback = feedbackRight,
                narrowness = narrowing, dryGain = dry, wetGain = wet;
    for (int frame = 0; frame < block.frames;) {
        const int stretch = run.beginStretch<Fading>(block.frames - frame);
        for (int inStretch = 0; inStretch < stretch; ++inStretch, ++frame) {
            if constexpr (Fading)
                advanceRamps(leftFeedback, rightFeedback, narrowness, dryGain, wetGain);
            const Stereo input(block.inLeft[frame], block.inRight[frame]);
            const Stereo echo = echoFilter.process(run.read<Fading>(inStretch));
            follower.follow(input);

            Stereo sent;
            if constexpr (Mono) {
                // One sum for both sides, so that the line is mono to the bit.
                const float mono = (input.left() + input.right()) * 0.5f +
                                   run.longerSide<Fading>(echo) * leftFeedback.current * follower.feedbackGain();
                sent = Stereo(mono, mono);
            } else {
                sent = input + echo * Stereo(leftFeedback.current, rightFeedback.current) * follower.feedbackGain();
                if (routing.offsetFadesIn)
                    sent = sent + kAntiDenormal;
                if (routing.swapsRepeats) {
                    const float difference = sent.left() - sent.right();
                    sent = Stereo(sent.left() - difference, difference + sent.right());
                }
            }
            const float gain = sendGain.next();
            run.write(inStretch, Mono || !routing.offsetFadesIn ? sent * gain + kAntiDenormal : sent * gain);

            const Stereo heard = routing.narrowsEcho ? narrowed(echo, narrowness.current) : echo;
            const Stereo output = heard * (wetGain.current * follower.wetGain()) + input * dryGain.current;
            block.outLeft[frame] = output.left();
            block.outRight[frame] = output.right();
        }
        run.endStretch(stretch);
    }
    run.finish();
    filter = echoFilter;
    dynamics = follower;
    writeGain = sendGain;
    feedbackLeft = leftFeedback;
    feedbackRight = rightFeedback;
    narrowing = narrowness;
    dry = dryGain;
    wet = wetGain;
}

} // namespace Nimb::T7M
