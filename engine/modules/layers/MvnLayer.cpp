// A layer's life, parameters and settings.

#include "engine/modules/layers/MvnLayer.h"

#include "dsp/maths/Clamp.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/plugin/ValueTexts.h"
#include "engine/modules/layers/LayerVoiceManager.h"

#include <limits>

namespace Mvn {
namespace {

/// The nearest of `count` positions, from 0. Values above 1 lead past the last, as a stored polyphony may.
int positionAt(float value, std::int64_t count) {
    // Adding 0.5 before truncation rounds to the nearest. With a count of 8, 0.5 gives 7 * 0.5 +
    // 0.5 = 4, and 1 gives 7.5, hence 7. A value of 2 gives 14. The upper limit stays one below
    // the largest int because the polyphony code adds 1 to the result.
    const double position = (static_cast<double>(count) - 1.0) * value + 0.5;
    return Fendrel::Dsp::truncateTo(position, 0, std::numeric_limits<int>::max() - 1);
}

} // namespace

/// Holds the layer's parameter values with their modulation.
class MvnLayer::ModulationProcessor final : public Fendrel::ModulationTarget {
public:
    explicit ModulationProcessor(MvnLayer& target) : ModulationTarget(kNumLayerParameters), layer(target) {}

    float getOwnerParameter(int index) const override { return layer.getParameter(index); }
    bool isOwnerParameterBipolar(int index) const override { return index == kPan; }

