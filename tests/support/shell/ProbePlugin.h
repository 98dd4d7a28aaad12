// An internal plug-in that adds its inputs to its outputs and notes what its owner tells it.
#pragma once

#include "engine/base/midi/MidiEventsSource.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/base/process/Registry.h"

#include <functional>
#include <utility>

namespace Testing {

// The overridden calls become short texts in one list, which takeNotes hands over and empties. The
// list has no lock, so a test must not take notes while another thread may be adding them.
class ProbePlugin : public Fendrel::InternalPlugin {
public:
    static constexpr int kNumParameters = 4;

    ProbePlugin(Fendrel::LocalEvents& events, Fendrel::PluginRegistry& registry, std::string uid)
        : InternalPlugin(events, registry, std::move(uid)) {
        resizeParameters(kNumParameters);
    }

    /// What was noted since the last call, such as "rate 48000", "begin 2" or "midi 144 60 100 at 10".
    std::vector<std::string> takeNotes() { return std::exchange(notes, {}); }

    std::string getTypeId() const override { return "@Probe"; }
    std::string getDisplayName() const override { return "Probe"; }
    int getNumInputs() const override { return 2; }
    int getNumOutputs() const override { return 2; }

    int getNumParameters() const override { return kNumParameters; }
    std::string getParameterName(int index) const override { return "P" + std::to_string(index); }
    // Indices 0 to 3 give 0, 0.125, 0.25 and 0.375, which a float holds exactly, so a test can
    // compare them with ==.
    float getParameterDefaultValue(int index) const override { return 0.125f * static_cast<float>(index); }
    int getParameterType(int index) const override { return 10 + index; }
    /// "uid.index=percent".
    std::string getParameterDisplay(int index, float value) const override {
        // Adding a half before the cut to int rounds to the nearest percent: 0.125 becomes 12.5 +
        // 0.5 = 13, so parameter 1 of the uid "a" reads "a.1=13". This holds for values from 0 up.
        return getUid() + '.' + std::to_string(index) + '=' + std::to_string(static_cast<int>(value * 100 + 0.5f));
    }

    void beginEdit(int index) override { note("begin", index); }
    void endEdit(int index) override { note("end", index); }
    void setSampleRate(float rate) override { note("rate", static_cast<int>(rate)); }
    void setBlockSize(int frames) override { note("block", frames); }
    void transportStarted() override { note("playing", 1); }
    void transportStopped() override { note("playing", 0); }

    void process(Fendrel::IMidiEventsSource& events, float** inputs, float** outputs, int frames) override {
        events.reset();
        while (const VstMidiEvent* event = events.next()) {
            const auto byte = [event](int index) { return std::to_string(event->midiData[index]) + ' '; };
            note("midi " + byte(0) + byte(1) + byte(2) + "at", event->deltaFrames);
        }
        // Null inputs leave the outputs as they are. Otherwise both arrays need two channels of at
        // least `frames` samples.
        for (int channel = 0; inputs != nullptr && channel < 2; ++channel) {
            for (int i = 0; i < frames; ++i)
                outputs[channel][i] += inputs[channel][i];
        }
        if (afterBlock)
            afterBlock(inputs, outputs, frames);
    }

    // Runs at the end of process, on the same thread, so it sees the outputs with the inputs
    // already added and can still change them. Its inputs may be null.
    std::function<void(float** inputs, float** outputs, int frames)> afterBlock;
    // While this is false, new notes are dropped; those already in the list stay until takeNotes.
    bool takesNotes = true;

private:
    // process is overridden as a whole and calls neither of these two.
    bool processBlock(float**, float**, int, int) override { return false; }
    bool processBlockAdding(float**, float**, int, int) override { return false; }
    void onParameterChanged(int, float) override {}

    void note(std::string_view what, int number) {
        if (takesNotes)
            notes.push_back(std::string(what) + ' ' + std::to_string(number));
    }

    std::vector<std::string> notes;
};

} // namespace Testing
