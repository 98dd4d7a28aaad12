/*
 * Passes rendering, MIDI and voice requests on to a pool of voices that another thread may replace
 * or take away. Each call that uses the pool takes its own reader and holds it until the call is
 * done, so a replaced pool outlives its last user. Without a pool, requests are dropped, or
 * answered with false or null. Bypass changes wait in a flag until a block or a new voice delivers
 * them.
 */
#include "engine/modules/core/InternalSynth.h"

namespace Fendrel {

void InternalSynth::stop() {
    // From here on readers test false, so late render and MIDI calls do nothing.
    voiceManager.publish(nullptr);
    InternalPlugin::stop();
}

void InternalSynth::recreateVoiceManager() {
    voiceManager.publish(createVoiceManager());
}

void InternalSynth::setBypassed(bool shouldBeBypassed) {
    bypassed = shouldBeBypassed;
    // Set last, so that whoever takes this flag sees the new `bypassed`. Two changes before the
    // next delivery cause one `bypassChanged`, which sees the later value.
    bypassChangeIsDue = true;
}

bool InternalSynth::processBlock(float** inputs, float** outputs, int offset, int count) {
    deliverBypassChange();
    const auto voices = readVoiceManager();
    return voices && voices->process(inputs, outputs, offset, count);
}

bool InternalSynth::processBlockAdding(float** inputs, float** outputs, int offset, int count) {
    deliverBypassChange();
    const auto voices = readVoiceManager();
    return voices && voices->processAdding(inputs, outputs, offset, count);
}

void InternalSynth::allNotesOff() {
    if (const auto voices = readVoiceManager())
        voices->notifyAllNotesOff();
}

void InternalSynth::allSoundOff() {
    if (const auto voices = readVoiceManager())
        voices->notifyAllSoundOff();
}

void InternalSynth::shutup(bool deferred) {
    if (const auto voices = readVoiceManager())
        voices->allVoicesOff(deferred);
}

void InternalSynth::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    // The qualified call does not reach an override of `startVoice` in a derived class.
    InternalSynth::startVoice(note, velocity, channel, nullptr);
}

void InternalSynth::noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    if (const auto voices = readVoiceManager())
        voices->noteOff(note, velocity, channel);
}

void InternalSynth::allNotesOff(std::uint8_t channel, std::uint8_t, std::uint8_t) {
    if (const auto voices = readVoiceManager())
        voices->allNotesOff(channel);
}

void InternalSynth::sustain(std::uint8_t channel, bool on) {
    if (const auto voices = readVoiceManager())
        voices->setSustain(channel, on);
}

void InternalSynth::pitchBend(std::uint8_t channel, float value) {
    if (const auto voices = readVoiceManager())
        voices->pitchBend(channel, value);
}

IVoice* InternalSynth::startVoice(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, IVoice* owner) {
    deliverBypassChange();
    const auto voices = readVoiceManager();
    return voices ? voices->noteOn(note, static_cast<std::int8_t>(velocity), channel, owner) : nullptr;
}

void InternalSynth::stopVoice(IVoice* voice) {
    // The pool gets the note and channel rather than the voice, and a release velocity of 0.
    if (const auto voices = readVoiceManager())
        voices->noteOff(voice->getNote(), 0, voice->getChannel());
}

IVoice* InternalSynth::takeFreeVoice() {
    const auto voices = readVoiceManager();
    return voices ? voices->takeFreeVoice() : nullptr;
}

} // namespace Fendrel
