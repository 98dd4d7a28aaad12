// The hub through which the parts of one plug-in talk without knowing one another. Its events are subscribed and
// fired on the GUI thread; other threads post them through the global events queue.
#pragma once

#include "engine/base/events/Event.h"
#include "engine/base/events/UndoManager.h"
#include "engine/base/shell/IPluginShell.h"
#include "engine/base/threads/AsyncRunnableQueue.h"
#include "engine/base/threads/SimpleAsyncRunnableQueue.h"

#include <cstdint>
#include <string>

namespace mvnjson {
class value;
}

namespace Fendrel {

class LocalEvents {
public:
    template <typename... Args>
    using Event = mvnevents::Event<Args...>;

    /// In a MIDI request, stands for the plug-in's default channel.
    static constexpr std::uint8_t kDefaultMidiChannel = 255;

    /// The shell is only kept, so it may still be under construction.
    explicit LocalEvents(IPluginShell* plugin) : plugin(plugin) {}
    virtual ~LocalEvents() = default;

    /// Null for a hub that belongs to no plug-in. The operations below need one.
    IPluginShell* getPlugin() const { return plugin; }

    GlobalEventsQueue& getGlobalEventsQueue() const { return plugin->getGlobalEventsQueue(); }
    MainTimer& getMainTimer() const { return plugin->getMainTimer(); }

    /// Calls `Method`, which takes the value or nothing: at once on the GUI thread, else later on it. Does not
    /// allocate. The call is dropped when `lifetime` ends first.
    template <auto Method, typename T>
    void runOnUiThread(T& object, const Lifetime& lifetime, std::uint64_t value = 0) const {
        plugin->getUiRunnableQueue().post(SimpleAsyncRunnableQueueMessage::calling<Method>(object, lifetime, value));
    }

    /// The same at the start of the next audio block, whichever thread asks.
    template <auto Method, typename T>
    void runOnAudioThread(T& object, const Lifetime& lifetime, std::uint64_t value = 0) const {
        plugin->getAudioRunnableQueue().post(SimpleAsyncRunnableQueueMessage::calling<Method>(object, lifetime, value));
    }

    // From the plug-in to the editor.
    Event<float /*bpm*/> tempoChanged;
    Event<bool /*active*/> midiInputActivity;
    Event<int /*hostIndex*/, float /*value*/> parameterChanged;
    Event<> uiIdle;
    Event<const MidiKeyboardState*> keyboardStateChanged;
    Event<float> modWheelChanged;
    Event<float> pitchBendChanged;

    // MIDI from the editor and the scripts. It always reaches the instrument; `toHost` sends it out as well.
    Event<std::uint8_t /*note*/, std::uint8_t /*velocity*/, std::uint8_t /*channel*/, bool /*toHost*/> noteFromUi;
    Event<std::uint8_t /*number*/, std::uint8_t /*value*/, std::uint8_t /*channel*/, bool /*toHost*/> controllerFromUi;
    Event<float /*value*/, std::uint8_t /*channel*/, bool /*toHost*/> pitchBendFromUi;

    // Programs and states.
    Event<const std::string& /*path*/> loadProgramFromFileRequest;
    Event<const std::string& /*path*/> saveProgramToFileRequest;
    Event<std::string& /*answer*/> contentPathRequest;
    Event<mvnjson::value&> editorStateSaving;
    Event<const mvnjson::value&> editorStateApplying;
    /// True just before the instrument writes or reads its full state, false just after.
    Event<bool> stateTransfer;
    Event<const std::string& /*uid*/, const std::string& /*name*/> programNameChanged;
    /// A module has deleted its feedback plug-in.
    Event<const std::string& /*uid*/> pluginDeleted;

    // Long tasks.
    Event<const std::string& /*task*/, const std::string& /*text*/> progressText;
    Event<const std::string& /*task*/, float /*progress*/> progressValue;
    Event<const std::string& /*task*/> progressEnd;

    UndoManager undoManager;

private:
    IPluginShell* plugin = nullptr;
};

} // namespace Fendrel
