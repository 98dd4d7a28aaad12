/*
 * Registers a module type for each effect of the library's catalogue and hosts the effect that
 * such a module creates. Indices below `kFirstEffectParameter` belong to the base; the rest reach
 * the effect with that offset taken off. Sample rate, tempo and song position reach it through
 * `hostInfo`, which is filled before `init` and kept current by the setters, the control tick and
 * `render`. Audio is processed in place in the output buffers, in pieces of at most `maxBlockSize`
 * frames.
 */
#include "engine/modules/adapter/MvnT7Effect.h"

#include "dsp/maths/FiniteBlock.h"
#include "engine/base/shell/IPluginShell.h"
#include "engine/base/text/Numbers.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/registry/PluginFactory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Mvn {

using Nimb::T7M::kvParameterType;

void registerLibraryEffects(PluginFactory& factory) {
    // The address of the entry is passed on for the constructor, so the catalogue has to stay in
    // place as long as modules can be created.
    for (const Nimb::T7M::CatalogueEntry& entry : Nimb::T7M::effectCatalogue())
        factory.registerType<MvnT7Effect>(entry.typeId, &entry);
}

class MvnT7Effect::Voice final : public VoiceOf<MvnT7Effect> {
public:
    using VoiceOf::VoiceOf;

    void handleParameterChange(int index, float value) override {
        if (index >= kFirstEffectParameter)
            getModule().effect->setParameter(index - kFirstEffectParameter, value);
    }

    // Initialises the one shared effect again, so a reset of one voice reaches them all.
    void resetDsp() override { getModule().effect->init(&getModule().hostInfo); }

    bool process(float** inputs, float** outputs, int offset, int count) override {
        getModule().render(inputs, outputs, offset, count);
        return true;
    }
};

