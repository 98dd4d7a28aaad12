#pragma once

// Two effects by which one signal ducks another. The compressor stands in the key signal and leaves it alone; the gain
// effect stands in the other, and applies the gains of the block that the compressor has rendered last. Threads are as
// for `MvnPlugin`.

#include "engine/base/threads/PublishedPointer.h"
#include "engine/effects/dynamics/CompressorBase.h"

namespace Mvn {

class SidechainCompressorEffect final : public CompressorBase {
public:
    /// Leads to the compressor until it is deleted, by whatever route, and to nothing from then on.
    using Handle = Fendrel::PublishedReference<const SidechainCompressorEffect>;

    explicit SidechainCompressorEffect(const ModuleContext& context);

    void start() override;
    void beforeDelete() override;

    std::shared_ptr<const Handle> getHandle() const { return handle; }
    /// A control period of gains. Null while this module, or a container around it, is bypassed. Audio thread.
    const float* getLiveGains() const;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    /// Upwards, it is the slope itself.
    float shownRatio(float slope) const override;

    std::shared_ptr<Handle> handle = std::make_shared<Handle>(Handle::Owner(this));
};

class SidechainGainEffect final : public MvnEffect {
public:
    using MvnEffect::MvnEffect;

    /// "sidechainUid" names the source. It is part of the module state, and not of a program.
    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using MvnEffect::setState;
    void afterStateRestored(int pass) override;

private:
    using Handle = SidechainCompressorEffect::Handle;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void resolveSidechain();

    /// Never null. It changes only under the edit lock.
    std::shared_ptr<const Handle> source = std::make_shared<Handle>();
    /// The source that a state has named, until it is found.
    std::string sidechainUid;
};

} // namespace Mvn
