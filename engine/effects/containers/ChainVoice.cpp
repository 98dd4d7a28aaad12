/*
 * Runs a block through the effects of a chain in one of four routings and blends the result with
 * the dry signal. `process` first lets bypassed effects listen and passes the input on if no
 * effect is running. Otherwise the chosen route answers with a pointer to the wet signal, which
 * may be the dry buffers themselves, and the dry/wet mix follows unless the chain is silent. The
 * scratch buffers belong to the chain, not the voice, so nothing in them may be relied on from one
 * block to the next.
 */
#include "engine/effects/containers/ChainVoice.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Shapers.h"

#include <algorithm>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;
using Chain = ParallelEffectChain;

constexpr int kNumChannels = MvnEffect::kNumChannels;
// Has to agree with both the enumerators of `Routing` and the choices of "Mode", since the index
// is cast straight to the enumeration.
constexpr int kNumRoutings = 4;

bool isRunning(const MvnVoice* voice) {
    return !voice->getModule().isBypassed();
}

/// An analyser only listens: whatever it writes is not audio.
bool isHeard(const MvnVoice* voice) {
    return !voice->getModule().getPluginInfo().has(ModuleFlag::AnalysisOnly);
}

void clear(float* const* buffers, int count) {
    for (int channel = 0; channel < kNumChannels; ++channel)
        std::fill_n(buffers[channel], count, 0.0f);
}

/// Silence from a voice that is null or writes nothing.
Stereo processFrame(MvnVoice* voice, Stereo input) {
    // The frame is copied in and out, so an effect that writes to its input cannot change the
    // caller's values.
    float in[] = {input.left(), input.right()};
    float out[] = {0.0f, 0.0f};
    float* inputs[] = {&in[0], &in[1]};
    float* outputs[] = {&out[0], &out[1]};
    if (voice)
        voice->process(inputs, outputs, 0, 1);
    return {out[0], out[1]};
}

} // namespace

SubVoiceRacks ChainVoice::getRacks() const {
    const Chain& chain = getModule();
    return {.effects = &chain.effects,
            .modulators = &chain.perVoiceModulators,
            .globalModulators = &chain.globalModulators};
}

void ChainVoice::resetDsp() {
    // Forgets the last frame of the feedback loop, which would otherwise sound at the start of the
    // next use.
    lastOutput1 = lastOutput2 = 0.0f;
    MacroVoice::resetDsp();
    getModule().endBypassFade();
    // Taken here, so that a new glide time waits for the next reset.
    dryWet.setTime(getModule().options.dryWetSmoothingMs, getSampleRate());
}

ChainVoice::Routing ChainVoice::getRouting() const {
    return static_cast<Routing>(choiceIndex(getVoiceParameter(Chain::kMode), kNumRoutings));
}

// Does not stop at the first running effect, because a bypassed one further on still has to hear
// the block.
bool ChainVoice::hasRunningEffect(float** inputs, int offset, int count) {
    bool found = false;
    for (MvnVoice* voice : effectVoices) {
        if (isRunning(voice))
            found = true;
        else if (voice->getModule().processesWhenBypassed())
            voice->processWhenBypassed(inputs, offset, count);
    }
    return found;
}

bool ChainVoice::process(float** inputs, float** outputs, int offset, int count) {
    Chain& chain = getModule();
    // From here on the routes count frames from 0. The original pointers and the offset go only to
    // the bypassed effects.
    float* dry[] = {inputs[0] + offset, inputs[1] + offset};
    float* const out[] = {outputs[0] + offset, outputs[1] + offset};
    const bool silent = isOn(getVoiceParameter(Chain::kSilentOut));

    // With nothing running, the output is silence or the input. The copy is left out when both are
    // the same buffer, as `std::copy_n` must not copy a range onto itself.
    if (!hasRunningEffect(inputs, offset, count)) {
        for (int channel = 0; channel < kNumChannels; ++channel) {
            if (silent)
                std::fill_n(out[channel], count, 0.0f);
            else if (out[channel] != dry[channel])
                std::copy_n(dry[channel], count, out[channel]);
        }
        chain.endBypassFade();
        return true;
    }

    // Of the four scratch channels, 0 and 1 are for work and 2 and 3 for the sum. Only the sum is
    // cleared here, because the routes return it as silence or add to it.
    float** const work = chain.scratch.getChannels();
    float** const sum = work + kNumChannels;
    clear(sum, count);
    float** const wet = route(dry, sum, work, count);

    // The effects have run by now, so their tails and analysers stay current even when nothing is
    // to be heard. Without `silentMutesOutput` the output buffers are left as they are.
    if (silent) {
        if (chain.options.silentMutesOutput)
            clear(out, count);
        chain.endBypassFade();
    } else {
        chain.mixDryWet(dry, wet, out, count, dryWet);
    }
    return true;
}