// `entry` is read at once and must not be null. The effect is created before `hostInfo` is filled,
// and learns the rates only from `init` at the end.
MvnT7Effect::MvnT7Effect(const ModuleContext& context, const Nimb::T7M::CatalogueEntry* entry)
    : MvnEffect(context), effectFollowsPosition(entry->followsHostPosition), effect(entry->create(this)) {
    addTransportSettings();
    hostInfo.setSampleRate(getSampleRate());
    hostInfo.maxBlockSize = getControlRate();
    hostInfo.numInputs = hostInfo.numOutputs = kNumChannels;
    hostInfo.setTempo(getTempo());
    effect->init(&hostInfo);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnT7Effect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

// Gives nothing for the base's parameters and for indices past the end, so that most callers can
// fall back on the base. The effect's parameter 2 has the index `kFirstEffectParameter + 2`.
std::optional<Nimb::T7M::kvParameterDescriptor> MvnT7Effect::findDescriptor(int index) const {
    if (index < kFirstEffectParameter || index >= getNumParameters())
        return std::nullopt;
    return effect->getParameterInfo(index - kFirstEffectParameter);
}

// The effect may change the type, so use the pointer at once and do not keep it.
const kvParameterType* MvnT7Effect::findType(int index) const {
    const auto descriptor = findDescriptor(index);
    return descriptor ? descriptor->type : nullptr;
}

int MvnT7Effect::getNumParameters() const {
    return kFirstEffectParameter + effect->getParameterCount(true);
}

std::string MvnT7Effect::getParameterName(int index) const {
    if (index < kFirstEffectParameter)
        return MvnEffect::getParameterName(index);
    const auto descriptor = findDescriptor(index);
    // Past the end this gives a placeholder, where the other queries ask the base.
    return descriptor ? descriptor->name : "???";
}

float MvnT7Effect::getParameterDefaultValue(int index) const {
    const auto descriptor = findDescriptor(index);
    return descriptor ? descriptor->defaultValue : MvnEffect::getParameterDefaultValue(index);
}

int MvnT7Effect::getParameterType(int index) const {
    const kvParameterType* type = findType(index);
    return type ? type->getStepCount() : MvnEffect::getParameterType(index);
}

int MvnT7Effect::getParameterNumSteps(int index) const {
    const kvParameterType* type = findType(index);
    return type && type->getKind() == Nimb::T7M::kvParameterKind::onOff ? 2 : MvnEffect::getParameterNumSteps(index);
}

ParameterRange MvnT7Effect::getParameterRange(int index) const {
    const kvParameterType* type = findType(index);
    return type ? ParameterRange{type->toPlain(0.0f), type->toPlain(1.0f)} : MvnEffect::getParameterRange(index);
}

std::string MvnT7Effect::getParameterDisplay(int index, float value) const {
    const kvParameterType* type = findType(index);
    return type ? type->getDisplayText(Fendrel::Dsp::clampUnit(value)) : MvnEffect::getParameterDisplay(index, value);
}

float MvnT7Effect::valueFromText(int index, const std::string& text) const {
    const kvParameterType* type = findType(index);
    return type ? type->fromText(text, getParameter(index)) : MvnEffect::valueFromText(index, text);
}

// Takes the way of typed text: the number is printed and parsed by the parameter's type, so the
// result is no finer than the printed digits.
float MvnT7Effect::normalizeValue(int index, float plain) const {
    return findType(index) ? valueFromText(index, Fendrel::formatFixed(plain))
                           : MvnEffect::normalizeValue(index, plain);
}

void MvnT7Effect::setSampleRate(float sampleRate) {
    // `init` must not run while the audio thread is inside `process` of the same effect.
    const auto edit = lockForEdit();
    hostInfo.setSampleRate(sampleRate);
    effect->init(&hostInfo);
}

// `setTempo` stands first in the condition so that it runs on every tick; behind the flag it would
// be skipped whenever the flag is set.
void MvnT7Effect::controlRateTick() {
    // The plug-in's flag lasts for one tick, which a module in an idle layer misses.
    if (hostInfo.setTempo(getTempo()) || hasTempoChanged())
        effect->hostChanged(Nimb::T7M::kvHostTempoChanged, 0.0);
    MvnEffect::controlRateTick();
}

void MvnT7Effect::followHostPosition() {
    const Fendrel::IPluginShell* const shell = getShell();
    const Fendrel::Transport transport = shell ? shell->getTransport() : Fendrel::Transport{};
    if (!transport.playing || !transport.beatPosition || !std::isfinite(*transport.beatPosition)) {
        // Forgetting the beat makes the next valid one count as new, even if it equals the last.
        // Until then the position runs on from where it is.
        lastHostBeat.reset();
        return;
    }
    // A container may render one piece in several calls. The later ones count on from the first.
    const double beat = *transport.beatPosition + getOwnerInstrument().framesIntoBlock * hostInfo.beatsPerSample;
    // An unchanged beat leaves the position that `render` has advanced. With 0.00005 beats per
    // sample, 2000 frames into the block, a host beat of 8 becomes 8.1. A negative beat, as in a
    // count-in, gives position 0.
    if (std::exchange(lastHostBeat, beat) != beat)
        hostInfo.songPositionBeats = std::max(beat, 0.0);
}

void MvnT7Effect::render(float** inputs, float** outputs, int offset, int count) {
    // Some effects work only in place. The library's effects keep whatever they are given in filters and loops, where
    // a sample that is not finite would stay for good, so none reaches them.
    for (int channel = 0; channel < kNumChannels; ++channel) {
        if (inputs[channel] != outputs[channel])
            std::copy_n(inputs[channel] + offset, count, outputs[channel] + offset);
    }
    // The check below names two channels outright.
    static_assert(kNumChannels == 2);
    if (!Fendrel::Dsp::allUsable(outputs[0] + offset, outputs[1] + offset, count)) {
        for (int channel = 0; channel < kNumChannels; ++channel)
            Fendrel::Dsp::makeUsable(outputs[channel] + offset, count);
    }

    if (effectFollowsPosition)
        followHostPosition();
    // With 100 frames and a limit of 64, the effect gets 64 and then 36. The limit must be above 0
    // or the loop would not end.
    for (int done = 0; done < count;) {
        const int frames = std::min(count - done, hostInfo.maxBlockSize);
        int flags = 0;
        effect->process(outputs, outputs, frames, &flags, offset + done);
        // Moves on after every piece, so that the next one starts at its own beat.
        if (effectFollowsPosition)
            hostInfo.songPositionBeats += frames * hostInfo.beatsPerSample;
        done += frames;
    }
}

} // namespace Mvn
