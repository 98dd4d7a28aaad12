/*
 * Plays a layer polyphonically through the base VoiceManager, or in one of two mono ways when the
 * polyphony is 1. In true legato, noteStack remembers the keys and a single voice changes its
 * note. Otherwise a new note makes the older voices give way, and freeVoice() parks those whose
 * keys are still down in suspendedVoices, from where noteOff() brings back the latest. Since
 * parked voices are not among the active ones, the methods that end notes have to deal with them
 * separately.
 */
#include "engine/modules/layers/LayerVoiceManager.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace Mvn {
namespace {

using Fendrel::IVoice;

/// Of the voices that can be stolen, the one with the lowest rank is: released before held, then the same note before
/// any other, then the oldest.
auto stealingRank(const IVoice& voice, std::uint8_t newNote) {
    // Stands in for the real stamp, so that the same note looks older than a voice with a stamp of
    // 2 or more. Release is compared first: a released voice of another note still goes before a
    // held one of this note.
    constexpr std::uint32_t kSameNoteAge = 1;
    const bool released = !voice.isHeld() && voice.getReleaseVelocity() == 0;
    const std::uint32_t stamp = released ? voice.getReleaseStamp() : voice.getStartStamp();
    return std::tuple(!released, voice.getNote() == newNote ? kSameNoteAge : stamp);
}

} // namespace

LayerVoiceManager::LayerVoiceManager(MvnLayer& layer)
    : VoiceManager(layer, layer.getNumOutputs(), layer.getVoicePoolSize()), polyphony(getPoolSize()) {
    suspendedVoices.reserve(static_cast<std::size_t>(getPoolSize()));
    // Room for one entry per possible note value. forgetHeldNote() runs before each push, so no
    // note is in the stack twice and it cannot outgrow this.
    noteStack.reserve(std::numeric_limits<std::uint8_t>::max() + 1);

    const LayerSettings& settings = layer.getLayerSettings();
    setPolyphony(settings.polyphony);
    setMonoMode(settings.monoBehavior, settings.trueLegato);
}

LayerVoiceManager::~LayerVoiceManager() {
    clearMonoState();
}

void LayerVoiceManager::setPolyphony(std::int64_t count) {
    polyphony = count < 0 || count > getPoolSize() ? getPoolSize() : static_cast<int>(count);
    if (!isMono())
        clearMonoState();
}

void LayerVoiceManager::setMonoMode(bool restoresHeldNotes, bool legato) {
    monoBehavior = restoresHeldNotes;
    // The two mono ways remember held keys in different places, so what one has gathered is of no
    // use to the other.
    if (std::exchange(trueLegato, legato) != legato)
        clearMonoState();
}

IVoice* LayerVoiceManager::noteOn(std::uint8_t note, std::int8_t velocity, std::uint8_t channel, IVoice* owner) {
    removeSilencedVoices();
    if (!isMono())
        return VoiceManager::noteOn(note, velocity, channel, owner);

    if (trueLegato) {
        // A repeated key moves to the end: with 60 and 64 down, another 60 leaves 64, 60.
        forgetHeldNote(note);
        noteStack.push_back({.note = note, .velocity = static_cast<std::uint8_t>(velocity)});
        // A voice that is released or fading cannot carry the new note, so a fresh one is started
        // below.
        if (monoVoice && monoVoice->isHeld() && !monoVoice->isFadingOut()) {
            monoVoice->setNote(note, noteStack.back().velocity, false);
            return monoVoice;
        }
    }

    // Must come before the new voice starts, or that one would fade out too.
    fadeOutAllVoices();
    monoVoice = static_cast<LayerVoice*>(VoiceManager::noteOn(note, velocity, channel, owner));
    return monoVoice;
}

void LayerVoiceManager::stealVoice(IVoice* newVoice) {
    const std::uint8_t note = newVoice->getNote();
    LayerVoice* victim = nullptr;
    for (IVoice* each : getActiveVoices()) {
        auto* const voice = static_cast<LayerVoice*>(each);
        // Voices that are already fading make room by themselves. If there are no others, nothing
        // more is stolen.
        if (!voice->isFadingOut() && (!victim || stealingRank(*voice, note) < stealingRank(*victim, note)))
            victim = voice;
    }
    if (victim)
        victim->giveWay();
}

