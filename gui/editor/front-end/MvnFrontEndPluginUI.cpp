/*
 * Runs the content's scripts to fill the panel, then keeps the scripts and the engine in step.
 * loadPanel runs the expansions' scripts, then the entry code, and only then lays out the panel;
 * parameter and preset events of the engine come in through subscriptions that end when the UI
 * retires. Drops from outside the panel become a named script event for the item under the point.
 * A script may close the editor, so retirement or attachment is checked again between steps that
 * run them.
 */
#include "gui/editor/front-end/MvnFrontEndPluginUI.h"

#include "engine/base/description/PluginDescription.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/ProjectScripts.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/Names.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "engine/script/Context.h"
#include "gui/widgets/IDragable.h"

#include <ranges>

namespace Mvn {
namespace {

using Fendrel::IDragable;

// A path that cannot be looked up counts as no folder, so a drop of it is still reported as a
// file.
bool isFolder(const std::string& path) {
    try {
        return pathKind(path) == PathKind::Folder;
    } catch (const std::runtime_error&) {
        return false;
    }
}

const char* fileDropEvent(const std::string& path) {
    // Asked first, so that a folder called "kit.wav" is a folder and not a sample.
    if (isFolder(path))
        return "whenDropFolder";
    constexpr std::array kSampleExtensions{"wav", "WAV", "flac", "FLAC"};
    const bool isSample = std::ranges::any_of(kSampleExtensions, [&](auto known) { return hasExtension(path, known); });
    return isSample ? "whenDropSampleFile" : "whenDropFile";
}

/// Null for a kind that the editor does not take.
const char* dropEvent(int kind, const std::string& text) {
    switch (kind) {
    case IDragable::kFiles:
        return fileDropEvent(text);
    case IDragable::kRegion:
        return "whenDropRegion";
    case IDragable::kProjectSample:
        return "whenDropProjectSample";
    case IDragable::kProjectMultiSample:
        return "whenDropProjectMultiSample";
    default:
        return nullptr;
    }
}

} // namespace

MvnFrontEndPluginUI::MvnFrontEndPluginUI(Kit::ControlListener& editListener, EngineVst& owner, std::string code)
    : CustomPluginUI(editListener, owner), engine(owner), entryCode(std::move(code)) {
    PluginEvents& hub = engine.getPluginEvents();
    subscriptions.subscribe(hub.parameterChanged, [this](int index, float value) { onParameterChanged(index, value); });
    subscriptions.subscribe(hub.presetChanged, [this] { onPresetChanged(); });
}

bool MvnFrontEndPluginUI::runsScripts() const {
    return engine.getPluginDescription()->hasJavascriptSupport();
}

void MvnFrontEndPluginUI::collectGarbage() {
    if (mvnbind::Context* const scripts = engine.getContext())
        scripts->collectGarbage();
}

void MvnFrontEndPluginUI::loadPanel(const mvnjson::value& description) {
    if (runsScripts())
        runUiScripts();
    if (isRetired())
        return;
    sizeToFit();
    CustomPluginUI::loadPanel(description);
}

void MvnFrontEndPluginUI::runUiScripts() {
    const MvnProject& project = *engine.getProject();
    // Asked before each expansion, since the scripts of the one before may have retired this UI.
    for (int index = 0; !isRetired() && index < project.getNumExpansions(); ++index)
        runAllScriptsInFolder(engine, project.getExpansion(index)->getFileSystem(), "ui/scripts/", -1);
    if (!isRetired())
        engine.evaluate(entryCode);
}

int MvnFrontEndPluginUI::getParameterIndex(const mvnjson::value& description) const {
    const mvnjson::value& parameter = description.get("parameter");
    // A string is looked up as an id, an integer is taken as it stands, and anything else gives
    // kNoTag.
    if (parameter.isString())
        return engine.getProject()->getParametersDefinition().getParameterIndex(parameter.asString());
    return parameter.isInteger() ? parameter.asInt() : Fendrel::kNoTag;
}

float MvnFrontEndPluginUI::getParameterValue(int tag) const {
    const MvnInstrument* const instrument = engine.getInstrument();
    if (instrument == nullptr)
        return 0.0f;
    return engine.getProject()->getParametersDefinition().getParameterValue(*instrument, tag);
}

int MvnFrontEndPluginUI::getNumParameters() const {
    return engine.getProject()->getParametersDefinition().getNumParameters();
}

void MvnFrontEndPluginUI::onPresetChanged() {
    // A script called here may drop the last reference to this UI, and refreshControls still needs
    // it.
    const auto self = keepAlive();
    collectGarbage();
    if (runsScripts())
        engine.evaluate("if (window && window.notifyEvent) window.notifyEvent('whenPresetChanged')");
    refreshControls();
}

void MvnFrontEndPluginUI::setBounds(const Kit::Rect& newBounds) {
    CustomPluginUI::setBounds(newBounds);
    // Fired after the base class has taken the bounds, because the view around this one reads them
    // to fit itself.
    resized.fire();
}

void MvnFrontEndPluginUI::attached() {
    refreshControls();
    // A "whenAutomated" handler may have taken the UI away, put it back, or seen the editor close.
    if (getParent() != nullptr && getParent()->isAttached() && !isAttached())
        CustomPluginUI::attached();
}

void MvnFrontEndPluginUI::announceRemoval() {
    callScriptEvent("whenClosed");
    // With script support whenClosed is called outright; without it the function may not exist, so
    // its type is looked at first.
    engine.evaluate(runsScripts() ? "whenClosed()" : "if (typeof whenClosed === 'function') whenClosed()");
    collectGarbage();
    CustomPluginUI::announceRemoval();
}

void MvnFrontEndPluginUI::onRetire() {
    subscriptions.unsubscribeAll();
    CustomPluginUI::onRetire();
}

Fendrel::CustomPanelItem* MvnFrontEndPluginUI::findItemAt(Kit::Point point) const {
    // getViewsAt is given a point relative to this view: (110, 60) with the view at (100, 50)
    // becomes (10, 10).
    const auto views = getViewsAt(point - getBounds().topLeft());
    for (auto view = views.rbegin(); view != views.rend(); ++view) {
        if (CustomPanelItem* const item = fromView(view->get()))
            return item;
    }
    return nullptr;
}

bool MvnFrontEndPluginUI::onDrop(const Kit::DataPackage& package, Kit::Point point) {
    if (dynamic_cast<const PanelItemDataPackage*>(&package) != nullptr)
        return CustomPluginUI::onDrop(package, point);

    const auto* const ownSource = dynamic_cast<const IDragable*>(&package);
    const int kind = ownSource != nullptr ? ownSource->getKind() : IDragable::kFiles;
    CustomPanelItem* const target = findItemAt(point);
    // The first event may make a script remove the item, and the loop goes on to use it for the
    // next text.
    const auto held = target != nullptr ? target->keepAlive() : nullptr;

    for (const std::string& text : package.items) {
        const char* const event = dropEvent(kind, text);
        // The kind is the same for the whole package, so a refusal comes at the first text, before
        // any event is sent.
        if (event == nullptr)
            return false;
        if (target != nullptr && target->getScriptContext() != nullptr)
            target->getScriptContext()->callScriptEvent(target, event, {text});
    }
    // True even when no item was under the point.
    return !package.items.empty();
}

} // namespace Mvn
