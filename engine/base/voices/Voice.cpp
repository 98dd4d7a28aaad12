/*
 * Keeps a voice's key, release and fade state. Starts and note-offs draw stamps from one counter
 * in the manager, which puts them in a common order. Fades only set gain and rate here;
 * `nextFadeGain` then applies them step by step.
 */
#include "engine/base/voices/Voice.h"

#include "engine/base/voices/VoiceManager.h"

#include <algorithm>

namespace Fendrel {

IVoice::~IVoice() {
    if (ownerVoice)
        ownerVoice->subVoiceStopped(this);
}

void IVoice::start() {
    startStamp = takeStamp();
    stopPending = false;
}

void IVoice::returnToPool() {
    if (voiceManager)
        voiceManager->stopVoice(this);
}

void IVoice::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    playing = {.note = note, .velocity = velocity, .channel = channel};
    held = true;
    releaseVelocity = 0;
}

void IVoice::noteOff(std::uint8_t, std::uint8_t, std::uint8_t) {
    held = false;
    releaseVelocity = 0;
    releaseStamp = takeStamp();
}

void IVoice::setNote(std::uint8_t note, std::uint8_t velocity, bool) {
    playing.note = note;
    playing.velocity = velocity;
}

void IVoice::noteReleased(std::uint8_t velocity) {
    held = false;
    releaseVelocity = std::max<std::uint8_t>(velocity, 1); // 0 would mean that no note-off is waiting
}

void IVoice::detachFromOwner() {
    if (ownerVoice)
        ownerVoice->subVoiceDeleted(this);
    // Keeps the destructor from calling an owner that this voice no longer belongs to.
    ownerVoice = nullptr;
}

std::uint32_t IVoice::takeStamp() {
    return voiceManager ? ++voiceManager->stampCounter : 0;
}

void IVoiceWithFadeout::start() {
    // Not `resetFade`: what an override adds to it is meant for a voice that comes back, not for a new note.
    clearFade();
    IVoice::start();
}

void IVoiceWithFadeout::startFadeOut(float rate) {
    // Subtracting 0 would never take the gain below zero, so the fade would never finish.
    if (rate == 0.0f)
        silence();
    else
        fadeRate = rate;
}

void IVoiceWithFadeout::startFadeIn(float rate) {
    // The rate is subtracted, so a negative one raises the gain: 0.25 gives 0.25, then 0.5,
    // squared to 0.0625 and 0.25.
    fadeRate = -rate;
    fadeGain = 0.0f;
}

void IVoiceWithFadeout::resetFade() {
    clearFade();
}

void IVoiceWithFadeout::clearFade() {
    fadeFinished = false;
    fadeGain = 1.0f;
    fadeRate = 0.0f;
}

} // namespace Fendrel
