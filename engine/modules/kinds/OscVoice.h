#pragma once

// The voice of every oscillator. It keeps track of the note's pitch, glide, fade-in and gains; a subclass renders the
// wave from them. Audio thread.

#include "dsp/smoothing/CountedRamp.h"
#include "engine/modules/kinds/MvnOsc.h"

namespace Mvn {

/// A second base of a layer's voice: the semitones that it adds to all the oscillators of its note.
class GlobalPitchSource {
public:
    virtual float getGlobalTranspose() const = 0;
    virtual float getGlobalFineTune() const = 0;
    virtual float getGlobalPitchShift() const = 0;

protected:
    ~GlobalPitchSource() = default;
};

class OscVoice : public MvnVoice {
public:
    explicit OscVoice(MvnOsc& owningModule) : MvnVoice(owningModule) {}

    void start() override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void setNote(std::uint8_t note, std::uint8_t velocity, bool restored) override;
    void resetFade() override;
    void controlRateTick() override;
    void handleParameterChange(int index, float value) override;
    void tuningChanged() override { pitchIsDirty = true; }
    int getNumChannels() const override { return 2; }

    MvnOsc& getOsc() const { return static_cast<MvnOsc&>(getModule()); }

    // For the owner of the voice.

    bool isSilentAndSkippable() const;
    /// Before each block: runs `computeFrequency` if the pitch has changed.
    void updateFrequency();
    /// After a change of the global transpose or fine tune, and of the global pitch shift.
    void recomputePitch();
    void recomputePitchShift();

protected:
    /// Tunes the wave to a key-tracked note. `frequencyOf` is the usual law.
    virtual void computeFrequency(float note) = 0;
    /// In hertz, with glide, bend, tuning and all transpositions.
    float frequencyOf(float note) const;

    float keyTrackedNote(float note) const;
    /// In semitones.
    float getGlideOffset() const { return glide.getCurrent(); }
    float getLayerChannelValue() const;
    float getFrequencyRatio() const { return pitchRatio * pitchShiftRatio; }

    /// From "Level" and "Pan".
    PanGains computeOutputGains() const;

    /// The gain of the note's fade-in. The subclass steps it once a frame.
    Fendrel::Dsp::CountedRamp fadeIn;

private:
    const GlobalPitchSource* getGlobalPitch() const { return getOwner() ? globalPitch : nullptr; }
    void moveToNote(std::uint8_t note, bool forceGlide);
    void startGlide(std::uint8_t note, bool force);
    void glideHomeFrom(float offset, float semitones);
    void rememberGlideOffset() const;
    bool glidesWhenRestored() const;

    const GlobalPitchSource* globalPitch = nullptr;
    /// Semitones from the note, stepped once a control tick.
    Fendrel::Dsp::CountedRamp glide;
    /// The length of the latest glide; nothing before the first of this note.
    std::optional<int> glideTicks;
    bool pitchIsDirty = true;
    float pitchRatio = 1.0f;
    float pitchShiftRatio = 1.0f;
};

} // namespace Mvn
