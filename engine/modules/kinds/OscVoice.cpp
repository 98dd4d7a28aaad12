/*
 * Turns a note, its glide and the pitch parameters into a frequency, and level and pan into gains.
 * Changes of pitch only set `pitchIsDirty`; `updateFrequency` then calls the subclass's
 * `computeFrequency` once, however many changes came before it. A glide is an offset in semitones
 * that runs to zero, one step per control tick. The last note is kept in the module, and in a
 * layer with a polyphony of one the unfinished offset is kept in the layer, so a glide can
 * continue in another voice.
 */
#include "engine/modules/kinds/OscVoice.h"

#include "dsp/maths/Clamp.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/LayerBase.h"

#include <limits>
#include <utility>

namespace Mvn {

void OscVoice::start() {
    globalPitch = dynamic_cast<const GlobalPitchSource*>(getOwner());
    glide.snapTo(0.0f);
    // An empty value equals no remaining count, so a change of "Portamento" starts no glide before
    // the first note.
    glideTicks.reset();
    MvnVoice::start();
}

void OscVoice::noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    moveToNote(note, false);
    // The ramp is counted in frames: "Fadein" at 0.5 asks for 0.0125 s, which is 551 frames at
    // 44100 Hz.
    fadeIn.start(0.0f, 1.0f, static_cast<int>(getSampleRate() * fadeInSeconds(getVoiceParameter(MvnOsc::kFadeIn))));
    MvnVoice::noteOn(channel, note, velocity);
}

// A change of note within a voice glides even in legato mode. A restored note is forced to do so
// only if the layer lets restored voices glide.
void OscVoice::setNote(std::uint8_t note, std::uint8_t velocity, bool restored) {
    moveToNote(note, !restored || glidesWhenRestored());
    MvnVoice::setNote(note, velocity, restored);
}

void OscVoice::resetFade() {
    MvnVoice::resetFade();
    if (glidesWhenRestored())
        startGlide(getNote(), true);
}

void OscVoice::controlRateTick() {
    MvnVoice::controlRateTick();
    if (!glide.isRunning())
        return;
    glide.next();
    pitchIsDirty = true;
    rememberGlideOffset();
}

void OscVoice::handleParameterChange(int index, float) {
    switch (index) {
    case MvnOsc::kPitch:
    case MvnOsc::kTune:
        recomputePitch();
        break;
    case MvnOsc::kPitchShift:
        recomputePitchShift();
        break;
    case MvnOsc::kPortamento:
        // A glide that has taken a step keeps its pace.
        if (glideTicks == glide.getRemaining()) {
            // The glide starts again from where it stands with the new time, and the offset itself
            // serves as the interval. After a glide of no ticks, both counts are zero and the
            // offset simply stays at rest.
            glideHomeFrom(glide.getCurrent(), glide.getCurrent());
            rememberGlideOffset();
        }
        break;
    case MvnOsc::kKeytrackLow:
    case MvnOsc::kKeytrackHigh:
        pitchIsDirty = true;
        break;
    }
}

bool OscVoice::isSilentAndSkippable() const {
    return getModule().isBypassed() ||
           (getVoiceParameter(MvnOsc::kLevel) == 0.0f && getOsc().getOscSettings().skipRenderingIfZeroLevel);
}

PanGains OscVoice::computeOutputGains() const {
    const float gain = getVoiceParameter(MvnOsc::kLevel) * getOsc().getOscSettings().gainBoost;
    const PanGains pan = getModule().computePanGains(getVoiceParameter(MvnOsc::kPan));
    return {pan.left * gain, pan.right * gain};
}

void OscVoice::updateFrequency() {
    // The flag is cleared as it is read, so a block without changes costs no retuning.
    if (std::exchange(pitchIsDirty, false))
        computeFrequency(keyTrackedNote(getNote()));
}

float OscVoice::keyTrackedNote(float note) const {
    constexpr float kHighestNote = 127.0f;
    const float low = getVoiceParameter(MvnOsc::kKeytrackLow);
    // Stretches the keyboard between the two limits. With low 0.25 and high 0.75, note 64 becomes
    // 31.75 + 0.5 * 64 = 63.75.
    return low * kHighestNote + (getVoiceParameter(MvnOsc::kKeytrackHigh) - low) * note;
}

