// A module's fixed pool of voices: hands one out per note, passes MIDI on to the active ones and renders them. It
// neither locks nor allocates once built, and runs on the audio thread or with that thread kept out.
#pragma once

#include "engine/base/pools/LockFreePtrPool.h"
#include "engine/base/voices/Voice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Fendrel {

class IVoiceManager {
public:
    /// For `allNotesOff`.
    static constexpr std::uint8_t kAllChannels = 255;

    virtual ~IVoiceManager();
    IVoiceManager(const IVoiceManager&) = delete;
    IVoiceManager& operator=(const IVoiceManager&) = delete;

    /// Clears the outputs, then renders. True while active voices remain.
    virtual bool process(float** inputs, float** outputs, int offset, int count);
    /// Renders the active voices and frees those that have finished. Output channels that the voices do not write
    /// become copies of those they do. True while active voices remain.
    virtual bool processAdding(float** inputs, float** outputs, int offset, int count);

    virtual int getNumActiveVoices() const { return static_cast<int>(activeVoices.size()); }
    /// Half of the pool, so that stolen voices have room to fade out.
    virtual int getMaxVoices() const;
    virtual void resetAllVoices();
    virtual void setParameter(int index, float value);

    /// Starts a voice; null when none is free. With a velocity of 0 or less it starts already released.
    virtual IVoice* noteOn(std::uint8_t note, std::int8_t velocity, std::uint8_t channel, IVoice* owner);
    virtual void noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    virtual void allNotesOff(std::uint8_t channel);
    virtual void pitchBend(std::uint8_t channel, float value);
    virtual void setSustain(std::uint8_t channel, bool on);
    virtual void releaseSustainedNotes(std::uint8_t channel);
    virtual void allVoicesOff(bool deferred) { stopAllVoices(!deferred); }
    virtual void notifyAllNotesOff();
    virtual void notifyAllSoundOff();
    /// Detaches the voice and gives it back to the pool. The active list is the caller's business.
    virtual void freeVoice(IVoice* voice);

    /// Frees every active voice: now, or at the next rendering pass, which does not render them.
    void stopAllVoices(bool immediate);
    void addActiveVoice(IVoice* voice, bool checkLimit);
    void removeSilencedVoices();
    /// Lends a voice without activating it; `freeVoice` takes it back. Null when none is free.
    IVoice* takeFreeVoice() { return pool.take(); }

    int getNumChannels() const { return numChannels; }
    int getPoolSize() const { return static_cast<int>(pool.getAll().size()); }
    bool isSustained(std::uint8_t channel) const { return channel < sustained.size() && sustained[channel]; }

    /// Oldest first, except that the last voice fills the gap which a freed one leaves.
    std::span<IVoice* const> getActiveVoices() const { return activeVoices; }
    LockFreePtrPool<IVoice>::Items getFreeVoices() const { return pool.getFree(); }
    /// Free, active and lent voices alike.
    LockFreePtrPool<IVoice>::Items getAllVoices() const { return pool.getAll(); }
    /// These three answer null where there is no such voice.
    IVoice* getActiveVoice(int index) const {
        const auto position = static_cast<std::size_t>(index);
        return position < activeVoices.size() ? activeVoices[position] : nullptr;
    }
    IVoice* getNewestVoice() const { return activeVoices.empty() ? nullptr : activeVoices.back(); }
    IVoice* getPoolVoice(int index) const;

protected:
    explicit IVoiceManager(int channelCount) : numChannels(channelCount) {}

    /// Only while constructing.
    void addToPool(std::unique_ptr<IVoice> voice);
    /// Asked when the pool is empty. The voice stays the property of the override, and writes as many channels as
    /// those of the pool.
    virtual IVoice* createVoice() { return nullptr; }
    /// Called when `getMaxVoices` are active, before `newVoice` joins them.
    virtual void stealVoice(IVoice* /*newVoice*/) {}

private:
    friend class IVoice;

    void stopVoice(IVoice* voice);
    void removeActiveVoice(const IVoice* voice);
    template <typename Visit>
    void forEachActiveVoice(Visit visit);
    template <typename Predicate>
    void freeActiveVoicesIf(Predicate isFinished);

    int numChannels = 0;
    /// What the pool's voices write: all are alike, and a voice's count does not change.
    int voiceChannels = 0;
    std::uint32_t stampCounter = 0;
    std::vector<IVoice*> activeVoices;
    std::array<bool, Midi::kNumChannels> sustained{};
    LockFreePtrPool<IVoice> pool;
};

/// A manager whose pool holds voices of one type.
template <typename Voice>
class VoiceManager : public IVoiceManager {
public:
    /// Builds every voice now, as `Voice(module)`.
    template <typename Module>
    VoiceManager(Module&& module, int channelCount, int poolSize) : IVoiceManager(channelCount) {
        for (int i = 0; i < poolSize; ++i)
            addToPool(std::make_unique<Voice>(module));
    }
};

} // namespace Fendrel
