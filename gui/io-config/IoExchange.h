// A standalone host owns the audio and MIDI devices. This asks it about them and hands it new settings, all as JSON
// text through the vendor-specific host call. GUI thread only.
#pragma once

#include "engine/base/json/Value.h"

#include <memory>

namespace Fendrel {
class VstPlugin;
}

namespace Mvn {

enum class IoQuery {
    /// An array of names.
    MidiInputs,
    /// An array of objects with an "id", a "name", the number of outputs "nout" and the sample rates "sr".
    AudioDevices,
    /// An object with the members of `IoKey`, and any others of the host's own.
    Settings,
};

enum class IoAnswer { None, Malformed, Valid };

/// Without an answer `target` keeps its value. A malformed one leaves it partly built.
IoAnswer queryIoHost(Fendrel::VstPlugin& plugin, IoQuery query, mvnjson::value& target);
void sendIoSettings(Fendrel::VstPlugin& plugin, const mvnjson::value& settings);

/// Indexes, counts and ids of the exchange are integers: 2.0 is not one.
inline int readIoInteger(const mvnjson::value& member, int fallback) {
    return member.isInteger() ? member.asInt() : fallback;
}

namespace IoKey {

inline constexpr std::string_view kDevice = "audioOut";
inline constexpr std::string_view kFirstChannel = "firstChannel";
inline constexpr std::string_view kSampleRate = "sampleRate";
inline constexpr std::string_view kBufferSize = "bufferSize";
inline constexpr std::string_view kTempo = "tempo";
inline constexpr std::string_view kMidiInput = "internalMidiIn";

} // namespace IoKey

/// Shared by a panel's controls, any of which may outlive the panel by the length of a handler.
using SharedIoSettings = std::shared_ptr<mvnjson::value>;

/// The base of the I/O panel's controls. They change the host's own settings object in place, so that the members
/// they do not know go back to it as they came.
class IoConfigWidget {
protected:
    static constexpr int kDefaultSampleRate = 44100;

    IoConfigWidget(Fendrel::VstPlugin& owner, SharedIoSettings shared) : plugin(owner), settings(std::move(shared)) {}

    int currentDeviceId() const { return readIoInteger(settings->get(IoKey::kDevice), kNoneChosen); }
    int currentFirstChannel() const { return readIoInteger(settings->get(IoKey::kFirstChannel), 0); }
    int currentSampleRate() const { return readIoInteger(settings->get(IoKey::kSampleRate), kDefaultSampleRate); }
    int currentMidiInput() const { return readIoInteger(settings->get(IoKey::kMidiInput), kNoneChosen); }
    int currentBufferSize() const { return settings->getInt(IoKey::kBufferSize, kDefaultBufferSize); }
    float currentTempo() const { return settings->getFloat(IoKey::kTempo, kDefaultTempo); }

    /// Settings that are not an object become an empty one first.
    void writeSetting(std::string_view key, mvnjson::value member) { (*settings)[key] = std::move(member); }
    void sendSettings() const { sendIoSettings(plugin, *settings); }

    Fendrel::VstPlugin& plugin;

private:
    static constexpr int kNoneChosen = -1;
    static constexpr int kDefaultBufferSize = 512;
    static constexpr float kDefaultTempo = 120;

    SharedIoSettings settings;
};

} // namespace Mvn
