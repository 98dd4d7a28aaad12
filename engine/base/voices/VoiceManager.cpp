/*
 * Keeps a list of active voices beside a pool and turns note, pedal and parameter calls into calls
 * on the voices concerned. noteOn takes a voice from the pool, starts it and lists it;
 * processAdding renders the listed voices and gives the finished ones back. Visits go through one
 * index loop that tolerates the removal of the visited voice, since a removal moves the last voice
 * into the gap. A voice must leave the list whenever it goes back to the pool, or it would be
 * rendered while free.
 */
#include "engine/base/voices/VoiceManager.h"

#include <algorithm>

namespace Fendrel {

// By index, because a voice may end itself or another while it is being visited.
template <typename Visit>
void IVoiceManager::forEachActiveVoice(Visit visit) {
    for (std::size_t i = 0; i < activeVoices.size();) {
        IVoice* voice = activeVoices[i];
        visit(*voice);
        // A removal puts the last voice into this slot, so the index moves on only if the visited
        // voice is still there. With A, B, C and A removed at index 0, the list is C, B and C is
        // visited next.
        if (i < activeVoices.size() && activeVoices[i] == voice)
            ++i;
    }
}

template <typename Predicate>
void IVoiceManager::freeActiveVoicesIf(Predicate isFinished) {
    forEachActiveVoice([&](IVoice& voice) {
        if (isFinished(voice)) {
            freeVoice(&voice);
            removeActiveVoice(&voice);
        }
    });
}

IVoiceManager::~IVoiceManager() {
    stopAllVoices(true);
}

bool IVoiceManager::process(float** inputs, float** outputs, int offset, int count) {
    for (int channel = 0; channel < numChannels; ++channel)
        std::fill_n(outputs[channel] + offset, count, 0.0f);
    return processAdding(inputs, outputs, offset, count);
}

bool IVoiceManager::processAdding(float** inputs, float** outputs, int offset, int count) {
    if (activeVoices.empty())
        return false;
    freeActiveVoicesIf(
        [&](IVoice& voice) { return voice.stopPending || !voice.process(inputs, outputs, offset, count); });

    // With 2 voice channels and 4 outputs, output 2 copies 0 and output 3 copies 1, replacing what
    // they held. An empty pool leaves voiceChannels at 0, which would make the remainder a
    // division by zero.
    if (voiceChannels > 0)
        for (int channel = voiceChannels; channel < numChannels; ++channel)
            std::copy_n(outputs[channel % voiceChannels] + offset, count, outputs[channel] + offset);
    return !activeVoices.empty();
}

int IVoiceManager::getMaxVoices() const {
    // A pool of 8 allows 4 voices and one of 5 allows 2; a single voice is the exception, as half
    // of it would round down to 0.
    return getPoolSize() == 1 ? 1 : getPoolSize() / 2;
}

void IVoiceManager::resetAllVoices() {
    forEachActiveVoice([](IVoice& voice) { voice.reset(); });
    for (const auto& voice : pool.getFree())
        voice->reset();
}

void IVoiceManager::setParameter(int index, float value) {
    forEachActiveVoice([&](IVoice& voice) { voice.handleParameterChange(index, value); });
}

IVoice* IVoiceManager::noteOn(std::uint8_t note, std::int8_t velocity, std::uint8_t channel, IVoice* owner) {
    IVoice* voice = pool.take();
    if (!voice)
        voice = createVoice();
    if (!voice)
        return nullptr;

    voice->ownerVoice = owner;
    if (owner)
        owner->subVoiceStarted(voice);

    // The raw bits of the velocity are kept here: -64 is stored as 192, while the note-off below
    // gets 64.
    voice->playing = {.note = note, .velocity = static_cast<std::uint8_t>(velocity), .channel = channel};
    voice->start();
    if (velocity > 0)
        voice->noteOn(channel, note, static_cast<std::uint8_t>(velocity));
    else
        voice->noteOff(channel, note, static_cast<std::uint8_t>(-velocity));

    // Listed last, so that the limit check and stealVoice see only the voices that were active
    // before this one.
    addActiveVoice(voice, true);
    return voice;
}

void IVoiceManager::noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) {
    const bool pedalDown = isSustained(channel);
    forEachActiveVoice([&](IVoice& voice) {
        if (voice.getChannel() != channel || voice.getNote() != note)
            return;
        // With the pedal down the voice is only told of the release; releaseSustainedNotes later
        // ends those with a release velocity other than 0.
        if (pedalDown)
            voice.noteReleased(velocity);
        else if (voice.isHeld())
            voice.noteOff(channel, note, velocity);
    });
}

