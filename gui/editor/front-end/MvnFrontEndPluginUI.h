// The product's root panel. It runs the scripts that build the editor, and tells them of presets, drops and closing.
// GUI thread only.
#pragma once

#include "engine/base/events/Event.h"
#include "gui/panels/root/CustomPluginUI.h"

namespace Mvn {

class EngineVst;
class MvnProject;

class MvnFrontEndPluginUI final : public Fendrel::CustomPluginUI {
public:
    /// The engine has a project. `code` is evaluated when the scripts have been run.
    MvnFrontEndPluginUI(Kit::ControlListener& editListener, EngineVst& owner, std::string code);

    void loadPanel(const mvnjson::value& description) override;

    /// "parameter" is an index, or the id of a host parameter.
    int getParameterIndex(const mvnjson::value& description) const override;
    float getParameterValue(int tag) const override;
    int getNumParameters() const override;

    void setBounds(const Kit::Rect& newBounds) override;
    void attached() override;
    /// Files, and what the program's own views drag, go to the script of the item under the point.
    bool onDrop(const Kit::DataPackage& package, Kit::Point point) override;

    mvnevents::Event<> resized;

private:
    void announceRemoval() override;
    void onRetire() override;
    void onPresetChanged();
    void runUiScripts();
    void collectGarbage();
    bool runsScripts() const;
    CustomPanelItem* findItemAt(Kit::Point point) const;

    EngineVst& engine;
    const std::string entryCode;
    mvnevents::ScopedCallbacksHolder subscriptions;
};

} // namespace Mvn
