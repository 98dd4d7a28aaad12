/*
 * Builds the modal panel for a standalone host's devices and the button that opens and closes it.
 * Opening asks the host for its settings, and the panel's constructor asks again, then gives its
 * five controls one shared settings object. A change made by one control is therefore part of what
 * the next one sends.
 */
#include "gui/io-config/IoConfigPanel.h"

#include "gui/io-config/IoLists.h"
#include "gui/io-config/IoValueControls.h"

namespace Mvn {
namespace {

constexpr int kReleased = 0;

class CloseModalPanelButton final : public Fendrel::BitmapKickButton {
public:
    using BitmapKickButton::BitmapKickButton;

    void setState(int state) override {
        BitmapKickButton::setState(state);
        // The frame exists only while the button is attached, and the base class has already
        // handled the release by now.
        if (state == kReleased && isAttached())
            getFrame()->setModalView(nullptr);
    }
};

} // namespace

IoConfigPanel::IoConfigPanel(Fendrel::VstPlugin& plugin, mvnjson::value initialSettings) {
    applySkin(Fendrel::SkinClass("ioConfigPanel"));
    addView(Kit::make<CloseModalPanelButton>("ioConfigPanel.closeButton"));

    // On the heap, because the controls share it and it has to last beyond this constructor.
    const auto settings = std::make_shared<mvnjson::value>(std::move(initialSettings));
    // A malformed answer may have left the object half built, so no control gets to see it.
    if (queryIoHost(plugin, IoQuery::Settings, *settings) != IoAnswer::Valid)
        return;
    addView(Kit::make<IoMidiInDevicesList>(plugin, settings));
    addView(Kit::make<IoAudioSampleRateSelector>(plugin, settings));
    addView(Kit::make<IoAudioDevicesList>(plugin, settings));
    addView(Kit::make<ioAudioBufferSizeSlider>(plugin, settings));
    addView(Kit::make<ioTempoEditor>(plugin, settings));
}

void IoConfigPanel::applySkin(const Fendrel::SkinClass& skin) {
    setBounds(skin.getBounds());
    setBackgroundBitmap(skin.getBitmap("backgroundBitmap"));
    setBackgroundColor(skin.getWithFallback<Kit::Color>("backgroundColor"));
    setOutline(skin.getWithFallback<Kit::Color>("borderColor"), skin.get("radius", 0), skin.get("borderWidth", 0));
}

void IoPopupButton::setState(int state) {
    WidgetWithMenu::setState(state);
    // Acts on the release alone, so that one click opens one panel.
    if (state != kReleased)
        return;
    const auto panel = Kit::make<IoConfigPanel>(plugin, readHostSettings().members);
    if (isAttached())
        getFrame()->setModalView(panel);
}

IoPopupButton::HostSettings IoPopupButton::readHostSettings() const {
    HostSettings settings;
    settings.answer = queryIoHost(plugin, IoQuery::Settings, settings.members);
    return settings;
}

// The settings are read afresh just before they are sent, so the host gets back its present state
// and not an older copy.
void IoPopupButton::resetAudioEngine() const {
    // Half of the settings would make the host forget the rest.
    if (const HostSettings settings = readHostSettings(); settings.answer != IoAnswer::Malformed)
        sendIoSettings(plugin, settings.members);
}

} // namespace Mvn
