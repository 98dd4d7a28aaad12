#pragma once

// Offers the readings of another module, such as a compressor's gain reduction, as modulation outputs.

#include "engine/modules/core/ModuleReference.h"
#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnQmodSource;

class MvnQMod final : public MvnModulator {
public:
    explicit MvnQMod(const ModuleContext& context);

    void start() override;
    /// Removes all links, since they name outputs of the old source. Null leaves the module unbound.
    void setSource(MvnPlugin* module);

    int getNumModulationOutputs() const override;
    std::string getDefaultOutputName(int output) const override;

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using MvnModulator::setState;
    void afterStateRestored(int pass) override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void updateLinks(MvnPlugin& rebuilt) override;
    void sourceDropped();

    ModuleReference<MvnQmodSource> source;
};

} // namespace Mvn
