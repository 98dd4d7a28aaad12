#pragma once

// Keeps a grid of snapshots of its eight inputs, which are also its outputs, and morphs between them with "X" and "Y".

#include "engine/modules/kinds/MvnModulator.h"

namespace Mvn {

class MvnSnapshotModulator final : public MvnModulator {
public:
    static constexpr int kNumValues = 8;
    enum : int { kX = kFirstModulatorParameter, kY, kSnapshot, kSelectX, kSelectY, kFirstInput };

    explicit MvnSnapshotModulator(const ModuleContext& context);

    /// "Select X" and "Select Y" also move "X" and "Y", except in a list that is being loaded.
    void setParameter(int index, float value) override;
    void setParameters(const mvnjson::array& values, const mvnjson::value& state) override;
    void afterStateRestored(int pass) override;

    int getNumModulationOutputs() const override { return kNumValues; }
    std::string getDefaultOutputName(int output) const override;
    bool hasCustomOutputNames() const override { return true; }

private:
    struct Options;
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    std::string inputText(int input, float value) const;

    /// The voices store snapshots in these.
    Options& options;
};

} // namespace Mvn
