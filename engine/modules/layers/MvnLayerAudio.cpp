// A layer on the audio thread: blocks, control ticks and MIDI.

#include "engine/modules/layers/MvnLayer.h"

#include "engine/modules/layers/LayerVoiceManager.h"

#include <limits>

namespace Mvn {
namespace {

namespace Midi = Fendrel::Midi;

/// Whether what is left after the last voice can still be heard, judged by the first few frames.
bool isAudible(float* const* outputs, int offset, int count) {
    // Takes even frames from the left channel and odd ones from the right, four each. Eight
    // samples of 0.001 sum to 8e-6 and count as audible; eight of 0.0003 give 7.2e-7 and do not. A
    // segment of eight frames or fewer is taken as audible without a test.
    constexpr int kFramesTested = 8;
    constexpr float kLowestEnergy = 1e-6f;
    if (count <= kFramesTested)
        return true;

    float energy = 0.0f;
    for (int i = 0; i < kFramesTested; ++i) {
        const float sample = outputs[i % 2][offset + i];
        energy += sample * sample;
    }
    return energy >= kLowestEnergy;
}

template <typename Rack>
void passMidi(const Rack& rack, const std::uint8_t* midiData) {
    for (MvnPlugin* module : rack.read()) {
        if (!module->isBypassed() && module->receivesMidi())
            module->processMidiMessage(midiData);
    }
}

} // namespace

bool MvnLayer::processBlock(float** inputs, float** outputs, int offset, int count) {
    deliverBypassChange();
    triggerAutomaticNote();

    bool sounding = isAlwaysPlaying();
    // The players call back with stretches to render and with events to play. An event marks the
    // block as sounding even if nothing is rendered after it, so the layer does not go idle before
    // its note is heard.
    midiPlayers.playBlock(
        outputs, offset, count,
        [&](int first, int frames) { sounding |= renderSegment(inputs, outputs, first, frames); },
        [&](const VstMidiEvent& event) {
            playMidiMessage(std::data(event.midiData));
            sounding = true;
        });
    // Events still waiting in the players keep the layer active through silence, or they would not
    // be played in time.
    sounding |= midiPlayers.hasEvents();

    // Comes before setActive, which resets the meter when the layer falls silent; the other way
    // round, the reset would be overwritten by this block.
    vuMeter.update(outputs, offset, count);
    setActive(sounding);
    return sounding;
}

void MvnLayer::setActive(bool isNowActive) {
    active = isNowActive;
    if (!isNowActive && !isAlwaysPlaying())
        vuMeter.reset(true);
}

void MvnLayer::triggerAutomaticNote() {
    // A negative note number turns the automatic note off. Otherwise it is checked once a block
    // and played again whenever no voice is active, so it returns after its voices have ended.
    if (layerSettings.autoTriggerNoteNum < 0)
        return;
    if (const auto voices = readVoiceManager(); !voices || voices->getNumActiveVoices() > 0)
        return;

    constexpr std::uint8_t kFullVelocity = 127;
    const std::uint8_t message[] = {
        static_cast<std::uint8_t>(Midi::kNoteOn | (layerSettings.autoTriggerNoteNumChannel & Midi::kChannelMask)),
        static_cast<std::uint8_t>(layerSettings.autoTriggerNoteNum & Midi::kDataMask), kFullVelocity};
    if (layerSettings.autoTriggerNoteNumSkipMidiPlayers)
        playMidiMessage(message);
    else
        processMidiMessage(message);
}

bool MvnLayer::renderSegment(float** inputs, float** outputs, int offset, int count) {
    // Runs before the outputs are cleared, so anything the modulators add to the buffers is wiped
    // and only their modulation reaches the voices.
    for (MvnModulator* modulator : globalModulators.read()) {
        if (!modulator->isBypassed())
            modulator->processBlockAdding(outputs, outputs, offset, count);
    }

    for (int channel = 0; channel < getNumOutputs(); ++channel)
        std::fill_n(outputs[channel] + offset, count, 0.0f);
    const bool voicesLeft = processBlockAdding(inputs, outputs, offset, count);
    bool sounding = voicesLeft;
    if (layerSettings.fastVoiceStealing) {
        // A tail that dies away within the segment leaves it silent.
        stealTail.addTo(outputs, offset, count);
        sounding |= stealTail.isSounding();
    }

    // The effects run in every segment, even without voices, so that their tails can play out; the
    // compound assignment does not skip the call.
    sounding |= earlyEffects.processInPlace(outputs, offset, count);
    // Even when nothing is left: the voice that has just ended may have sounded in this segment.
    aimLevelStage();
    levelStage.process(outputs, offset, count);
    sounding |= lateEffects.processInPlace(outputs, offset, count);

    // While voices are left the level is not tested, so a note in a silent stretch is not taken
    // for finished. Only tails from stealing and effects must prove audible.
    return voicesLeft || (sounding && isAudible(outputs, offset, count));
}

void MvnLayer::aimLevelStage() {
    const float level = modulationProcessor->getVoiceParameter(kLevel);
    const PanGains pan = computePanGains(modulationProcessor->getVoiceParameter(kPan));
    levelStage.setTargets(level * pan.left, level * pan.right);
}

void MvnLayer::controlRateTick() {
    // First, so that a parameter written during this tick gets the next one.
    clearParametersDirty();

    if (globalOscParameters)
        globalOscParameters->controlRateTick();
    levelStage.settle();
    tickBends();

    // Global modulators tick before the effects, and further down the per-voice ones before the
    // oscillators and per-voice effects, so that the modules after them find this tick's values.
    globalModulators.controlRateTick();
    earlyEffects.controlRateTick();
    lateEffects.controlRateTick();
    midiPlayers.controlRateTick();
    if (!active && midiPlayers.hasEvents()) // An idle layer is not rendered, and would sit on them until its next note.
        setActive(true);
    perVoiceModulators.controlRateTick();
    oscillators.controlRateTick();
    perVoiceEffects.controlRateTick();

    LayerBase::controlRateTick();
    // Last, so that the layer's own parameters pick up what the modulators have just worked out.
    modulationProcessor->applyModulation();
}

void MvnLayer::idleTick() {
    // Bends are not stepped here, so a ramp caught by the idle state stands still until full ticks
    // resume or countNotes snaps it at the next phrase.
    if (globalOscParameters)
        globalOscParameters->controlRateTick();
    modulationProcessor->applyModulation();
}

void MvnLayer::processMidiMessage(const std::uint8_t* midiData) {
    VstMidiEvent event{};
    Fendrel::initVstMidiEvent(event, midiData[0], midiData[1], midiData[2], 0, 0);

    bool playersHaveEvents = false;
    // A true answer means the event is to be played now. Otherwise the players have taken it, and
    // the layer wakes if they have events to give; one that is already active stays so.
    if (midiPlayers.collectEvents(event, 0, &playersHaveEvents))
        playMidiMessage(std::data(event.midiData));
    else
        setActive(active || playersHaveEvents);
}

void MvnLayer::playMidiMessage(const std::uint8_t* midiData) {
    // Must come before the base class starts voices, so that a new phrase finds its bend already
    // settled.
    countNotes(midiData);
    active = true;

    if (layerSettings.passMidiToGlobalEffects) {
        passMidi(earlyEffects, midiData);
        passMidi(lateEffects, midiData);
    }
    if (layerSettings.passMidiToGlobalModulators)
        passMidi(globalModulators, midiData);
    LayerBase::processMidiMessage(midiData);
}

void MvnLayer::countNotes(const std::uint8_t* midiData) {
    // The count runs over all channels together, so a note on one channel does not open a new
    // phrase while a key on another is held.
    const std::uint8_t status = midiData[0] & Midi::kStatusMask;
    const std::uint8_t channel = midiData[0] & Midi::kChannelMask;

    if (status == Midi::kNoteOn && midiData[2] != 0) {
        // A new phrase starts at the pitch of the wheel, and does not glide there.
        if (heldNotes == 0 && channelBends[channel].isRunning()) {
            // Snapping ends the ramp, and tickBends passes over channels without one, so voices
            // still sounding on the channel have to be retuned here.
            channelBends[channel].snap();
            retuneChannel(channel);
        }
        if (heldNotes < std::numeric_limits<int>::max())
            heldNotes = heldNotes + 1;
    } else if (status == Midi::kNoteOn || status == Midi::kNoteOff) {
        // A note-on with velocity 0 is a release in MIDI and is counted here too. The floor of 0
        // covers releases without a counted note, such as those that arrive after an all-notes-off
        // has cleared the count.
        heldNotes = std::max(heldNotes - 1, 0);
    } else if (status == Midi::kControlChange &&
               (midiData[1] == Midi::kAllSoundOff || midiData[1] == Midi::kAllNotesOff)) {
        heldNotes = 0;
    }
}

void MvnLayer::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    // Must run before the base class starts the new voice, which would otherwise match its own
    // note and give way. Channels are not compared, so the same note on another channel is
    // replaced too.
    if (layerSettings.stealRepeatedVoices) {
        forEachActiveVoice<LayerVoice>([=](LayerVoice& voice) {
            if (voice.getNote() == note)
                voice.giveWay();
        });
    }
    LayerBase::noteOn(channel, note, velocity);
}

