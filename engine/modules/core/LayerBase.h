#pragma once

// The layer as the modules in it see it.

#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class MvnModulator;
template <typename Kind>
class MvnPluginRack;

class LayerBase : public MvnPlugin {
public:
    using MvnPlugin::MvnPlugin;

    /// How many notes the layer plays at once.
    virtual int getPolyphony() const = 0;
    /// An envelope has started in the layer. It becomes the main one unless there is one already.
    virtual void offerMainEnvelope(MvnModulator& /*envelope*/) {}

    /// The modulators that run once for the whole layer.
    virtual const MvnPluginRack<MvnModulator>* getGlobalModulators() const { return nullptr; }

    // For the voices of the oscillators, on the audio thread.

    virtual int getNumHeldNotes() const { return 0; }
    /// Whether notes glide only when they overlap.
    virtual bool isPortamentoLegato() const { return false; }
    /// Whether a note that was held all along glides when it sounds again.
    virtual bool glidesRestoredVoices() const { return false; }
    /// The pitch bend of a MIDI channel, in semitones.
    virtual float getLayerChannelValue(std::uint8_t /*channel*/) const { return 0.0f; }
    /// What is left of the running glide in a monophonic layer, in semitones. The next note starts from there.
    float monoGlideOffset = 0.0f;

    /// Notes that a parameter of the layer, or of a module in it, waits for a control tick. Any thread.
    void markParametersDirty() { parametersDirty = true; }
    bool hasDirtyParameters() const { return parametersDirty; }

protected:
    void clearParametersDirty() { parametersDirty = false; }

private:
    std::atomic<bool> parametersDirty{false};
};

} // namespace Mvn