void LayerVoiceManager::noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) {
    if (isMono() && trueLegato)
        return legatoNoteOff(note, velocity);

    VoiceManager::noteOff(note, velocity, channel);
    if (!isMono())
        return;
    // With 60 parked and 64 sounding, releasing 60 just frees its parked voice, while releasing 64
    // brings 60 back.
    freeSuspendedVoices(note, channel);
    if (monoVoice && monoVoice->getNote() == note && monoVoice->getChannel() == channel)
        restoreSuspendedVoice();
}

void LayerVoiceManager::legatoNoteOff(std::uint8_t note, std::uint8_t velocity) {
    // With 60, 64 and 67 down, releasing 64 changes nothing that is heard; releasing 67 then moves
    // the voice to 60.
    forgetHeldNote(note);
    if (!monoVoice || monoVoice->getNote() != note)
        return;
    if (noteStack.empty()) // The voice is still on the channel of its first note.
        VoiceManager::noteOff(note, velocity, std::exchange(monoVoice, nullptr)->getChannel());
    else
        monoVoice->setNote(noteStack.back().note, noteStack.back().velocity, true);
}

void LayerVoiceManager::restoreSuspendedVoice() {
    LayerVoice* const released = std::exchange(monoVoice, nullptr);
    if (suspendedVoices.empty())
        return;

    monoVoice = suspendedVoices.back();
    suspendedVoices.pop_back();
    monoVoice->resetFade();
    addActiveVoice(monoVoice, false);
    // A fade-in has a negative rate, so its negation makes the old voice fall as fast as the
    // restored one rises. Without a fade-in the rate is 0.
    released->startFadeOut(monoVoice->isFadingIn() ? -monoVoice->getFadeRate() : 0.0f);
}

void LayerVoiceManager::freeVoice(IVoice* voice) {
    // Silenced while its key is down means that the voice gave way or that its envelope ran out.
    // Either way it waits here for its note-off.
    if (isMono() && !trueLegato && monoBehavior && voice->isSilenced() && voice->isHeld()) {
        // One voice for a key is enough: notes that never get a note-off would otherwise use up the pool.
        freeSuspendedVoices(voice->getNote(), voice->getChannel());
        suspendedVoices.push_back(static_cast<LayerVoice*>(voice));
    } else {
        VoiceManager::freeVoice(voice);
    }
    // The pointer must not outlive the voice's time as the sounding one, or a later note-off would
    // act on a parked or reused voice.
    if (voice == monoVoice)
        monoVoice = nullptr;
}

void LayerVoiceManager::releaseSustainedNotes(std::uint8_t channel) {
    VoiceManager::releaseSustainedNotes(channel);
    // The base class has dealt with the active voices. A parked one whose key is up but whose
    // release velocity is still stored was waiting for the same pedal.
    freeSuspendedVoicesIf(
        [=](const IVoice& voice) { return voice.getChannel() == channel && voice.getReleaseVelocity() != 0; });
}

void LayerVoiceManager::allNotesOff(std::uint8_t channel) {
    VoiceManager::allNotesOff(channel);
    clearMonoState();
}

void LayerVoiceManager::allVoicesOff(bool fade) {
    if (fade)
        fadeOutAllVoices();
    else
        stopAllVoices(true);
    clearMonoState();
    // Forgotten even while it fades, so that the next legato note starts a new voice.
    monoVoice = nullptr;
}

void LayerVoiceManager::notifyAllNotesOff() {
    VoiceManager::notifyAllNotesOff();
    for (LayerVoice* voice : suspendedVoices)
        voice->onAllNotesOff();
}

void LayerVoiceManager::fadeOutAllVoices() {
    for (IVoice* voice : getActiveVoices())
        static_cast<LayerVoice*>(voice)->giveWay();
}

void LayerVoiceManager::forgetHeldNote(std::uint8_t note) {
    std::erase_if(noteStack, [=](const HeldNote& held) { return held.note == note; });
}

template <typename Predicate>
void LayerVoiceManager::freeSuspendedVoicesIf(Predicate isDone) {
    std::erase_if(suspendedVoices, [&](LayerVoice* voice) {
        const bool done = isDone(*voice);
        // Calls the base version on purpose: the override could park a voice that is still held
        // again, and so change the vector in the middle of the erase.
        if (done)
            VoiceManager::freeVoice(voice);
        return done;
    });
}

void LayerVoiceManager::freeSuspendedVoices(std::uint8_t note, std::uint8_t channel) {
    freeSuspendedVoicesIf(
        [=](const IVoice& voice) { return voice.getNote() == note && voice.getChannel() == channel; });
}

void LayerVoiceManager::clearMonoState() {
    noteStack.clear();
    freeSuspendedVoicesIf([](const IVoice&) { return true; });
}

} // namespace Mvn