void IVoiceManager::allNotesOff(std::uint8_t channel) {
    constexpr std::uint8_t kFullVelocity = 127;
    forEachActiveVoice([&](IVoice& voice) {
        if (channel == kAllChannels || voice.getChannel() == channel)
            voice.noteOff(channel, voice.getNote(), kFullVelocity);
    });
}

void IVoiceManager::pitchBend(std::uint8_t channel, float value) {
    forEachActiveVoice([&](IVoice& voice) {
        if (voice.getChannel() == channel)
            voice.pitchBend(channel, value);
    });
}

void IVoiceManager::setSustain(std::uint8_t channel, bool on) {
    // A repeated pedal message stops here, so a second pedal-up releases nothing again.
    if (channel >= sustained.size() || sustained[channel] == on)
        return;
    sustained[channel] = on;
    if (!on)
        releaseSustainedNotes(channel);
}

void IVoiceManager::releaseSustainedNotes(std::uint8_t channel) {
    forEachActiveVoice([&](IVoice& voice) {
        if (voice.getChannel() == channel && voice.getReleaseVelocity() != 0)
            voice.noteOff(channel, voice.getNote(), voice.getReleaseVelocity());
    });
}

void IVoiceManager::notifyAllNotesOff() {
    forEachActiveVoice([](IVoice& voice) { voice.onAllNotesOff(); });
}

void IVoiceManager::notifyAllSoundOff() {
    forEachActiveVoice([](IVoice& voice) { voice.onAllSoundOff(); });
}

void IVoiceManager::freeVoice(IVoice* voice) {
    voice->detachFromOwner();
    pool.giveBack(voice);
}

void IVoiceManager::stopAllVoices(bool immediate) {
    if (immediate) {
        // The list keeps its length during the visit and is cleared afterwards. The qualified call
        // goes past overrides of freeVoice, which the deferred path does not.
        forEachActiveVoice([this](IVoice& voice) { IVoiceManager::freeVoice(&voice); });
        activeVoices.clear();
    } else {
        forEachActiveVoice([](IVoice& voice) { voice.stopPending = true; });
    }
}

void IVoiceManager::addActiveVoice(IVoice* voice, bool checkLimit) {
    if (checkLimit && getNumActiveVoices() >= getMaxVoices())
        stealVoice(voice);
    // Together with the reserve in addToPool, this bound keeps push_back within the capacity, so
    // it does not allocate.
    if (activeVoices.size() < pool.getAll().size())
        activeVoices.push_back(voice);
}

void IVoiceManager::removeSilencedVoices() {
    freeActiveVoicesIf([](const IVoice& voice) { return voice.isSilenced(); });
}

IVoice* IVoiceManager::getPoolVoice(int index) const {
    // A negative index turns into a huge unsigned one, so one comparison covers both ends.
    const auto position = static_cast<std::size_t>(index);
    return position < pool.getAll().size() ? pool.getAll()[position].get() : nullptr;
}

void IVoiceManager::addToPool(std::unique_ptr<IVoice> voice) {
    voice->voiceManager = this;
    if (pool.getAll().empty())
        voiceChannels = voice->getNumChannels();
    pool.add(std::move(voice));
    if (activeVoices.capacity() < pool.getAll().size())
        activeVoices.reserve(2 * pool.getAll().size());
}

void IVoiceManager::stopVoice(IVoice* voice) {
    // A voice that is not listed is left alone; otherwise one already free would go back to the
    // pool a second time.
    if (std::ranges::find(activeVoices, voice) == activeVoices.end())
        return;
    IVoiceManager::freeVoice(voice);
    removeActiveVoice(voice);
}

void IVoiceManager::removeActiveVoice(const IVoice* voice) {
    const auto found = std::ranges::find(activeVoices, voice);
    if (found == activeVoices.end())
        return;
    *found = activeVoices.back();
    activeVoices.pop_back();
}

} // namespace Fendrel
