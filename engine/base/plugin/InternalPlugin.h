// The base of every module and of the instrument: identity, parameters, block splitting and program state. Parameters
// are read and written on any thread, blocks are rendered on the audio thread, and the rest belongs to the GUI thread.
#pragma once

#include "engine/base/json/Serializable.h"
#include "engine/base/midi/MidiEventsProcessor.h"
#include "engine/base/midi/MidiEventsSource.h"
#include "engine/base/plugin/ObjectWithUID.h"
#include "engine/base/plugin/ParameterSet.h"
#include "engine/base/plugin/ThrottledRefresh.h"
#include "engine/base/threads/Relaxed.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Fendrel {

class InternalPlugin;
class IPluginShell;
class LocalEvents;

using PluginRegistry = Registry<std::string, InternalPlugin*>;

/// The plain values that 0 and 1 stand for.
struct ParameterRange {
    float min = 0.0f;
    float max = 100.0f;
};

/// The editor view that shows a plug-in.
class IPluginUiPeer {
public:
    /// Takes the view out of its parent, if it has one, which may destroy the view.
    virtual void removeFromParent() = 0;

protected:
    ~IPluginUiPeer() = default;
};

class InternalPlugin : public ObjectWithUID<InternalPlugin>,
                       public ThrottledRefresh,
                       public MidiEventsProcessor,
                       public Serializable {
public:
    static constexpr int kMaxParameters = ParameterSet::kCapacity;

    /// An empty uid is replaced by a time stamp, and the registry renames one that is taken.
    InternalPlugin(LocalEvents& events, PluginRegistry& registry, std::string uid);

    // Identity.

    virtual std::string getTypeId() const = 0;
    virtual std::string getDisplayName() const = 0;
    /// Counts from 1, and is never used again in the process.
    std::uint64_t getInstanceNumber() const { return instanceNumber; }
    const std::string& getInstanceName() const { return instanceName; }
    void setInstanceName(std::string name) { instanceName = std::move(name); }
    virtual std::string getProgramName() const { return programName; }
    virtual void setProgramName(const std::string& name);

    // Life.

    /// Takes the control rate and gives every new parameter its default. A started plug-in is stopped first.
    virtual void start();
    virtual void stop();
    /// A plug-in without a control rate never counts as started.
    bool isStarted() const { return controlRatePeriod != 0; }
    /// Moves the control-rate countdown over `frames` as rendering them in pieces would, and says how many ticks fell
    /// due on the way, without running them. Only for a started plug-in whose countdown has not run out.
    int skipControlPeriods(int frames);
    /// Whether a tick would find parameters to apply.
    bool hasDirtyParameters() const { return !audioDirty.isEmpty(); }
    bool isControlRateCountdownRunning() const { return controlRateCounter > 0; }
    virtual bool isReady() const { return false; }
    /// Detaches the editor, stops, calls `beforeDelete` and deletes the object. `PluginPtr` ends in this.
    virtual void deletePlugin();
    virtual void beforeDelete() {}

    // Notices from the owner.

    virtual void setSampleRate(float /*sampleRate*/) {}
    virtual void setBlockSize(int /*frames*/) {}
    using MidiEventsProcessor::allNotesOff;
    virtual void allNotesOff() {}
    virtual void allSoundOff() {}
    virtual void transportStarted() {}
    virtual void transportStopped() {}
    virtual void presetChanged() {}
    virtual void propagateValue(unsigned /*value*/) {}

    // The surroundings. Any thread.

    LocalEvents& getLocalEvents() const { return localEvents; }
    /// Null when the hub belongs to no plug-in object; the queries below then answer their defaults.
    IPluginShell* getShell() const;
    /// Includes the oversampling factor.
    float getSampleRate() const;
    float getSamplePeriod() const { return 1.0f / getSampleRate(); }
    float getTempo() const;
    float getTempoInverse() const { return 1.0f / getTempo(); }
    bool hasTempoChanged() const;

    // Rendering.

    virtual int getNumInputs() const = 0;
    virtual int getNumOutputs() const = 0;
    /// The frames from one `controlRateTick` to the next; 0 for no ticks.
    virtual int getControlRate() const { return 0; }
    virtual float getControlRateInverse() const;

    /// Renders a block in pieces that cross neither a MIDI event nor the end of a control period. Events at or past the
    /// end of the block are not delivered.
    virtual void process(IMidiEventsSource& events, float** inputs, float** outputs, int numSamples);
    virtual void processAdding(IMidiEventsSource& events, float** inputs, float** outputs, int numSamples);
    /// Cuts a block as `process` does, and hands each piece to `renderPiece(offset, count)`: for an owner that knows
    /// what renders its pieces, without a virtual call for each.
    template <typename RenderPiece>
    void renderInPieces(IMidiEventsSource& events, int frames, RenderPiece renderPiece);
    /// Render one piece, and answer whether anything still sounds.
    virtual bool processBlock(float** inputs, float** outputs, int offset, int count) = 0;
    virtual bool processBlockAdding(float** inputs, float** outputs, int offset, int count) = 0;
    /// Follows the piece that completes a control period.
    virtual void controlRateTick() {}

    // Parameters. Their values run from 0 to 1.

    virtual int getNumParameters() const = 0;
    virtual std::string getParameterName(int index) const = 0;
    virtual float getParameterDefaultValue(int index) const { return isParameterBipolar(index) ? 0.5f : 0.0f; }
    virtual int getParameterType(int /*index*/) const { return 0; }
    virtual int getParameterNumSteps(int /*index*/) const { return 0; }
    virtual ParameterRange getParameterRange(int /*index*/) const { return {}; }
    virtual bool isParameterBipolar(int /*index*/) const { return false; }
    /// `percentText` unless a module shows its own.
    virtual std::string getParameterDisplay(int index, float value) const;
    /// The value as a whole percentage, from -100 to 100 for a bipolar parameter. The text that a module whose own text
    /// depends on settings falls back to.
    std::string percentText(int index, float value) const;
    /// 0 for a text that does not begin with a number.
    virtual float valueFromText(int index, const std::string& text) const;
    virtual float normalizeValue(int index, float plain) const;

    /// Grows the stored values to `count`, or to `kMaxParameters`, with their defaults. It never shrinks them.
    virtual void resizeParameters(int count);
    int getNumStoredParameters() const { return numStoredParameters.load(std::memory_order_acquire); }
    /// 0 for an index that is not stored.
    virtual float getParameter(int index) const { return isStored(index) ? parameterValues[index].get() : 0.0f; }
    /// Neither locks nor allocates. An index that is not stored is ignored.
    virtual void setParameter(int index, float value);
    virtual void beginEdit(int /*index*/) {}
    virtual void endEdit(int /*index*/) {}
    /// Audio thread: calls `onParameterChanged` once for each parameter written since the last time, lowest first.
    virtual void applyDirtyParameters();

    // The editor.

    /// While a peer is attached, `refreshParameters` hears of changes. Null forgets the peer and leaves it in place.
    void setUiPeer(IPluginUiPeer* peer);
    IPluginUiPeer* getUiPeer() const { return uiPeer; }
    virtual void detachUi();

    // State. A program is the sound alone; the full state adds the uid.

    void getState(mvnjson::value& out) override;
    /// False, with nothing changed, for a state without a "uid".
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;
    virtual void getProgramState(mvnjson::value& out, bool fromFullState);
    virtual bool setProgramState(const mvnjson::value& state, bool fromFullState);
    /// The same from a JSON text.
    bool setProgramState(const std::string& text);
    /// A number sets its parameter, "-" sets the default, and anything else, an integer too, is skipped. `state` is
    /// the object that holds the list.
    virtual void setParameters(const mvnjson::array& values, const mvnjson::value& state = {});

protected:
    /// May change a value before it is stored. It runs on the writing thread.
    virtual void filterParameterValue(int /*index*/, float& /*value*/) {}
    virtual void onParameterChanged(int index, float value) = 0;
    /// Makes the next `applyDirtyParameters` deliver a parameter although it was not written.
    void markParameterDirty(int index);
    /// Receives the parameters written since the last refresh.
    virtual void refreshParameters(const ParameterSet& /*changed*/) {}

    /// Whether the program carries "parameters".
    virtual bool wantsParametersState() const { return true; }
    /// Whether the full state carries them in any case.
    virtual bool hasCustomParameterState() const { return false; }
    void writeParameters(mvnjson::value& out) const;

private:
    bool isStored(int index) const { return index >= 0 && index < getNumStoredParameters(); }
    void advanceControlRate(int frames) {
        if (!isStarted())
            return;
        controlRateCounter -= frames;
        if (controlRateCounter <= 0) {
            controlRateCounter = controlRatePeriod;
            controlRateTick();
        }
    }
    void refresh() override;

    LocalEvents& localEvents;
    std::uint64_t instanceNumber = 0;
    std::string instanceName;
    std::string programName;
    IPluginUiPeer* uiPeer = nullptr;

    int controlRatePeriod = 0;
    /// The frames left until the next tick.
    int controlRateCounter = 0;

    // Of a fixed size, so that growing never moves the values under another thread.
    std::array<Relaxed<float>, kMaxParameters> parameterValues;
    std::atomic<int> numStoredParameters = 0;
    AtomicParameterSet audioDirty;
    AtomicParameterSet guiDirty;
};

template <typename RenderPiece>
void InternalPlugin::renderInPieces(IMidiEventsSource& events, int frames, RenderPiece renderPiece) {
    events.reset();
    const VstMidiEvent* event = events.next();

    for (int position = 0; position < frames;) {
        for (; event && event->deltaFrames <= position; event = events.next())
            processMidiMessage(std::data(event->midiData));

        int count = (event ? std::min<int>(event->deltaFrames, frames) : frames) - position;
        if (isStarted())
            count = std::min(count, controlRateCounter);
        renderPiece(position, count);
        advanceControlRate(count);
        position += count;
    }
}

struct PluginDeleter {
    void operator()(InternalPlugin* plugin) const { plugin->deletePlugin(); }
};

/// Owns a plug-in, and winds it down before it is destroyed.
template <typename Plugin>
using PluginPtr = std::unique_ptr<Plugin, PluginDeleter>;

} // namespace Fendrel
