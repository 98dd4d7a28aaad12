// The I/O panel's three boxes that open a menu: MIDI input, sample rate and audio output. GUI thread only.
#pragma once

#include "gui/io-config/IoExchange.h"
#include "gui/widgets/popups/WidgetWithMenu.h"
#include "gui/widgets/skinned/TextVectorBox.h"

namespace Mvn {

/// An entry's data is its index in the host's list.
class IoMidiInDevicesList final : public Fendrel::WidgetWithMenu<Fendrel::TextVectorBox, int>, private IoConfigWidget {
public:
    IoMidiInDevicesList(Fendrel::VstPlugin& owner, SharedIoSettings shared);

private:
    mvnjson::value readHostDevices() const;

    void fillMenu(Entries& entries) override;
    std::optional<int> getCurrentData() const override { return currentMidiInput(); }
    void menuItemChosen(const int& index, const std::string& entryText) override;
};

/// Lists the usual rates, and enables those that the audio device offers. An entry's data is its rate in Hz.
class IoAudioSampleRateSelector final : public Fendrel::WidgetWithMenu<Fendrel::TextVectorBox, int>,
                                        private IoConfigWidget {
public:
    IoAudioSampleRateSelector(Fendrel::VstPlugin& owner, SharedIoSettings shared);

    /// Takes a device's rates. When the current one is not among them, chooses another and sends the settings.
    void setChoices(const mvnjson::array& rates);

private:
    bool isOffered(int rate) const;

    void fillMenu(Entries& entries) override;
    std::optional<int> getCurrentData() const override { return currentSampleRate(); }
    void menuItemChosen(const int& rate, const std::string& entryText) override;

    std::vector<std::int64_t> offeredRates;
};

/// Two neighbouring outputs of a device.
struct IoOutputPair {
    /// In the host's list.
    std::size_t deviceIndex = 0;
    int firstChannel = 0;

    bool operator==(const IoOutputPair&) const = default;
};

/// Hands the chosen device's rates to the sample-rate selector among its siblings.
class IoAudioDevicesList final : public Fendrel::WidgetWithMenu<Fendrel::TextVectorBox, IoOutputPair>,
                                 private IoConfigWidget {
public:
    IoAudioDevicesList(Fendrel::VstPlugin& owner, SharedIoSettings shared);

    void attached() override;

private:
    void readHostDevices();
    bool isCurrent(const mvnjson::value& device) const;
    void offerRatesOf(const mvnjson::value& device) const;

    void fillMenu(Entries& entries) override;
    std::optional<IoOutputPair> getCurrentData() const override;
    void menuItemChosen(const IoOutputPair& pair, const std::string& entryText) override;

    /// The host's last answer.
    mvnjson::value devices;
};

} // namespace Mvn
