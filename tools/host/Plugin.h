// One VST 2.4 plug-in instance and the host around it, for the development host and for tests. As in any host, one
// thread may process and send MIDI while others set parameters and ask questions.
#pragma once

#include "platform/os/Process.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AEffect.h"
#include "platform/vst2/Events.h"
#include "platform/vst2/TimeInfo.h"
#include "tools/host/Audio.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Host {

/// A call from the plug-in.
struct Request {
    std::int32_t opcode = 0;
    std::int32_t index = 0;
    std::intptr_t value = 0;
    void* ptr = nullptr;
    float opt = 0.0f;
};

struct Settings {
    float sampleRate = 48000.0f;
    int blockSize = 512;
    double tempo = 120.0;
    bool playing = true;
    /// When false, the instance is only created, and `open` and `resume` are left to the caller.
    bool start = true;
    /// Sees each request first, on the plug-in's thread. The host answers those for which it returns nothing.
    std::function<std::optional<std::intptr_t>(const Request&)> intercept{};
};

using MidiMessage = std::array<std::uint8_t, 3>;

class Plugin {
public:
    using Entry = std::function<AEffect*(audioMasterCallback)>;

    // Both throw std::runtime_error when they get no plug-in.
    explicit Plugin(const std::string& libraryPath, Settings settings = {});
    explicit Plugin(const Entry& entry, Settings settings = {});
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    AEffect& effect() const { return *instance; }
    const Settings& settings() const { return config; }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f) const;
    /// The answer to an opcode that fills a text buffer.
    std::string text(EffectOpcode opcode, int index = 0) const;

    void open();
    void resume();
    void suspend();
    /// Neither suspends the plug-in first, as some hosts do not.
    void setSampleRate(float rate);
    void setBlockSize(int frames);

    void setParameter(int index, float value) const { instance->setParameter(instance, index, value); }
    float parameter(int index) const { return instance->getParameter(instance, index); }
    std::string chunk() const;
    std::intptr_t setChunk(std::string bytes) const;

    /// The running transport. Change it only between blocks.
    VstTimeInfo& transport() { return time; }
    /// Queues a message for that frame of the next block. False when the block has no room for more.
    bool sendMidi(MidiMessage message, int frame = 0);
    /// One block on the caller's buffers, which may be of any length. It allocates nothing.
    void process(float** inputs, float** outputs, int frames);
    /// All of `input`, in blocks of the announced size. Its channels are repeated over the plug-in's inputs.
    Audio process(const Audio& input);
    /// What the plug-in has sent since the last call, up to `kMaxEvents`.
    std::vector<VstMidiEvent> takeMidiOutput();

    /// The editor's size, or nothing when there is no editor.
    std::optional<ERect> editorRect() const;
    /// The plug-in's answer, which not all plug-ins give truly. The editor counts as open either way.
    bool openEditor(void* window);
    void closeEditor();
    /// Gives the plug-in the idle calls that it has asked for, and its editor one if it is open.
    void idle();

    static constexpr std::size_t kMaxEvents = 1024;

private:
    void create(const Entry& entry);
    static std::intptr_t hostCallback(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
    std::intptr_t answer(const Request& request);
    void deliverMidi();
    void advanceTransport(int frames);

    Settings config;
    std::unique_ptr<Fendrel::DynamicLibrary> library;
    AEffect* instance = nullptr;
    VstTimeInfo time;
    std::vector<VstMidiEvent> midiInput;
    std::vector<VstMidiEvent> midiOutput;
    VstEventList<kMaxEvents> eventList;
    std::atomic<bool> wantsIdle = false;
    bool isResumed = false;
    bool isEditorOpen = false;
};

} // namespace Host
