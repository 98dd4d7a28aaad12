#pragma once

// Makes a module of any effect of the effects library, by playing its host. The effect's parameters follow those of
// the effect base, with the same normalised values. "Dry/Wet" and "Tempo sync" do nothing here: effects that mix or
// sync have parameters of their own for it. Threads are as for `MvnPlugin`.

#include "effects-library/Catalogue.h"
#include "engine/modules/core/MvnEffect.h"

namespace Mvn {

class PluginFactory;

/// Registers every effect of the library's catalogue.
void registerLibraryEffects(PluginFactory& factory);

class MvnT7Effect final : public Nimb::T7M::kvDSP_Parent, public MvnEffect {
public:
    MvnT7Effect(const ModuleContext& context, const Nimb::T7M::CatalogueEntry* entry);

    // An effect may change a parameter's type as it runs, so it is asked anew each time.

    int getNumParameters() const override;
    std::string getParameterName(int index) const override;
    float getParameterDefaultValue(int index) const override;
    int getParameterType(int index) const override;
    int getParameterNumSteps(int index) const override;
    ParameterRange getParameterRange(int index) const override;
    std::string getParameterDisplay(int index, float value) const override;
    float valueFromText(int index, const std::string& text) const override;
    float normalizeValue(int index, float plain) const override;

    void setSampleRate(float sampleRate) override;
    void controlRateTick() override;

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void handleEngineEvent() override { effect->idle(); }

    std::optional<Nimb::T7M::kvParameterDescriptor> findDescriptor(int index) const;
    /// Null for a parameter that is not the effect's.
    const Nimb::T7M::kvParameterType* findType(int index) const;

    void render(float** inputs, float** outputs, int offset, int count);
    void followHostPosition();

    Nimb::T7M::T7HostInfo hostInfo;
    /// Whether the record's song position is kept up to date. Other effects never read it, so it stays at 0.
    const bool effectFollowsPosition;
    /// The beat that the host's transport last gave for a piece.
    std::optional<double> lastHostBeat;
    /// All voices drive this one object.
    const std::unique_ptr<Nimb::T7M::T7Effect> effect;
};

} // namespace Mvn
