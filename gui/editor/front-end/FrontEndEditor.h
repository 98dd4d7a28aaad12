// The one view of the engine's editor. While it is attached, it holds the UI that the content's scripts have built, and
// is the view of the engine's instrument. GUI thread only.
#pragma once

#include "engine/base/plugin/InternalPlugin.h"
#include "gui/editor/front-end/MvnFrontEndPluginUI.h"
#include "gui/widgets/layout/ScrollingContainer.h"

namespace Mvn {

/// Takes the user's edits to the host parameters, and tells the scripts where each begins and ends.
class CustomPluginUiListener final : public Kit::ControlListener {
public:
    explicit CustomPluginUiListener(EngineVst& owner) : engine(owner) {}

    void valueChanged(Kit::Control& control) override;
    void controlBeginEdit(Kit::Control& control) override;
    void controlEndEdit(Kit::Control& control) override;

private:
    EngineVst& engine;
};

/// An instrument that goes while the editor is open takes the UI with it, since its items point into the modules.
class FrontEndEditor final : public Fendrel::ScrollingContainer, private Fendrel::IPluginUiPeer {
public:
    explicit FrontEndEditor(EngineVst& owner);
    ~FrontEndEditor() override;

    void attached() override;
    void removed() override;

private:
    void createUi(const MvnProject& project);
    void dropUi();
    void removeFromParent() override;
    void showInstrument();
    void stopShowingInstrument();
    void fitAroundUi();
    void registerWindow(const Fendrel::CustomPluginUI* window);

    EngineVst& engine;
    CustomPluginUiListener listener{engine};
    Kit::Ref<MvnFrontEndPluginUI> ui;
    mvnevents::ScopedCallbackID uiResized;
    /// The instrument whose UI peer this is, if any.
    Fendrel::InternalPlugin* shownInstrument = nullptr;
};

} // namespace Mvn
