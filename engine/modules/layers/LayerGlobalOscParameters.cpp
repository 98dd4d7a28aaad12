/*
 * Adds pitch control to a note without adding sound. A change to a pitch parameter goes from the
 * voice through its owner, the note's LayerVoice, to that note's oscillators, which then recompute
 * their pitch or pitch shift. The module's uid is built from the layer's, so start() listens for
 * renames to keep the two in step.
 */
#include "engine/modules/layers/LayerGlobalOscParameters.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/modules/layers/LayerVoice.h"

namespace Mvn {
namespace {

std::string uidInLayer(const std::string& layerUid) {
    return layerUid + ".oscGlobalParameters";
}

} // namespace

class LayerGlobalOscParameters::Voice final : public OscVoice {
public:
    using OscVoice::OscVoice;

    /// Takes the note, and starts none of the glide and fade of a sounding oscillator.
    void noteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override {
        IVoice::noteOn(channel, note, velocity); // NOLINT(bugprone-parent-virtual-call)
    }

    void handleParameterChange(int index, float) override {
        const auto* note = static_cast<const LayerVoice*>(getOwner());
        if (note && (index == kPitch || index == kTune))
            note->forEachOscillator([](OscVoice& voice) { voice.recomputePitch(); });
        else if (note && index == kPitchShift)
            note->forEachOscillator([](OscVoice& voice) { voice.recomputePitchShift(); });
    }

    // Leaves the buffers untouched. The result stays true while the key is down or a release
    // velocity is still stored, the two states that stealingRank() does not count as released.
    bool process(float**, float**, int, int) override { return isHeld() || getReleaseVelocity() != 0; }

private:
    void computeFrequency(float) override {}
};

LayerGlobalOscParameters::LayerGlobalOscParameters(MvnLayer& owningLayer)
    : MvnOsc({owningLayer.getOwnerInstrument(), Mvn::getPluginInfo("@LayerGlobalOscParameters"),
              uidInLayer(owningLayer.getUid())}),
      layer(owningLayer) {
    // A value of 0.75 gives 0.5 * 50 = 25 cents in the narrow range and 50 in the wide one; the
    // cast drops fractions towards zero.
    editParameter(kTune).text = [this](float value) {
        const float widestCents = layer.getLayerSettings().fineTuneRange50 ? 50.0f : 100.0f;
        return std::to_string(static_cast<int>((2.0f * value - 1.0f) * widestCents));
    };
}

void LayerGlobalOscParameters::start() {
    MvnOsc::start();
    // The match relies on the layer still returning its old uid when the event arrives.
    subscribe(getPluginEvents().moduleRenamed, [this](const std::string& oldUid, const std::string& newUid) {
        if (oldUid == layer.getUid())
            renameFromOwner(uidInLayer(newUid));
    });
}

bool LayerGlobalOscParameters::processBlock(float** inputs, float** outputs, int offset, int count) {
    return processBlockAdding(inputs, outputs, offset, count);
}

std::unique_ptr<Fendrel::IVoiceManager> LayerGlobalOscParameters::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
