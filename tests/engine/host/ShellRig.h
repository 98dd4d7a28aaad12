// The bare shell around a probe, under the development host.
#pragma once

#include "engine/base/description/JsonPluginDescription.h"
#include "engine/host/shell/EngineParameters.h"
#include "engine/host/shell/VstPlugin.h"
#include "tests/support/Desktop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/shell/ProbePlugin.h"
#include "tests/support/shell/TestShell.h"
#include "tools/host/Plugin.h"

#include <gmock/gmock.h>

namespace Testing {

class ProbeShell final : public Fendrel::VstPlugin {
public:
    ProbeShell(audioMasterCallback host, const Fendrel::PluginDescription& description,
               const Fendrel::ParametersDescription& parameters);
    ~ProbeShell() override { setInternalPlugin(nullptr); }

    bool loadDefaultProgram() override;
    bool wantsEditorIdle() const override { return true; }
    using VstPlugin::setGains;

    Fendrel::PluginRegistry registry;
    ProbePlugin probe{getLocalEvents(), registry, "probe"};
};

class ShellRig : public testing::Test {
protected:
    /// Makes a stereo effect called "Probe" with two parameters, of which the second cannot be automated. `members`
    /// are laid over its description.
    void start(std::string_view members = "{}");
    /// Another instance of the same.
    std::unique_ptr<Host::Plugin> instantiate();
    /// Has the host give this text as its product name.
    void nameHost(std::string name);

    MessageLog boxes;
    GuiTime time;
    TemporaryFolder folder;
    Fendrel::JsonPluginDescription description;
    Mvn::EngineParameters parameters;
    Host::Settings settings{.blockSize = 64, .playing = false};
    std::vector<std::string> editorNotes;

    std::unique_ptr<Host::Plugin> host;
    ProbeShell* shell = nullptr;
    ProbePlugin* probe = nullptr;
};

} // namespace Testing
