/*
 * Runs a shell for tests on a simulated clock. Ticks of its timer drain the GUI queue, while
 * audioRunnables is left to whoever plays the audio thread. Notices to the host gather under a
 * mutex and MIDI in a lock-free queue; taking either empties it, so a test step sees only what is
 * new.
 */
#include "tests/support/shell/TestShell.h"

#include "platform/os/Paths.h"

#include <gtest/gtest.h>

#include <thread>

namespace Testing {
namespace {

using Consumer = Fendrel::SimpleAsyncRunnableQueue::Consumer;

std::shared_ptr<GuiTime> sharedGuiTime() {
    // The weak pointer does not keep the clock alive: it ends with its last owner, and the next
    // shell starts a new one. Nothing guards this variable, so shells must not be made on two
    // threads at once.
    static std::weak_ptr<GuiTime> inUse;
    auto time = inUse.lock();
    if (!time)
        inUse = time = std::make_shared<GuiTime>();
    return time;
}

} // namespace

TestShell::TestShell()
    : time(sharedGuiTime()), uiRunnables(Consumer::kUiThread, Fendrel::kRunnableQueueCapacity),
      audioRunnables(Consumer::kAudioThread, Fendrel::kRunnableQueueCapacity) {
    Fendrel::adoptUiThread();
    uiRunnablesCall = timer.scheduleCall(Fendrel::MainTimer::kEveryTick, [this] {
        uiRunnables.drain();
        return true;
    });
}

TestShell::~TestShell() = default;

void TestShell::setTempo(float bpm) {
    // The tempo is stored before the flag, so a thread that sees the flag set also reads the new
    // tempo.
    tempo = bpm;
    tempoChanged = true;
}

void TestShell::sendMidi(std::uint8_t type, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2, bool toHost) {
    sentMidi.push({type, channel, data1, data2, toHost});
}

std::vector<TestShell::SentMidi> TestShell::takeSentMidi() {
    std::vector<SentMidi> sent;
    while (const auto message = sentMidi.pop())
        sent.push_back(*message);
    return sent;
}

std::vector<std::string> TestShell::takeHostNotices() {
    const std::lock_guard lock(noticesMutex);
    return std::exchange(hostNotices, {});
}

std::string TestShell::getContentPath(std::string_view relativePath) const {
    return relativePath.empty() ? contentFolder : Fendrel::joinPath(contentFolder, relativePath);
}

float TestShell::getHostParameter(int index) const {
    const auto parameter = hostParameters.find(index);
    return parameter == hostParameters.end() ? 0.0f : parameter->second;
}

void TestShell::parameterChanged(int index) {
    tellHost("changed " + std::to_string(index));
}

void TestShell::automateHostParameter(int index, float value, bool /*onlyIfAutomatable*/) {
    // PrintToString writes 0.5 as "0.5", where std::to_string would give "0.500000".
    tellHost("automate " + std::to_string(index) + ' ' + testing::PrintToString(value));
}

void TestShell::beginHostEdit(int index) {
    tellHost("begin " + std::to_string(index));
}

void TestShell::endHostEdit(int index) {
    tellHost("end " + std::to_string(index));
}

void TestShell::tellHost(std::string notice) {
    const std::lock_guard lock(noticesMutex);
    hostNotices.push_back(std::move(notice));
}

void onOtherThread(const std::function<void()>& work) {
    // The join makes the effects of `work` visible to the caller. An exception that leaves `work`
    // ends the program instead of reaching the test.
    std::thread(work).join();
}

} // namespace Testing