float** ChainVoice::route(float** dry, float** wet, float** work, int count) {
    const Routing routing = getRouting();
    if (routing == Routing::FeedbackSideBySide)
        return routeFeedback<false>(dry, wet, count);
    if (routing == Routing::FeedbackInSeries)
        return routeFeedback<true>(dry, wet, count);
    // A single effect gives the same result in series, without the extra buffer and addition.
    // Bypassed effects count towards the size.
    if (routing == Routing::Parallel && effectVoices.size() > 1)
        return routeParallel(dry, wet, work, count);
    return routeSerial(dry, wet, work, count);
}

// The first heard effect reads the dry signal and writes to `wet`, and later ones work there in
// place. For effect, analyser, effect the path is dry to wet, wet to work, wet to wet, so what the
// analyser writes is dropped. With analysers alone the answer is `dry`.
float** ChainVoice::routeSerial(float** dry, float** wet, float** work, int count) {
    float** signal = dry;
    for (MvnVoice* voice : effectVoices) {
        if (!isRunning(voice))
            continue;
        const bool heard = isHeard(voice);
        voice->process(signal, heard ? wet : work, 0, count);
        if (heard)
            signal = wet;
    }
    return signal;
}

float** ChainVoice::routeParallel(float** dry, float** wet, float** work, int count) {
    float** signal = dry;
    for (MvnVoice* voice : effectVoices) {
        if (!isRunning(voice))
            continue;
        // Cleared for each effect, or one that writes nothing would add its predecessor's output
        // again. The outputs are summed without scaling: 0.2 and 0.3 give 0.5.
        clear(work, count);
        voice->process(dry, work, 0, count);
        if (!isHeard(voice))
            continue;
        for (int channel = 0; channel < kNumChannels; ++channel)
            std::transform(wet[channel], wet[channel] + count, work[channel], wet[channel], std::plus{});
        signal = wet;
    }
    return signal;
}

/// Frame by frame, so that the loop is one frame long. Without exactly two effects the wet signal is silence.
template <bool InSeries>
float** ChainVoice::routeFeedback(float** dry, float** wet, int count) {
    if (effectVoices.size() != 2)
        return wet;

    // A bypassed effect still holds its place but becomes null, and so gives silence in the loop.
    MvnVoice* const first = isRunning(effectVoices[0]) ? effectVoices[0] : nullptr;
    MvnVoice* const second = isRunning(effectVoices[1]) ? effectVoices[1] : nullptr;
    // Maps 0..1 to -1..1, so 0.5 means no feedback and 0.75 a gain of 0.5. A crossing of 0 returns
    // an effect's own last output, and 1 that of the other effect.
    const float gain1 = 2.0f * getVoiceParameter(Chain::kFeedback1) - 1.0f;
    const float gain2 = 2.0f * getVoiceParameter(Chain::kFeedback2) - 1.0f;
    const float crossing1 = getVoiceParameter(Chain::kFeedback1Mix);
    const float crossing2 = getVoiceParameter(Chain::kFeedback2Mix);
    const float balance = getVoiceParameter(Chain::kFxMix);
    // Weighted sums rather than interpolations, so that a mix at either end takes one side exactly.
    const auto mix = [](Stereo from, Stereo to, float amount) { return (1.0f - amount) * from + amount * to; };

    for (int i = 0; i < count; ++i) {
        const Stereo input(dry[0][i], dry[1][i]);
        const Stereo feedback1 = gain1 * mix(lastOutput1, lastOutput2, crossing1);
        const Stereo feedback2 = gain2 * mix(lastOutput2, lastOutput1, crossing2);
        const Stereo output1 = processFrame(first, input + feedback1);
        const Stereo output2 = processFrame(second, (InSeries ? output1 : input) + feedback2);

        const Stereo mixed = mix(output1, output2, balance);
        wet[0][i] = mixed.left();
        wet[1][i] = mixed.right();
        // Only what is fed back is limited. An output of 1.5 enters the mix as 1.5 but returns as
        // 1, so a loop cannot grow without bound through its memory.
        lastOutput1 = hardClip(output1);
        lastOutput2 = hardClip(output2);
    }
    return wet;
}

} // namespace Mvn
