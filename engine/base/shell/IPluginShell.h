// What the hub, the project and the modules need of the plug-in object that hosts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Mvn {
class ScriptContextOwner;
}

namespace Fendrel {

class Configuration;
class GlobalEventsQueue;
class MainTimer;
class MidiKeyboardState;
class PluginDescription;
class SimpleAsyncRunnableQueue;

/// What holds where there is no plug-in to ask.
inline constexpr float kDefaultSampleRate = 44100.0f;
inline constexpr float kDefaultTempo = 120.0f;

/// The host's transport at the first frame of the block that is being rendered.
struct Transport {
    bool playing = false;
    /// In quarter notes; nothing when the host gives none.
    std::optional<double> beatPosition;
};

/// Safe on any thread unless an operation says otherwise.
class IPluginShell {
public:
    /// The rate and the longest block at which the modules run: the host's, times the oversampling factor.
    virtual float getProcessingRate() const = 0;
    virtual int getProcessingBlockSize() const = 0;

    /// In beats per minute, above 0.
    virtual float getTempo() const = 0;
    /// Set by every change of tempo, until the instrument has told its modules.
    virtual bool hasTempoChanged() const = 0;
    virtual void clearTempoChanged() = 0;
    /// Audio thread.
    virtual Transport getTransport() const = 0;

    /// Plays a message into the plug-in's own input at the start of the next block, and with `toHost` sends it out as
    /// well. The channel may be the hub's `kDefaultMidiChannel`. Neither locks nor allocates.
    virtual void sendMidi(std::uint8_t type, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                          bool toHost) = 0;

    virtual MainTimer& getMainTimer() = 0;
    virtual GlobalEventsQueue& getGlobalEventsQueue() = 0;
    virtual SimpleAsyncRunnableQueue& getUiRunnableQueue() = 0;
    virtual SimpleAsyncRunnableQueue& getAudioRunnableQueue() = 0;

    /// Each of these may be null.
    virtual const PluginDescription* getPluginDescription() const = 0;
    virtual Configuration* getConfiguration() const = 0;
    virtual MidiKeyboardState* getKeyboardState() = 0;
    virtual Mvn::ScriptContextOwner* getScriptContextOwner() = 0;

    /// The content folder, joined with `relativePath` unless that is empty.
    virtual std::string getContentPath(std::string_view relativePath) const = 0;

    /// The host's view of a parameter; 0 for an index that has none.
    virtual float getHostParameter(int index) const = 0;
    /// As a write by the host, whether or not the parameter can be automated.
    virtual void setHostParameter(int index, float value) = 0;
    /// Reads a host parameter back from the modules, and marks it as changed for the editor's next idle.
    virtual void parameterChanged(int index) = 0;
    /// Tells the host of a value without setting the parameter.
    virtual void automateHostParameter(int index, float value, bool onlyIfAutomatable) = 0;
    /// Tell the host, and nobody else, of a gesture.
    virtual void beginHostEdit(int index) = 0;
    virtual void endHostEdit(int index) = 0;
    /// The next idle asks the host to update its display.
    virtual void requestDisplayUpdate() = 0;

protected:
    ~IPluginShell() = default;
};

} // namespace Fendrel
