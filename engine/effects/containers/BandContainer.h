#pragma once

// The base of the effects that take a signal apart, run each part through a chain of its own, and put the parts
// together again. The chains come and go with the container; a state only changes what is in them. Threads are as for
// `MvnPlugin`.

#include "engine/effects/containers/ParallelEffectChain.h"
#include "engine/modules/layers/MacroVoice.h"

#include <span>

namespace Mvn {

struct BandInfo {
    /// The chain's instance name is this and " Processor".
    const char* name;
    const char* uidSuffix;
    const char* stateKey;
};

class BandContainer : public MvnEffect {
public:
    /// Changes only under the edit lock.
    ParallelEffectChain& getChain(int band) const { return *chains.at(static_cast<std::size_t>(band)); }

    /// A band cannot be without a chain, so an empty one takes the place of one that is deleted.
    void pluginDeleted(MvnPlugin& child) override;

    void getProgramState(mvnjson::value& out, bool fromFullState) override;
    /// A band that the state leaves out is emptied. A program on its own gives the chains and their modules new uids.
    bool setProgramState(const mvnjson::value& state, bool fromFullState) override;
    using MvnEffect::setProgramState;

    // These reach the chains as well.

    void start() override;
    void stop() override;
    void beforeDelete() override;
    void setOwnerInstrument(InstrumentBase& instrument) override;
    void setOwnerLayer(LayerBase* layer) override;
    void applyProcessingLevel(int level) override;
    void rebuildVoices(VoiceRebuild how) override;
    void startGlobalVoice() override;
    void afterStateRestored(int pass) override;
    void setSealed(bool shouldBeSealed) override;

    void controlRateTick() override;
    void processMidiMessage(const std::uint8_t* midiData) override;
    void shutup(bool deferred) override;

protected:
    class BandVoice;

    /// The table must outlive the module.
    BandContainer(const ModuleContext& context, std::span<const BandInfo> bandTable);

private:
    /// Visits the chains, for `forwardToChildren`.
    auto eachChain() const {
        return [this](const auto& visit) { rack.forEach(visit); };
    }
    ParallelEffectChain* makeChain(const BandInfo& band);
    void publishChains();
    bool readProgram(const mvnjson::value& state, bool fromFullState);

    std::span<const BandInfo> bands;
    /// Owns the chains.
    EffectsStack rack{getOwnerInstrument()};
    /// The same by band.
    std::vector<ParallelEffectChain*> chains;
    /// A stereo pair for each band, which the voices use in turn.
    Fendrel::IBlockSizeBuffers bandBuffers;
    bool isRebuilding = false;
};

/// An heir fills the band buffers from frame 0, runs the bands and mixes them. Audio thread.
class BandContainer::BandVoice : public VoiceOf<BandContainer, MacroVoice<>> {
public:
    using VoiceOf::VoiceOf;

    /// What rings in the chains is left to ring.
    void resetDsp() override {}

protected:
    /// Left and right. Those of the next band follow.
    float** getBandBuffers(int band) const { return getModule().bandBuffers.getChannels() + kNumChannels * band; }

    /// Runs a band's chain in place. A bypassed one may listen to `whileBypassed`, from `offset` on.
    void runBand(int band, int count, float** whileBypassed, int offset);

private:
    SubVoiceRacks getRacks() const override { return {.effects = &getModule().rack}; }
};

} // namespace Mvn