// Unlike passMidi this does not leave out bypassed modules, so they go on following controllers,
// pressure and pitch bend. The effects are taken from the owning rack, which covers all their
// levels at once.
template <typename Send>
void MvnLayer::sendToListeners(Send send) {
    const auto sendIfWanted = [&](MvnPlugin& module) {
        if (module.receivesMidi())
            send(module);
    };
    perVoiceModulators.forEach(sendIfWanted);
    globalModulators.forEach(sendIfWanted);
    effects.forEach(sendIfWanted);
}

void MvnLayer::controlChange(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
    LayerBase::controlChange(channel, controller, value);
    sendToListeners([=](MvnPlugin& module) { module.controlChange(channel, controller, value); });
}

void MvnLayer::polyPressure(std::uint8_t channel, std::uint8_t note, std::uint8_t pressure) {
    sendToListeners([=](MvnPlugin& module) { module.polyPressure(channel, note, pressure); });
}

void MvnLayer::channelPressure(std::uint8_t channel, std::uint8_t pressure) {
    sendToListeners([=](MvnPlugin& module) { module.channelPressure(channel, pressure); });
}

void MvnLayer::pitchBend(std::uint8_t channel, float value) {
    const Performance& performance = getOwnerInstrument().performance;
    const int range = value > 0.5f ? performance.bendUp : performance.bendDown;

    Fendrel::Dsp::CountedRamp& bend = channelBends[channel & Midi::kChannelMask];
    // The wheel rests at 0.5. With bendUp at 2, a value of 0.75 gives 0.5 * 2 = 1 semitone up;
    // with bendDown at 12, 0.25 gives 6 semitones down.
    bend.rampTo((2.0f * value - 1.0f) * static_cast<float>(range), performance.bendSteps);
    // A running ramp is left to tickBends, which retunes at each step. One that is not running
    // would be passed over there, so the voices are told at once.
    if (!bend.isRunning())
        retuneChannel(channel);
    sendToListeners([=](MvnPlugin& module) { module.pitchBend(channel, value); });
}

