// The one view of the engine's editor. While it is attached, it holds the UI that the content's scripts have built.
// GUI thread only.
#pragma once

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

class FrontEndEditor final : public Fendrel::ScrollingContainer {
public:
    explicit FrontEndEditor(EngineVst& owner);

    void attached() override;
    void removed() override;

private:
    void createUi(const MvnProject& project);
    void fitAroundUi();
    void registerWindow(const Fendrel::CustomPluginUI* window);

    EngineVst& engine;
    CustomPluginUiListener listener{engine};
    Kit::Ref<MvnFrontEndPluginUI> ui;
    mvnevents::ScopedCallbackID uiResized;
};

} // namespace Mvn
