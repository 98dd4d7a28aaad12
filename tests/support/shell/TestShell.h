// Stands in for the plug-in object under a hub, a project or a module. The test sets what the host would tell, reads
// what the host would hear, and lets time pass. The thread that makes it becomes the GUI thread.
#pragma once

#include "engine/base/events/PluginEvents.h"
#include "engine/base/midi/MidiKeyboardState.h"
#include "tests/support/Desktop.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Testing {

class TestShell : public Fendrel::IPluginShell {
    /// Shared by all shells alive. It comes first, so that the clock stands still before a timer reads it.
    std::shared_ptr<GuiTime> time;

public:
    TestShell();
    virtual ~TestShell();

    /// Lets time pass for all GUI timers, a millisecond at a time. Each tick drains the two GUI queues.
    void advance(int milliseconds) { time->run(milliseconds); }
    /// Lets the time pass at once, with a single tick at its end, as under a host that idles seldom.
    void jump(int milliseconds) { time->jump(milliseconds); }
    /// Sets the tempo and marks it as changed.
    void setTempo(float bpm);

    /// What the host was told since the last call: "changed 3", "automate 3 0.5", "begin 3", "end 3".
    std::vector<std::string> takeHostNotices();
    /// The arguments of one `sendMidi`.
    using SentMidi = std::array<int, 5>;
    /// What was sent since the last call.
    std::vector<SentMidi> takeSentMidi();

    float getProcessingRate() const override { return sampleRate; }
    int getProcessingBlockSize() const override { return blockSize; }
    float getTempo() const override { return tempo; }
    bool hasTempoChanged() const override { return tempoChanged; }
    void clearTempoChanged() override { tempoChanged = false; }
    Fendrel::Transport getTransport() const override { return transport; }
    void sendMidi(std::uint8_t type, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2,
                  bool toHost) override;

    Fendrel::MainTimer& getMainTimer() override { return timer; }
    Fendrel::GlobalEventsQueue& getGlobalEventsQueue() override { return globalEvents; }
    Fendrel::SimpleAsyncRunnableQueue& getUiRunnableQueue() override { return uiRunnables; }
    Fendrel::SimpleAsyncRunnableQueue& getAudioRunnableQueue() override { return audioRunnables; }

    const Fendrel::PluginDescription* getPluginDescription() const override { return description; }
    Fendrel::Configuration* getConfiguration() const override { return configuration; }
    Fendrel::MidiKeyboardState* getKeyboardState() override { return &keyboard; }
    Mvn::ScriptContextOwner* getScriptContextOwner() override { return scripts; }
    std::string getContentPath(std::string_view relativePath) const override;

    float getHostParameter(int index) const override;
    void setHostParameter(int index, float value) override { hostParameters[index] = value; }
    void parameterChanged(int index) override;
    void automateHostParameter(int index, float value, bool onlyIfAutomatable) override;
    void beginHostEdit(int index) override;
    void endHostEdit(int index) override;
    void requestDisplayUpdate() override { displayUpdateRequested = true; }

    float sampleRate = 48000.0f;
    int blockSize = 512;
    std::atomic<float> tempo{Fendrel::kDefaultTempo};
    std::atomic<bool> tempoChanged{false};
    Fendrel::Transport transport;
    std::string contentFolder;
    const Fendrel::PluginDescription* description = nullptr;
    Fendrel::Configuration* configuration = nullptr;
    Mvn::ScriptContextOwner* scripts = nullptr;
    Fendrel::MidiKeyboardState keyboard;
    std::map<int, float> hostParameters;
    std::atomic<bool> displayUpdateRequested{false};

    Fendrel::MainTimer timer{0};
    Fendrel::GlobalEventsQueue globalEvents{timer};
    Fendrel::SimpleAsyncRunnableQueue uiRunnables;
    Fendrel::SimpleAsyncRunnableQueue audioRunnables;
    Mvn::PluginEvents events{this};

private:
    void tellHost(std::string notice);

    Fendrel::MainTimer::CallID uiRunnablesCall;
    std::mutex noticesMutex;
    std::vector<std::string> hostNotices;
    Fendrel::LockFreeQueue<SentMidi> sentMidi{256};
};

/// Runs `work` to its end on a thread that is not the GUI thread.
void onOtherThread(const std::function<void()>& work);

} // namespace Testing
