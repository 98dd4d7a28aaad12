/*
 * Registers what scripts can read, set and call on modules with a binding context.
 * bindModuleScriptApi fills the class of MvnPlugin in three parts, then binds modulators with the
 * methods for their links, and four more kinds that add nothing but their base. Links are created
 * and removed by requests on the plugin events, while their amounts, limits and enabled state are
 * set on the modulator itself. Preset calls go on to the panel preset functions, with a file
 * system from an expansion or from the user content. The helpers keep no state between calls.
 */
#include "engine/modules/script/ModuleScripts.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/base/json/Parser.h"
#include "engine/modules/core/LayerBase.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/modules/kinds/MvnOsc.h"
#include "engine/modules/kinds/MvnUtility.h"
#include "engine/modules/script/PanelPresets.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/script/Class.h"

namespace Mvn {
namespace {

using mvnbind::Class;

// A module without a settings object answers "{}", which still parses as JSON.
std::string getSettingsText(MvnPlugin& module) {
    return module.getSettings() ? module.getSettings()->getStateAsString() : "{}";
}

void setSettingsText(MvnPlugin& module, const std::string& text) {
    mvnjson::value settings;
    // The parser answers an error text, so empty means success. Malformed text is dropped and the
    // module keeps the settings it had.
    if (mvnjson::parse(settings, text).empty())
        module.applySettings(settings);
}

// Collects the state with the same call and flag as savePanelPreset, so a script gets the same
// text that a preset file would hold.
std::string getProgramText(MvnPlugin& module) {
    mvnjson::value program(mvnjson::Kind::Object);
    module.getProgramState(program, false);
    return program.serialize();
}

/// The uids, in ascending order, of the modules directly inside `parent`; with a name, of those that bear it.
std::vector<std::string> getChildModules(MvnPlugin& parent, const std::string& instanceName) {
    std::vector<std::string> uids;
    for (const Fendrel::InternalPlugin* plugin : parent.getOwnerInstrument().getPluginRegistry().getValues()) {
        // The registry holds the plugins of the whole instrument, and the cast gives null for one
        // that is not a module.
        const auto* child = dynamic_cast<const MvnPlugin*>(plugin);
        // Only the direct parent is compared, so a module two levels down is left out. An empty
        // name lets each direct child through.
        if (child && child->getParentModule() == &parent &&
            (instanceName.empty() || child->getInstanceName() == instanceName))
            uids.push_back(child->getUid());
    }
    return uids;
}

// A script may pass no expansion. The preset functions then get a null file system, in which they
// find no files.
FileSystem* filesOf(const MvnExpansion* expansion) {
    return expansion ? expansion->getFileSystem() : nullptr;
}

FileSystem* userFilesOf(const MvnPlugin& module) {
    return module.getProject().getUserFileSystem();
}

// The uid is assigned through renameFromOwner, not by writing a field. The display name and the
// type id get no setter, so they are for reading only.
void bindIdentity(mvnbind::Context& context) {
    Class<MvnPlugin>(context)
        .method("forget", [](MvnPlugin& module) { module.invalidateScriptObject(); })
        .property("uid", &MvnPlugin::getUid,
                  [](MvnPlugin& module, const std::string& uid) { module.renameFromOwner(uid); })
        .property("processingLevel", &MvnPlugin::getProcessingLevel, &MvnPlugin::setProcessingLevel)
        .property("instanceName", &MvnPlugin::getInstanceName, &MvnPlugin::setInstanceName)
        .property("pluginName", &MvnPlugin::getDisplayName)
        .property("pluginKey", &MvnPlugin::getTypeId)
        .method("getLayer", &MvnPlugin::getOwnerLayer)
        .method("getOwnerInstrument", [](MvnPlugin& module) { return module.getOwnerInstrument().asInstrument(); })
        .method("getChildModules", getChildModules);
}

// Settings and program state cross to the script as JSON text. The script gets a snapshot: editing
// it has no effect on the module until the text is passed back.
void bindParametersAndState(mvnbind::Context& context) {
    Class<MvnPlugin>(context)
        .property("bypassed", &MvnPlugin::isBypassed,
                  [](MvnPlugin& module, bool bypass) { module.setParameter(MvnPlugin::kBypass, bypass ? 0.0f : 1.0f); })
        .method("setParameter", &MvnPlugin::setParameter)
        .method("getParameter", &MvnPlugin::getParameter)
        .method("getParameterName", &MvnPlugin::getParameterName)
        .method("getParameterDisplay", &MvnPlugin::getParameterDisplay)
        .method("getModulatedParameter", &MvnPlugin::getModulatedParameter)
        .method("getNumPresetParameters", &MvnPlugin::getNumPresetParameters)
        .method("getPresetParametersName", &MvnPlugin::getPresetParametersName)
        .property("presetParameters", &MvnPlugin::getPresetParametersIndex, &MvnPlugin::setPresetParameters)
        .property("settings", getSettingsText, setSettingsText)
        .property("presetName", &MvnPlugin::getProgramName, &MvnPlugin::setProgramName)
        .method("getProgramState", getProgramText)
        .method("setProgramState", [](MvnPlugin& module, const std::string& text) { module.setProgramState(text); })
        .property("stash", &MvnPlugin::getStash, &MvnPlugin::setStash);
}

// Saving takes its file name from the program name, which getPanelPresetName also answers. A
// script that wants another name therefore assigns presetName first and calls saveUserPanelPreset
// after that.
void bindPanelPresets(mvnbind::Context& context) {
    Class<MvnPlugin>(context)
        .method("getPanelPresets",
                [](MvnPlugin& module, MvnExpansion* expansion, const std::string& folder) {
                    // The folder to list comes from the script and need not be the module's own
                    // presets folder.
                    return getPanelPresetsFromFilesystem(module, folder, filesOf(expansion));
                })
        .method("setPanelPreset",
                [](MvnPlugin& module, MvnExpansion* expansion, const std::string& name) {
                    // There is no folder argument here: the name is looked up below the module's
                    // current presets folder. A name listed from some other folder does not lead
                    // to the same file.
                    setPanelPresetByName(module, name, filesOf(expansion));
                })
        .method("getUserPanelPresets",
                [](MvnPlugin& module, const std::string& folder) {
                    return getPanelPresetsFromFilesystem(module, folder, userFilesOf(module));
                })
        .method("setUserPanelPreset",
                [](MvnPlugin& module, const std::string& name) {
                    // Without user content the call ends here, before setPanelPresetByName would
                    // notify scripts and touch the module's program.
                    if (FileSystem* files = userFilesOf(module))
                        setPanelPresetByName(module, name, files);
                })
        .method(
            "saveUserPanelPreset",
            [](MvnPlugin& module, const std::string& folder) { savePanelPreset(module, folder, userFilesOf(module)); })
        .method("getPanelPresetName", &MvnPlugin::getProgramName);
}

/// Answers the number of links afterwards, or -1 when there is no such target.
int createLink(MvnModulator& modulator, int output, const std::string& targetUid, int parameter) {
    // The target is looked up in the modulator's own instrument, so a uid from another instrument
    // gives -1 and no request is fired.
    MvnPlugin* target = modulator.getOwnerInstrument().findModule(targetUid);
    if (!target)
        return -1;
    // The event takes the parameter before the output, the reverse of the script's order. Both are
    // ints, so a swap would still compile.
    modulator.getPluginEvents().createLinkRequest.fire(&modulator, target, parameter, output);
    // Read after the request, so the count shows what the handlers did. If it was 2 and the answer
    // is still 2, no link was added.
    return modulator.getNumLinks();
}

void removeLink(MvnModulator& modulator, int link) {
    // The request is fired only for a link that the list reports as removable; otherwise the call
    // does nothing and the script gets no error.
    if (modulator.getLinks().isLinkRemovable(link))
        modulator.getPluginEvents().removeLinkRequest.fire(&modulator, static_cast<std::size_t>(link));
}

void setLinkRange(MvnModulator& modulator, int link, float min, float max) {
    // An index without a link ends the call before either limit is set, so no event is sent for a
    // link that does not exist.
    if (!modulator.getLinks().getLink(link))
        return;
    modulator.setLinkMin(link, min);
    modulator.setLinkMax(link, max);
    // Fired once, after both limits are in place, so a listener sees the new pair and not a new
    // minimum beside the old maximum.
    modulator.getPluginEvents().linkRangeChanged.fire(&modulator, static_cast<std::size_t>(link));
}

/// A reader of the list of links, as a method of the modulator.
template <auto kReader>
auto readLink(MvnModulator& modulator, int link) {
    // Each reader becomes a free function of its own that can be bound like createLink. The plain
    // auto return type drops references, so the result is a copy and not a view into the list.
    return (modulator.getLinks().*kReader)(link);
}

// The enabled state, the amount and single limits go straight to the modulator's setters. Only
// createLink, removeLink and setLinkRange fire events from here.
void bindModulator(mvnbind::Context& context) {
    using Links = Fendrel::ModulationLinksModel;
    Class<MvnModulator>(context)
        .base<MvnPlugin>()
        .method("getModulatorOutput", &MvnModulator::getModulatorOutput)
        .method("getOutputName", &MvnModulator::getOutputName)
        .property("numLinks", &MvnModulator::getNumLinks)
        .method("createLink", createLink)
        .method("removeLink", removeLink)
        .method("isLinkEnabled", readLink<&Links::isLinkEnabled>)
        .method("getLinkAmount", readLink<&Links::getLinkAmount>)
        .method("getLinkSource", readLink<&Links::getLinkSource>)
        .method("getLinkTarget", readLink<&Links::getLinkTarget>)
        .method("getLinkTargetParameter", readLink<&Links::getLinkTargetParameter>)
        .method("getLinkMin", readLink<&Links::getLinkMin>)
        .method("getLinkMax", readLink<&Links::getLinkMax>)
        .method("enableLink", &MvnModulator::setLinkEnabled)
        .method("setLinkAmount", &MvnModulator::setLinkAmount)
        .method("setLinkMin", &MvnModulator::setLinkMin)
        .method("setLinkMax", &MvnModulator::setLinkMax)
        .method("setLinkRange", setLinkRange);
}

} // namespace

// The members of MvnPlugin are bound before the kinds that name it as their base. A member meant
// for all modules belongs in one of the first three functions, one for links in bindModulator.
void bindModuleScriptApi(mvnbind::Context& context) {
    bindIdentity(context);
    bindParametersAndState(context);
    bindPanelPresets(context);
    bindModulator(context);
    Class<MvnEffect>(context).base<MvnPlugin>();
    Class<MvnOsc>(context).base<MvnPlugin>();
    Class<MvnMidiPlayer>(context).base<MvnPlugin>();
    Class<MvnUtility>(context).base<MvnPlugin>();
}

} // namespace Mvn
