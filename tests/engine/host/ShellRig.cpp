/*
 * Builds a plug-in shell around a probe and opens it in the development host, so that tests can
 * drive it as a host would. start() closes the previous instance, rewrites the description and the
 * parameters, and then has instantiate() build a shell from them. The raw pointers to shell and
 * probe lead into that instance, so they hold only until the next start().
 */
#include "tests/engine/host/ShellRig.h"

#include "engine/base/json/Parser.h"
#include "tests/support/shell/ProbeEditor.h"

namespace Testing {

ProbeShell::ProbeShell(audioMasterCallback host, const Fendrel::PluginDescription& description,
                       const Fendrel::ParametersDescription& parameters)
    : VstPlugin(host, makeHub<Fendrel::LocalEvents>, description, parameters, nullptr) {
    // Done in the body, since the probe is a member and is built after the base class.
    setInternalPlugin(&probe);
}

bool ProbeShell::loadDefaultProgram() {
    probe.setProgramName("Initial");
    return true;
}

void ShellRig::start(std::string_view members) {
    host.reset();
    mvnjson::value json = mvnjson::parseOrNull(R"({"name": "Probe", "numInputs": 2})");
    const mvnjson::value overlay = mvnjson::parseOrNull(members);
    ASSERT_TRUE(overlay.isObject());
    for (const auto& [key, member] : overlay.asObject())
        json[key] = member;
    description.setState(json);
    description.setContentFolder(folder.path());
    parameters.parse(R"([{"n": "A name that is too long for any host"}, {"cba": false}])");

    host = instantiate();
    shell = static_cast<ProbeShell*>(static_cast<AudioEffect*>(host->effect().object));
    probe = &shell->probe;
    // Drops what the probe noted while opening, so that a test reads only its own notes.
    probe->takeNotes();
}

std::unique_ptr<Host::Plugin> ShellRig::instantiate() {
    const auto entry = [this](audioMasterCallback callback) {
        auto* const effect = new ProbeShell(callback, description, parameters);
        effect->setEditor(std::make_unique<ProbeEditor>(editorNotes));
        return effect->getAeffect();
    };
    return std::make_unique<Host::Plugin>(entry, settings);
}

void ShellRig::nameHost(std::string name) {
    settings.intercept = [name = std::move(name)](const Host::Request& request) -> std::optional<std::intptr_t> {
        if (request.opcode != audioMasterGetProductString)
            return std::nullopt;
        copyVstText(static_cast<char*>(request.ptr), name, kVstProductStringSize);
        return 1;
    };
}

} // namespace Testing
