/*
 * Fills three menu boxes from the host's lists and writes the user's choice into the shared
 * settings, which then go to the host as a whole. The device list also drives the sample-rate box:
 * on being attached, and again on each choice, it looks the box up among its siblings and hands it
 * the device's rates. That can change the current rate and send the settings by itself.
 */
#include "gui/io-config/IoLists.h"

#include <algorithm>

namespace Mvn {
namespace {

constexpr int kSampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr const char* kDisabledFlag = "\x01! ";

constexpr int kChannelsPerPair = 2;
/// More than any device has. A count beyond it must not exhaust the memory.
constexpr int kMostOutputs = 4096;

bool isNamed(const mvnjson::value& device) {
    return device.hasStringMember("name");
}

// A missing or non-integer count is taken as 2, and so is a count of 0 or 1, so that a named
// device has at least one pair to choose.
int countOutputs(const mvnjson::value& device) {
    return std::clamp(readIoInteger(device.get("nout"), kChannelsPerPair), kChannelsPerPair, kMostOutputs);
}

/// "Name (3/4)", or the bare name for a device that has only two outputs.
std::string describePair(const mvnjson::value& device, std::int64_t firstChannel) {
    // Channels count from 0 but are shown from 1: first channel 2 of an eight-output device reads
    // "(3/4)". The 64-bit parameter keeps the additions from overflowing, since the channel may
    // come straight from the host's settings.
    std::string text = device.getString("name");
    if (countOutputs(device) > kChannelsPerPair)
        text += " (" + std::to_string(firstChannel + 1) + '/' + std::to_string(firstChannel + 2) + ')';
    return text;
}

} // namespace

IoMidiInDevicesList::IoMidiInDevicesList(Fendrel::VstPlugin& owner, SharedIoSettings shared)
    : WidgetWithMenu("ioConfigPanel.midiInDevicesList"), IoConfigWidget(owner, std::move(shared)) {
    const mvnjson::value inputs = readHostDevices();
    if (!inputs.isArray())
        return;
    const int index = currentMidiInput();
    // The stored index may be -1 for no choice, or lie past the end once a device has been
    // unplugged. Both lead to the prompt.
    const bool isListed = index >= 0 && index < std::ssize(inputs.asArray());
    setText(isListed ? inputs.at(index).asString() : "Select Midi device");
}

mvnjson::value IoMidiInDevicesList::readHostDevices() const {
    mvnjson::value inputs;
    queryIoHost(plugin, IoQuery::MidiInputs, inputs);
    return inputs;
}

void IoMidiInDevicesList::fillMenu(Entries& entries) {
    // Asked again for each menu, because devices may have come or gone since the box was built.
    const mvnjson::value inputs = readHostDevices();
    for (int index = 0; index < std::ssize(inputs.asArray()); ++index)
        entries.addItem(inputs.at(index).asString(), index);
}

void IoMidiInDevicesList::menuItemChosen(const int& index, const std::string& entryText) {
    setText(entryText);
    writeSetting(IoKey::kMidiInput, index);
    sendSettings();
}

IoAudioSampleRateSelector::IoAudioSampleRateSelector(Fendrel::VstPlugin& owner, SharedIoSettings shared)
    : WidgetWithMenu("ioConfigPanel.sampleRate"), IoConfigWidget(owner, std::move(shared)) {
    setText(std::to_string(currentSampleRate()));
}

bool IoAudioSampleRateSelector::isOffered(int rate) const {
    return std::ranges::find(offeredRates, rate) != offeredRates.end();
}

void IoAudioSampleRateSelector::setChoices(const mvnjson::array& rates) {
    offeredRates.clear();
    // Entries that are not numbers are skipped.
    for (const mvnjson::value& rate : rates)
        if (rate.isNumeric())
            offeredRates.push_back(rate.asInt64());
    if (isOffered(currentSampleRate()))
        return;

    // Searches the usual rates in ascending order for the first that the device offers: 96000 and
    // 48000 give 48000, whatever their order in the device's list. Without a match the default
    // rate is taken.
    const auto lowest = std::ranges::find_first_of(kSampleRates, offeredRates);
    const int fallback = lowest != std::end(kSampleRates) ? *lowest : kDefaultSampleRate;
    // Takes the same path as a choice by the user, so that text, settings and host all change
    // together.
    menuItemChosen(fallback, std::to_string(fallback));
}

void IoAudioSampleRateSelector::fillMenu(Entries& entries) {
    // Rates that the device lacks stay visible, with the prefix that marks an entry as disabled.
    for (const int rate : kSampleRates)
        entries.addItem((isOffered(rate) ? "" : kDisabledFlag) + std::to_string(rate), rate);
}

void IoAudioSampleRateSelector::menuItemChosen(const int& rate, const std::string& entryText) {
    setText(entryText);
    writeSetting(IoKey::kSampleRate, rate);
    sendSettings();
}

IoAudioDevicesList::IoAudioDevicesList(Fendrel::VstPlugin& owner, SharedIoSettings shared)
    : WidgetWithMenu("ioConfigPanel.audioDevicesList"), IoConfigWidget(owner, std::move(shared)) {}

// This waits for attachment because the sample-rate box is found through the parent, which the
// constructor does not have yet.
void IoAudioDevicesList::attached() {
    WidgetWithMenu::attached();
    readHostDevices();
    if (!devices.isArray())
        return;

    const mvnjson::array& list = devices.asArray();
    const auto device = std::ranges::find_if(list, [this](const mvnjson::value& each) { return isCurrent(each); });
    if (device == list.end() || !isNamed(*device)) {
        setText("Select Audio device");
        return;
    }
    offerRatesOf(*device);
    setText(currentFirstChannel() == 0 ? device->getString("name") : describePair(*device, currentFirstChannel()));
}

void IoAudioDevicesList::readHostDevices() {
    queryIoHost(plugin, IoQuery::AudioDevices, devices);
}

bool IoAudioDevicesList::isCurrent(const mvnjson::value& device) const {
    return device.isObject() && readIoInteger(device.get("id"), 0) == currentDeviceId();
}

void IoAudioDevicesList::offerRatesOf(const mvnjson::value& device) const {
    if (getParent() == nullptr)
        return;
    // The reference holds the selector while it sends settings, during which the host may close
    // the panel.
    for (const Kit::Ref<Kit::View>& sibling : getParent()->getChildren())
        if (const Kit::Ref selector = dynamic_cast<IoAudioSampleRateSelector*>(sibling.get()))
            return selector->setChoices(device.getArray("sr"));
}

void IoAudioDevicesList::fillMenu(Entries& entries) {
    // The entries' indexes point into this answer, and menuItemChosen looks the device up in it
    // again. Without a reply the previous list stays.
    readHostDevices();
    for (std::size_t index = 0; index < devices.asArray().size(); ++index) {
        const mvnjson::value& device = devices.at(index);
        // Skipped devices still count towards the index, which therefore stays that of the host's
        // list.
        if (!isNamed(device))
            continue;
        // An odd last output is left out: five outputs give the pairs starting at 0 and 2.
        for (int channel = 0; channel + kChannelsPerPair <= countOutputs(device); channel += kChannelsPerPair)
            entries.addItem(describePair(device, channel), {index, channel});
    }
}

std::optional<IoOutputPair> IoAudioDevicesList::getCurrentData() const {
    std::optional<IoOutputPair> current;
    for (std::size_t index = 0; index < devices.asArray().size(); ++index)
        if (isNamed(devices.at(index)) && isCurrent(devices.at(index)))
            current = IoOutputPair{index, currentFirstChannel()};
    return current;
}

void IoAudioDevicesList::menuItemChosen(const IoOutputPair& pair, const std::string& entryText) {
    const mvnjson::value& device = devices.at(pair.deviceIndex);
    offerRatesOf(device);
    setText(entryText);
    // The id is copied as the host wrote it, whatever its type.
    writeSetting(IoKey::kDevice, device.get("id"));
    writeSetting(IoKey::kFirstChannel, pair.firstChannel);
    sendSettings();
}

} // namespace Mvn
