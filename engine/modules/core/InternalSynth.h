#pragma once

// A plug-in that renders through a pool of voices. The pool is published to the audio thread, which renders it and
// passes MIDI on to it; the GUI thread may replace it at any time. Without a pool nothing sounds.

#include "engine/base/plugin/InternalPlugin.h"
#include "engine/base/threads/PublishedPointer.h"
#include "engine/base/voices/VoiceManager.h"

#include <atomic>
#include <memory>

namespace Fendrel {

/// How the voices of a layer or a container get voices from the modules inside it. Audio thread.
class IVoiceProvider {
public:
    virtual ~IVoiceProvider() = default;

    /// Null when no voice is free.
    virtual IVoice* startVoice(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, IVoice* owner) = 0;
    /// Releases the voice's note.
    virtual void stopVoice(IVoice* voice) = 0;
    /// Lends a voice without activating it. Null when none is free.
    virtual IVoice* takeFreeVoice() = 0;
};

class InternalSynth : public InternalPlugin, public IVoiceProvider {
public:
    using InternalPlugin::InternalPlugin;

    /// Frees the voices.
    void stop() override;

    /// Clears the outputs, then renders. Both are true while voices remain.
    bool processBlock(float** inputs, float** outputs, int offset, int count) override;
    bool processBlockAdding(float** inputs, float** outputs, int offset, int count) override;

    void allNotesOff() override;
    void allSoundOff() override;
    /// Ends every voice: at once, or when `deferred` at the next block, which does not render them.
    virtual void shutup(bool deferred);

    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
    void allNotesOff(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) override;
    void sustain(std::uint8_t channel, bool on) override;
    void pitchBend(std::uint8_t channel, float value) override;

    IVoice* startVoice(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, IVoice* owner) override;
    void stopVoice(IVoice* voice) override;
    IVoice* takeFreeVoice() override;

    bool isBypassed() const { return bypassed; }
    /// Any thread. The flag changes at once; `bypassChanged` follows on the audio thread.
    virtual void setBypassed(bool shouldBeBypassed);
    /// Runs `bypassChanged` if it is due. Ticking, rendering and starting a voice all begin with this.
    void deliverBypassChange() {
        if (bypassChangeIsDue.load(std::memory_order_relaxed) && bypassChangeIsDue.exchange(false))
            bypassChanged();
    }

    /// Keeps the pool alive while the result lives, and tests false when there is none. Any thread.
    PublishedPointer<IVoiceManager>::Reader readVoiceManager() const { return voiceManager.read(); }
    /// Replaces the pool by a new one, all of whose voices are free.
    virtual void recreateVoiceManager();

protected:
    /// Builds the pool with all its voices. Null leaves the plug-in without any.
    virtual std::unique_ptr<IVoiceManager> createVoiceManager() = 0;
    /// Audio thread.
    virtual void bypassChanged() {}

private:
    PublishedPointer<IVoiceManager> voiceManager;
    std::atomic<bool> bypassed{false};
    std::atomic<bool> bypassChangeIsDue{false};
};

} // namespace Fendrel
