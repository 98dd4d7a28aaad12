// What version 2 of the VST interface adds to `AudioEffect`: events, identity, pins, and questions to the host.
#pragma once

#include "platform/vst2/AudioEffect.h"
#include "platform/vst2/Events.h"
#include "platform/vst2/Properties.h"
#include "platform/vst2/TimeInfo.h"

#include <string>

class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;

    // Answers to the host. Pointers are never null, pin and parameter indexes are never negative, and the text buffers
    // have the sizes named in AEffect.h.
    virtual std::int32_t processEvents(const VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(std::int32_t /*index*/) { return true; }
    virtual bool string2parameter(std::int32_t /*index*/, const char* /*text*/) { return false; }
    virtual bool getParameterProperties(std::int32_t /*index*/, VstParameterProperties*) { return false; }
    virtual bool getProgramNameIndexed(std::int32_t /*category*/, std::int32_t /*index*/, char* /*name*/) {
        return false;
    }
    virtual bool getInputProperties(std::int32_t /*index*/, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(std::int32_t /*index*/, VstPinProperties*) { return false; }
    virtual bool setSpeakerArrangement(const VstSpeakerArrangement* /*input*/,
                                       const VstSpeakerArrangement* /*output*/) {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
    virtual VstPlugCategory getPlugCategory();
    virtual bool setBypass(bool /*bypassed*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    virtual std::int32_t canDo(const char* /*text*/) { return 0; }
    virtual std::int32_t getGetTailSize() { return 0; }
    virtual std::int32_t getNumMidiInputChannels() { return 0; }
    virtual std::int32_t getNumMidiOutputChannels() { return 0; }
    /// The plain idle call that `needIdle` asks for. The host goes on calling while the answer is not 0.
    virtual std::int32_t fxIdle() { return 0; }
    /// Here `ptr` is as the host gave it.
    virtual std::intptr_t vendorSpecific(std::int32_t /*index*/, std::intptr_t /*value*/, void* /*ptr*/,
                                         float /*opt*/) {
        return 0;
    }

    // Calls to the host.
    virtual bool beginEdit(std::int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
    virtual bool endEdit(std::int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }
    /// The fields named by `filter`, if the host has them; null when it has no transport.
    const VstTimeInfo* getTimeInfo(std::int32_t filter);
    bool sendVstEventsToHost(VstEvents* events) { return callHost(audioMasterProcessEvents, 0, 0, events) == 1; }
    /// 1 for yes, -1 for no, 0 when the host does not know the question.
    std::int32_t canHostDo(const char* text);
    std::string getHostProductString();
    /// Takes the host's rate or block size, when it names one, without calling the overridable setter.
    float updateSampleRate();
    std::int32_t updateBlockSize();
    bool sizeWindow(std::int32_t width, std::int32_t height) {
        return callHost(audioMasterSizeWindow, width, height) != 0;
    }
    bool updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
    bool ioChanged() { return callHost(audioMasterIOChanged) != 0; }
    bool needIdle() { return callHost(audioMasterNeedIdle) != 0; }
    void wantEvents(std::int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }
    std::intptr_t hostVendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) {
        return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
    }

private:
    std::intptr_t dispatchWithPointer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr);
};