float OscVoice::frequencyOf(float note) const {
    // Glide and channel value are added to the note, so they follow the tuning in use.
    // Transpositions come in as ratios computed from the default scale.
    return getTuningScale().getFrequency(note + getGlideOffset() + getLayerChannelValue()) * getFrequencyRatio();
}

float OscVoice::getLayerChannelValue() const {
    const LayerBase* layer = getModule().getOwnerLayer();
    return layer ? layer->getLayerChannelValue(getChannel()) : 0.0f;
}

void OscVoice::recomputePitch() {
    const auto& performance = getModule().getOwnerInstrument().performance;
    const int transpose = getOsc().getOscSettings().transpose.wholeAt(getVoiceParameter(MvnOsc::kPitch));
    float semitones = performance.transpose + performance.masterFineTune + static_cast<float>(transpose);
    // "Tune" spans half a semitone either way. With -12..12, "Pitch" at 0.75 gives 6 and "Tune" at
    // 0.75 adds 0.25, so the ratio is that of 6.25 semitones before the other transpositions.
    float fine = getVoiceParameter(MvnOsc::kTune) - 0.5f;
    if (const GlobalPitchSource* global = getGlobalPitch()) {
        semitones += global->getGlobalTranspose();
        fine += global->getGlobalFineTune();
    }
    pitchRatio = Fendrel::defaultTuningScale().getTranspositionRatio(semitones + fine);
    pitchIsDirty = true;
}

void OscVoice::recomputePitchShift() {
    // Unlike "Pitch", this may fall between semitones.
    float semitones = getOsc().getOscSettings().pitchShift.at(getVoiceParameter(MvnOsc::kPitchShift));
    if (const GlobalPitchSource* global = getGlobalPitch())
        semitones += global->getGlobalPitchShift();
    pitchShiftRatio = Fendrel::defaultTuningScale().getTranspositionRatio(semitones);
    pitchIsDirty = true;
}

// `startGlide` can return without marking the pitch as changed. The two calls after it do so in
// any case, so the new note is always tuned.
void OscVoice::moveToNote(std::uint8_t note, bool forceGlide) {
    startGlide(note, forceGlide);
    recomputePitch();
    recomputePitchShift();
}

void OscVoice::startGlide(std::uint8_t note, bool force) {
    // The last note is replaced even if no glide follows, so the next one starts from the right
    // place.
    const std::uint8_t previous = std::exchange(getOsc().lastNote, note).value_or(note);
    const LayerBase* layer = getModule().getOwnerLayer();
    if (!force && layer && layer->isPortamentoLegato() && layer->getNumHeldNotes() <= 1)
        return;

    // From 60 to 64 the distance is -4, so the new note starts 4 semitones low, at the old pitch.
    // What is left of an earlier glide is added, which avoids a jump; the glide time depends on
    // the distance alone.
    const auto distance = static_cast<float>(previous - note);
    const float unfinished = layer && layer->getPolyphony() == 1 ? layer->monoGlideOffset : glide.getCurrent();
    glideHomeFrom(unfinished + distance, distance);
}

void OscVoice::glideHomeFrom(float offset, float semitones) {
    const double timeMs = getOsc().portamentoTime(getVoiceParameter(MvnOsc::kPortamento), semitones);
    // The control rate is a number of samples per tick. 400 ms at 44100 Hz is 17640 samples, which
    // at 64 per tick makes 275 whole ticks.
    const double ticks = timeMs * getSampleRate() / (1000.0 * getModule().getControlRate());
    glideTicks = Fendrel::Dsp::truncateTo(ticks, 0, std::numeric_limits<int>::max());
    glide.start(offset, 0.0f, *glideTicks);
    pitchIsDirty = true;
}

void OscVoice::rememberGlideOffset() const {
    LayerBase* layer = getModule().getOwnerLayer();
    // `getGlobalPitch` is null without an owner, so it must be tested before the owner is used. A
    // voice that is fading out must not overwrite the offset of the one that follows it.
    if (layer && layer->getPolyphony() == 1 && getGlobalPitch() && !static_cast<MvnVoice*>(getOwner())->isFadingOut())
        layer->monoGlideOffset = glide.getCurrent();
}

bool OscVoice::glidesWhenRestored() const {
    const LayerBase* layer = getModule().getOwnerLayer();
    return layer && layer->glidesRestoredVoices();
}

} // namespace Mvn
