// A plug-in that shows in its output what the host has told it: the left channel is the input times "Gain", plus a
// click for each note; the right channel holds the beat position of the block. A state that it cannot read, it says so
// in a message box.
#include "platform/kit/system/MessageWindow.h"
#include "platform/os/Messages.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Entry.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ProbePlugin : public AudioEffectX {
public:
    explicit ProbePlugin(audioMasterCallback host) : AudioEffectX(host, 1, 1) {
        setUniqueID(fourCharCode("Prob"));
        setFlag(effFlagsProgramChunks, true);
    }

    bool getEffectName(char* name) override {
        copyVstText(name, "Probe", kVstEffectNameSize);
        return true;
    }

    void setParameter(std::int32_t, float value) override { gain = value; }
    float getParameter(std::int32_t) override { return gain; }
    void getParameterName(std::int32_t, char* text) override { copyVstText(text, "Gain", kVstParameterTextSize); }

    std::int32_t getChunk(void** data, bool) override {
        *data = &gain;
        return sizeof gain;
    }

    std::int32_t setChunk(const void* data, std::int32_t size, bool) override {
        if (size == sizeof gain)
            std::memcpy(&gain, data, sizeof gain);
        else
            Fendrel::showMessage("Probe", "cannot read a state of " + std::to_string(size) + " bytes", true);
        return 0;
    }

    std::int32_t processEvents(const VstEvents* events) override {
        for (const VstEvent* event : eventsOf(events))
            midi.push_back(*asMidiEvent(event));
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
        std::transform(inputs[0], inputs[0] + frames, outputs[0], [this](float sample) { return sample * gain; });
        std::fill_n(outputs[1], frames, static_cast<float>(getTimeInfo(kVstPpqPosValid)->ppqPos));
        for (const VstMidiEvent& event : midi)
            outputs[0][event.deltaFrames] += event.midiData[0] == 0x90 ? event.midiData[2] : -1.0f;
        midi.clear();
    }

private:
    float gain = 1.0f;
    std::vector<VstMidiEvent> midi;
};

} // namespace

VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    Kit::installMessageWindow();
    return enterPlugin(host, [](audioMasterCallback callback) -> AudioEffect* { return new ProbePlugin(callback); });
}