float MvnLayer::getLayerChannelValue(std::uint8_t channel) const {
    return channelBends[channel & Midi::kChannelMask].getCurrent();
}

void MvnLayer::tickBends() {
    for (std::size_t channel = 0; channel < channelBends.size(); ++channel) {
        // Checked before the step, so the step that ends the ramp is still followed by a retune
        // and voices reach the final pitch.
        if (channelBends[channel].isRunning()) {
            channelBends[channel].next();
            retuneChannel(static_cast<std::uint8_t>(channel));
        }
    }
}

void MvnLayer::retuneChannel(std::uint8_t channel) {
    forEachActiveVoice([=](MvnVoice& voice) {
        if (voice.getChannel() == channel)
            voice.tuningChanged();
    });
}

void MvnLayer::allNotesOff() {
    LayerBase::allNotesOff();
    forEachModule([](MvnPlugin& module) { module.allNotesOff(); });
    // Goes straight to the base class, past this class's shutup, so the modules are not shut up as
    // well.
    stopAllVoicesNow();
    heldNotes = 0;
}

void MvnLayer::allSoundOff() {
    LayerBase::allSoundOff();
    forEachModule([](MvnPlugin& module) { module.allSoundOff(); });
}

void MvnLayer::shutup(bool deferred) {
    forEachModule([=](MvnPlugin& module) { module.shutup(deferred); });
    // These parameters are in none of the racks that forEachModule walks, so they need a call of
    // their own.
    if (globalOscParameters)
        globalOscParameters->shutup(deferred);
    LayerBase::shutup(deferred);
}

void MvnLayer::fadeOutAllVoices() {
    withVoiceManager([](LayerVoiceManager& voices) { voices.fadeOutAllVoices(); });
}

} // namespace Mvn
