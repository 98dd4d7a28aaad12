// The shell's audio callback, and the changes of format that it depends on.
#include "dsp/maths/Denormals.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/host/shell/VstPlugin.h"

#include <cfloat>
#include <cmath>

namespace Fendrel {
namespace {

/// The engine is silent below it.
constexpr float kLowestSampleRate = 44100.0f;
constexpr double kSecondsPerMinute = 60.0;

void releaseKeys(InternalPlugin& plugin) {
    plugin.allNotesOff(0, 0, 0);
}

} // namespace

void VstPlugin::setInternalPlugin(InternalPlugin* plugin) {
    const std::scoped_lock lock(engineMutex);
    const std::scoped_lock betweenBlocks(processingMutex);
    internalPlugin = plugin;
}

void VstPlugin::adoptHostFormat() {
    applySampleRate(updateSampleRate());
    applyBlockSize(updateBlockSize());
}

void VstPlugin::setSampleRate(float rate) {
    if (rate != getSampleRate())
        applySampleRate(rate);
}

void VstPlugin::setBlockSize(std::int32_t frames) {
    if (frames != getBlockSize())
        applyBlockSize(frames);
}

void VstPlugin::applySampleRate(float rate) {
    const std::scoped_lock lock(engineMutex);
    const std::scoped_lock betweenBlocks(processingMutex);
    AudioEffectX::setSampleRate(rate);
    if (InternalPlugin* const plugin = internalPlugin) {
        releaseKeys(*plugin);
        plugin->setSampleRate(getProcessingRate());
    }
}

void VstPlugin::applyBlockSize(int frames) {
    const std::scoped_lock lock(engineMutex);
    const std::scoped_lock betweenBlocks(processingMutex);
    AudioEffectX::setBlockSize(frames);
    audioPath.setBlockSize(frames);
    if (InternalPlugin* const plugin = internalPlugin)
        plugin->setBlockSize(getProcessingBlockSize());
}

void VstPlugin::setOversampling(int stages) {
    stages = std::clamp(stages, 0, AudioPath::kMaxStages);
    if (stages == getOversampling())
        return;

    const std::scoped_lock lock(engineMutex);
    const std::scoped_lock betweenBlocks(processingMutex);
    audioPath.setNumStages(stages);
    if (InternalPlugin* const plugin = internalPlugin) {
        releaseKeys(*plugin);
        plugin->setSampleRate(getProcessingRate());
        plugin->setBlockSize(getProcessingBlockSize());
    }
}

void VstPlugin::setTempo(float bpm) {
    // Nearly every block brings the tempo that is stored, and a look costs less than a write that every core has to
    // see. A tempo that differs is still exchanged, so that of two threads that bring it only one records the change.
    if (!std::isnormal(bpm) || bpm < 0.0f || tempo.load() == bpm || tempo.exchange(bpm) == bpm)
        return;
    tempoChanged = true;
    globalEvents.postEvent(events->tempoChanged, bpm);
}

std::int32_t VstPlugin::processEvents(const VstEvents* hostEvents) {
    if (!eventsOf(hostEvents).empty())
        midiReceived = true;
    midiPorts.receive(hostEvents);
    return 0;
}

void VstPlugin::processReplacing(float** inputs, float** outputs, std::int32_t frames) {
    struct BlockEnd {
        ~BlockEnd() {
            shell.midiPorts.endBlock();
            shell.blockIsRunning.store(false, std::memory_order_release);
        }
        VstPlugin& shell;
    };

    // An offline host may render on the GUI thread.
    const GuiThreadClaim claim(GuiThreadClaim::Mode::kKeep);
    beforeBlock();
    const BlockEnd blockEnd{*this};
    // Only this thread writes its own id, so one that is there already was written by it.
    if (const std::thread::id thisThread = std::this_thread::get_id(); audioThread.load() != thisThread)
        audioThread = thisThread;
    audioRunnables.drain();

    if (hasName && !closing && getSampleRate() >= kLowestSampleRate) {
        renderBlock(inputs, outputs, frames);
        return;
    }
    for (int channel = 0; outputs != nullptr && channel < cEffect.numOutputs; ++channel) {
        if (outputs[channel] != nullptr)
            std::fill_n(outputs[channel], frames, 0.0f);
    }
}

void VstPlugin::renderBlock(float** inputs, float** outputs, int frames) {
    // The host and the listeners to the tempo are called before the lock is taken, so that they may call back.
    // An empty block could not play what the editor and the scripts have sent, so that waits.
    if (VstEvents* const outgoing = frames > 0 ? midiPorts.beginBlock() : nullptr)
        sendVstEventsToHost(outgoing);
    const VstTimeInfo* const time = hostSendsTimeInfo ? getTimeInfo(kVstTempoValid | kVstPpqPosValid) : nullptr;
    if (time != nullptr && (time->flags & kVstTempoValid) != 0 && std::abs(time->tempo) <= FLT_MAX) {
        // A stored tempo was usable when it was stored, so one that the host brings again needs no further look.
        if (const auto bpm = static_cast<float>(time->tempo); tempo.load() != bpm)
            setTempo(bpm);
    }

    const std::scoped_lock lock(processingMutex);
    const Dsp::ScopedFlushToZero flushToZero;
    // Released after the thread's id above: whoever sees the block running sees whose block it is.
    blockIsRunning.store(true, std::memory_order_release);
    inputMeter.update(inputs, 0, frames);
    followTransport(time);
    renderSlices(inputs, outputs, frames);
    outputMeter.update(outputs, 0, frames);
}

void VstPlugin::followTransport(const VstTimeInfo* time) {
    transport = {};
    if (time == nullptr)
        return;

    transport.playing = (time->flags & kVstTransportPlaying) != 0;
    if ((time->flags & kVstPpqPosValid) != 0 && std::isfinite(time->ppqPos))
        transport.beatPosition = time->ppqPos;

    InternalPlugin* const plugin = internalPlugin;
    if (plugin == nullptr || (time->flags & kVstTransportChanged) == 0)
        return;
    if (transport.playing)
        plugin->transportStarted();
    else
        plugin->transportStopped();
}

void VstPlugin::renderSlices(float** inputs, float** outputs, int frames) {
    InternalPlugin* const plugin = closing ? nullptr : internalPlugin.load();
    const int factor = audioPath.getFactor();
    const bool beatMoves = transport.playing && transport.beatPosition;
    const double beatsPerFrame = beatMoves ? tempo / (kSecondsPerMinute * getSampleRate()) : 0.0;

    for (AudioPath::Slice slice{inputs, outputs}; slice.start < frames; slice.start += slice.frames) {
        slice.frames = std::min(frames - slice.start, audioPath.getMaxSliceFrames());
        float** const engineInputs = audioPath.takeInputs(slice);
        float** const engineOutputs = audioPath.clearOutputs(slice);
        IMidiEventsSource& midi = midiPorts.takeSlice(slice.start, slice.start + slice.frames, factor);
        if (plugin != nullptr)
            plugin->process(midi, engineInputs, engineOutputs, slice.frames * factor);
        audioPath.deliverOutputs(slice);

        if (beatMoves)
            *transport.beatPosition += slice.frames * beatsPerFrame;
    }
}

} // namespace Fendrel