    void setBaseValue(int index, float value) override {
        // The clamped value goes to the base class and to the voices. The bypass parameter reads
        // as an "on" switch, so value and state disagree when isOn(value) equals isBypassed(): a
        // value of 1 on a bypassed layer ends the bypass. When they agree, setBypassed is not
        // called again.
        value = Fendrel::Dsp::clampUnit(value);
        ModulationTarget::setBaseValue(index, value);
        layer.setVoiceParameterValue(index, value);
        if (index == kBypass && isOn(value) == layer.isBypassed())
            layer.setBypassed(!isOn(value));
    }

private:
    MvnLayer& layer;
};

MvnLayer::MvnLayer(const ModuleContext& context)
    : LayerBase(context), modulationProcessor(std::make_unique<ModulationProcessor>(*this)) {
    editParameter(kBypass).text = nullptr;
    editParameter(kTempoSync).text = nullptr;
    editParameter(kFadeIn) = {.name = "Fadein",
                              .text = [](float value) { return Fendrel::formatDuration(fadeInSeconds(value)); }};
    // Fills the four slots from kLevel to kPolyphony. The slots of kPolyphony and kTrueLegato are
    // both named "Unused", yet onParameterChanged acts on them when the settings let parameters
    // drive the voices.
    addParameters<kLevel, kTrueLegato>({
        {.name = "Level", .defaultValue = 1.0f},
        {.name = "Pan", .defaultValue = 0.5f, .text = Fendrel::formatPanValue, .bipolar = true},
        {.name = "Solo"},
        {.name = "Unused", .defaultValue = 0.5f},
    });
    // Pads from kTrueLegato up to index 14, so that the exclusive zone lands on its fixed index
    // 15.
    while (getNumParameters() < kExclusiveZone)
        addParameters({{.name = "Unused"}});
    addParameters<kExclusiveZone, kNumLayerParameters>({{.name = "Exclusive Zone", .text = [this](float value) {
                                                             const int zone = exclusiveZoneAt(value);
                                                             return zone == 0 ? "None" : std::to_string(zone);
                                                         }}});

    // controlRateTick reaches these modules through the racks sorted by level, which hold the same
    // effects and modulators.
    effects.noTick = true;
    modulators.noTick = true;
    applyProcessingLevel(kPerVoiceLevel);
    setInstanceName("Layer");
    createGlobalOscParameters({});
    updateCpuCost();
}

MvnLayer::~MvnLayer() = default;

Fendrel::PluginPtr<MvnLayer> MvnLayer::create(InstrumentBase& instrument, const std::string& uid) {
    return Fendrel::PluginPtr<MvnLayer>(new MvnLayer({instrument, Mvn::getPluginInfo("@Layer"), uid}));
}

void MvnLayer::start() {
    const auto edit = lockForEdit();
    monoGlideOffset = 0.0f;
    resetPlayingState();
    LayerBase::start();
    // Takes the list rather than forEachModule, so that the global oscillator parameters are
    // started as well.
    for (MvnPlugin* module : listModules())
        module->start();
    resetOutputStage();
}

void MvnLayer::stop() {
    const auto edit = lockForEdit();
    LayerBase::stop();
    for (MvnPlugin* module : listModules())
        module->stop();
}

void MvnLayer::beforeDelete() {
    const auto edit = lockForEdit();
    // This also drops the global oscillator parameters, which is why other methods test that
    // pointer before use.
    clearModules(false);
    modulationProcessor->removeAllLinks();
    LayerBase::beforeDelete();
}

void MvnLayer::setSampleRate(float sampleRate) {
    const auto edit = lockForEdit();
    resetPlayingState();
    resetOutputStage();
    LayerBase::setSampleRate(sampleRate);
}

void MvnLayer::resetPlayingState() {
    // The pitch bends of the channels are not part of this reset.
    heldNotes = 0;
    stealTail = {};
}

void MvnLayer::resetOutputStage() {
    vuMeter.setDbRange(layerSettings.dbMin, layerSettings.dbMax);
    vuMeter.setDbMode(layerSettings.dbMode);

    for (int index = 0; index < std::min<int>(getNumStoredParameters(), kNumLayerParameters); ++index) {
        // A modulated parameter keeps the base value it has; the stored value is copied only where
        // nothing modulates it, as in onParameterChanged.
        if (!modulationProcessor->isModulated(index))
            modulationProcessor->setBaseValue(index, getParameter(index));
    }
    levelStage.setTime(layerSettings.levelDezipperTimeMs, getSampleRate());
    // Must follow the loop, since the targets are read from the modulation processor. The snap
    // then makes the level start at its target instead of gliding there.
    aimLevelStage();
    levelStage.snap();
}

void MvnLayer::applyProcessingLevel(int) {
    LayerBase::applyProcessingLevel(kPerVoiceLevel);
}

std::unique_ptr<Fendrel::IVoiceManager> MvnLayer::createVoiceManager() {
    // withVoiceManager casts to this type without a check, so another kind of manager must not be
    // returned here.
    return std::make_unique<LayerVoiceManager>(*this);
}

void MvnLayer::rebuildVoices(VoiceRebuild how) {
    const auto edit = lockForEdit();
    LayerBase::rebuildVoices(how);
    if (globalOscParameters)
        globalOscParameters->rebuildVoices(how);
}

void MvnLayer::setSealed(bool shouldBeSealed) {
    LayerBase::setSealed(shouldBeSealed);
    forEachModule([=](MvnPlugin& module) { module.setSealed(shouldBeSealed); });
    // Has to come after the walk above, which seals these modulators along with the rest.
    perVoiceModulators.forEach([](MvnPlugin& module) { module.setSealed(false); });
}

void MvnLayer::propagateValue(unsigned value) {
    oscillators.propagateValue(value);
}

void MvnLayer::setParameter(int index, float value) {
    // The instrument hears of it only when the switch flips, and before the base class is given
    // the new value, so isSolo() still answers with the old state during this call.
    if (index == kSolo && isOn(value) != isSolo())
        getOwnerInstrument().layerSoloChanged(*this, isOn(value));
    LayerBase::setParameter(index, value);
    markParametersDirty();
}

Fendrel::ModulationTarget* MvnLayer::getBypassModulationProcessor(int index) {
    return index >= 0 ? modulationProcessor.get() : nullptr;
}

void MvnLayer::onParameterChanged(int index, float value) {
    LayerBase::onParameterChanged(index, value);

    const bool drivesVoices = layerSettings.useParametersForPolyAndTrueLegato;
    if (index == kPolyphony && drivesVoices) {
        layerSettings.polyphonyLinux = positionAt(value, getMaxLinuxPolyphony()) + 1;
        // With a maximum of 16, a value of 0.2 gives 15 * 0.2 + 0.5 = 3.5, position 3, so 4
        // voices. The comparison matters: applyPolyphony fades out the sounding voices whenever
        // the count is 1, so repeating the same value would cut them again.
        if (const int count = positionAt(value, getMaxPolyphony()) + 1; count != layerSettings.polyphony) {
            // Here and now, because the GUI thread may never run while the editor is closed.
            layerSettings.polyphony = count;
            applyPolyphony();
            getPluginEvents().runOnUiThread<&MvnLayer::announcePolyphony>(*this, getLifetime());
        }
    } else if (index == kTrueLegato && drivesVoices) {
        layerSettings.trueLegato = isOn(value);
        applyMonoMode();
    } else if (index == kExclusiveZone && layerSettings.useParameterForExclusiveZone) {
        layerSettings.exclusiveZone = exclusiveZoneAt(value);
    }

    // Polyphony above was worked out from the raw value, which may exceed 1; the copy that goes to
    // the processor is clamped by setBaseValue.
    if (index < kNumLayerParameters && !modulationProcessor->isModulated(index))
        modulationProcessor->setBaseValue(index, value);
}

int MvnLayer::exclusiveZoneAt(float value) const {
    return positionAt(value, layerSettings.maxExclusiveZones);
}

void MvnLayer::settingsChanged() {
    if (layerSettings.useParametersForPolyAndTrueLegato) {
        // The reverse of positionAt: 4 voices of at most 16 become 3 / 15 = 0.2, which leads back
        // to 4. A count of 20 gives 19 / 15, above 1, and positionAt still finds 19 + 1. With a
        // maximum of 1 there are no steps, and 0 is stored instead of dividing by zero.
        const auto steps = static_cast<float>(getMaxPolyphony() - 1);
        setParameter(kTrueLegato, layerSettings.trueLegato ? 1.0f : 0.0f);
        setParameter(kPolyphony, steps > 0.0f ? (static_cast<float>(layerSettings.polyphony) - 1.0f) / steps : 0.0f);
    }
    setPolyphony(layerSettings.polyphony);
    applyMonoMode();
    setExclusiveZone(getExclusiveZone());
    resetOutputStage();
    if (globalOscParameters)
        globalOscParameters->setPitchRanges(layerSettings.globalTransposeRange, layerSettings.globalPitchShiftRange);
}

void MvnLayer::setPolyphony(std::int64_t count) {
    {
        // The inner block ends the lock before the announcement, so listeners do not run under it.
        const auto edit = lockForEdit();
        layerSettings.polyphony = count;
        applyPolyphony();
    }
    announcePolyphony();
}

void MvnLayer::applyPolyphony() {
    withVoiceManager([count = layerSettings.polyphony.get()](LayerVoiceManager& voices) {
        voices.setPolyphony(count);
        // Tests the count and not a change, so settingsChanged on a layer that already has one
        // voice fades out its notes too.
        if (count == 1)
            voices.fadeOutAllVoices();
    });
}

void MvnLayer::announcePolyphony() {
    getPluginEvents().polyphonyChanged.fire(this);
}

void MvnLayer::applyMonoMode() {
    withVoiceManager([this](LayerVoiceManager& voices) {
        voices.setMonoMode(layerSettings.monoBehavior, layerSettings.trueLegato);
    });
}

} // namespace Mvn
