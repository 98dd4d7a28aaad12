// The modal panel in which the user of a standalone host chooses its devices, and the button that opens it. GUI thread
// only.
#pragma once

#include "gui/io-config/IoExchange.h"
#include "gui/widgets/popups/AbstractPanel.h"
#include "gui/widgets/popups/WidgetWithMenu.h"
#include "gui/widgets/skinned/BitmapButtons.h"

namespace Mvn {

/// Asks the host for its settings anew. Without a valid answer it holds nothing but its close button.
class IoConfigPanel final : public Fendrel::AbstractPanel {
public:
    IoConfigPanel(Fendrel::VstPlugin& plugin, mvnjson::value initialSettings);

private:
    void applySkin(const Fendrel::SkinClass& skin);
};

/// A left click opens the panel. A right click offers to reset the host's audio engine.
class IoPopupButton final : public Fendrel::WidgetWithMenu<Fendrel::BitmapKickButton, int> {
public:
    explicit IoPopupButton(Fendrel::VstPlugin& owner) : WidgetWithMenu("ioPopupButton"), plugin(owner) {}

    void setState(int state) override;

private:
    struct HostSettings {
        /// An empty object when the host does not answer.
        mvnjson::value members{mvnjson::Kind::Object};
        IoAnswer answer = IoAnswer::None;
    };

    HostSettings readHostSettings() const;
    /// Sends the host its own settings, which makes it apply them again.
    void resetAudioEngine() const;

    bool wantsMenu(const Kit::MouseEvent& event) const override { return event.isOnly(Kit::kRightButton); }
    void fillMenu(Entries& entries) override { entries.addItem("Reset Audio Engine", 0); }
    void menuItemChosen(const int&, const std::string&) override { resetAudioEngine(); }

    Fendrel::VstPlugin& plugin;
};

} // namespace Mvn
