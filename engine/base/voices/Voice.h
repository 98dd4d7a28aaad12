// The bases of everything that a module renders per note. All of it runs on the audio thread, or with that thread
// kept out.
#pragma once

#include "engine/base/midi/MidiEventsProcessor.h"

#include <cstdint>

namespace Fendrel {

class IVoiceManager;

class IGenerator {
public:
    virtual ~IGenerator() = default;

    /// The number of channels that `process` writes, the same for the whole life of the generator.
    virtual int getNumChannels() const = 0;
    virtual void controlRateTick() {}
    /// Renders frames `offset` to `offset + count - 1`. False once the generator has finished.
    virtual bool process(float** inputs, float** outputs, int offset, int count) = 0;
    virtual void handleParameterChange(int /*index*/, float /*value*/) {}
    virtual void reset() {}
    virtual void start() {}
    virtual void onAllNotesOff() {}
    virtual void onAllSoundOff() {}
    virtual void returnToPool() {}
};

/// A generator that plays one note at a time. It lives as long as the manager whose pool it is in.
class IVoice : public IGenerator, public MidiEventsProcessor {
public:
    IVoice() = default;
    ~IVoice() override;
    IVoice(const IVoice&) = delete;
    IVoice& operator=(const IVoice&) = delete;

    void start() override;
    /// Ends the voice at once, if it is active.
    void returnToPool() override;
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;

    virtual bool isSilenced() const { return false; }
    /// Moves a sounding voice to another note. `restored` marks the return to a key that was held all along.
    virtual void setNote(std::uint8_t note, std::uint8_t velocity, bool restored);
    /// The key went up under the sustain pedal: the note-off follows when the pedal does.
    virtual void noteReleased(std::uint8_t velocity);
    virtual void detachFromOwner();

    // What an owner hears of the voices started for it.
    virtual void subVoiceStarted(IVoice* /*voice*/) {}
    /// Called from the destructor of `voice`, so only its address is of any use.
    virtual void subVoiceStopped(IVoice* /*voice*/) {}
    /// `voice` has gone back to its pool, and no longer belongs to this one.
    virtual void subVoiceDeleted(IVoice* /*voice*/) {}

    std::uint8_t getNote() const { return playing.note; }
    std::uint8_t getVelocity() const { return playing.velocity; }
    std::uint8_t getChannel() const { return playing.channel; }
    bool isHeld() const { return held; }
    bool isStopPending() const { return stopPending; }
    /// Not 0 while the sustain pedal holds back a note-off.
    std::uint8_t getReleaseVelocity() const { return releaseVelocity; }
    /// Stamps order the starts and releases of one manager's voices: the smaller is the older.
    std::uint32_t getStartStamp() const { return startStamp; }
    std::uint32_t getReleaseStamp() const { return releaseStamp; }

    /// The voice that started this one; null for a voice started from MIDI.
    IVoice* getOwner() const { return ownerVoice; }
    void setOwner(IVoice* owner) { ownerVoice = owner; }
    /// Null for a voice outside any pool.
    IVoiceManager* getManager() const { return voiceManager; }

private:
    friend class IVoiceManager;

    struct Key {
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        std::uint8_t channel = 0;
    };

    std::uint32_t takeStamp();

    Key playing;
    bool held = false;
    bool stopPending = false;
    std::uint8_t releaseVelocity = 0;
    std::uint32_t releaseStamp = 0;
    std::uint32_t startStamp = 0;
    IVoice* ownerVoice = nullptr;
    IVoiceManager* voiceManager = nullptr;
};

/// A voice with a square-law fade. Rates are the change of the unsquared gain per step.
class IVoiceWithFadeout : public IVoice {
public:
    void start() override;
    bool isSilenced() const override { return fadeFinished; }

    /// A rate of 0 silences the voice at once.
    virtual void startFadeOut(float rate);
    virtual void startFadeIn(float rate);
    virtual void resetFade();

    /// Advances the fade by one step and gives the factor for the output.
    float nextFadeGain() {
        fadeGain -= fadeRate;
        if (fadeGain < 0.0f) {
            silence();
        } else if (fadeGain > 1.0f) {
            fadeGain = 1.0f;
            fadeRate = 0.0f;
        }
        return fadeGain * fadeGain;
    }

    bool isFadingOut() const { return fadeRate > 0.0f; }
    bool isFadingIn() const { return fadeRate < 0.0f; }
    float getFadeRate() const { return fadeRate; }
    /// The rate at which a manager fades this voice out when it needs room for another.
    float getStealFadeRate() const { return stealFadeRate; }

protected:
    void setStealFadeRate(float rate) { stealFadeRate = rate; }
    /// Makes the voice count as silenced, and leaves gain and rate as they are.
    void markFadeFinished() { fadeFinished = true; }

private:
    void silence() {
        fadeFinished = true;
        fadeGain = 0.0f;
        fadeRate = 0.0f;
    }

    void clearFade();

    bool fadeFinished = false;
    float fadeGain = 1.0f;
    float fadeRate = 0.0f;
    float stealFadeRate = 1.0f / 128.0f;
};

} // namespace Fendrel
