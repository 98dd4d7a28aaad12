#include "engine/project/ProjectScripts.h"

#include "engine/base/events/PluginEvents.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/Names.h"
#include "engine/script/Class.h"
#include "engine/script/ScriptContextOwner.h"

namespace Mvn {
namespace {

const char* entryOrNull(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < std::ssize(list) ? list[index].c_str() : nullptr;
}

const char* getSample(MvnExpansion& expansion, int index) {
    Fendrel::IAbstractTextDataSource& samples = expansion.getSamplesSource();
    return index >= 0 && index < samples.getNumItems() ? samples.getItemText(index).c_str() : nullptr;
}

void loadPreset(MvnExpansion& expansion, int index) {
    // The request gets a copy of the name: a script that hears of the load may rebuild the list.
    const char* preset = entryOrNull(expansion.getPresets(), index);
    if (PluginEvents* events = expansion.getProject().getEvents(); events && preset)
        events->loadExpansionPresetRequest.fire(&expansion, std::string(preset));
}

void importFile(MvnExpansion& expansion, const std::string& name) {
    std::string code = expansion.readFile(name);
    if (PluginEvents* events = expansion.getProject().getEvents(); events && !code.empty())
        events->evaluateScriptRequest.fire(code);
}

} // namespace

void bindProjectScriptApi(mvnbind::Context& context) {
    bindExpansionScriptApi(context);
    mvnbind::Class<MvnProject>(context)
        .property("numExpansions", &MvnProject::getNumExpansions)
        .method("getExpansion", &MvnProject::getExpansion)
        .method("getExpansionById", &MvnProject::getExpansionById)
        .property("numUserInstruments", &MvnProject::getNumUserInstruments)
        .method("reloadUserInstruments", &MvnProject::reloadUserInstruments)
        .method("getUserInstrument", &MvnProject::getUserInstrument)
        .property("userFilesystem", &MvnProject::getUserFileSystem)
        .property("userExpansion", &MvnProject::getUserExpansion);
}

void bindExpansionScriptApi(mvnbind::Context& context) {
    mvnbind::Class<MvnExpansion>(context)
        .method("name", [](MvnExpansion& self) { return self.getDescription().name; })
        .method("id", [](MvnExpansion& self) { return self.getDescription().id; })
        .method("numMultisamples", [](MvnExpansion& self) { return self.getMultisamples().size(); })
        .method("getMultisample",
                [](MvnExpansion& self, int index) { return entryOrNull(self.getMultisamples(), index); })
        .property("numSamples", [](MvnExpansion& self) { return self.getSamplesSource().getNumItems(); })
        .method("getSample", getSample)
        .method("numPresets", [](MvnExpansion& self) { return self.getPresets().size(); })
        .method("isPlayable", [](MvnExpansion& self) { return self.getDescription().playable; })
        .method("isHidden", [](MvnExpansion& self) { return self.getDescription().hidden; })
        .method("getPreset", [](MvnExpansion& self, int index) { return entryOrNull(self.getPresets(), index); })
        .method("loadPreset", loadPreset)
        .method("readFile", &MvnExpansion::readFile)
        .method("importFile", importFile);
}

void bindFileSystemScriptApi(mvnbind::Context& context) {
    mvnbind::Class<FileSystem>(context)
        .method("enumerate", &FileSystem::enumerate)
        .method("load", &FileSystem::load)
        .method("copyFrom", &FileSystem::copyFrom)
        .method("save", &FileSystem::save);
}

void runAllScriptsInFolder(ScriptContextOwner& owner, FileSystem* fileSystem, const std::string& folder, int depth) {
    if (fileSystem == nullptr)
        return;

    // The listing is finished first, because a script can change the file system.
    std::vector<std::string> names;
    fileSystem->forEachFile([&](const std::string& name) { names.push_back(name); }, folder, depth);
    for (const std::string& name : names) {
        if (hasExtensionBeforeStream(name, "js"))
            owner.evaluate(fileSystem->readFile(folder + name));
    }
}

} // namespace Mvn
