// The engine as a VST 2.4 effect: it owns the project, the instrument and the script context, and presents them to the
// host as parameters and programs. It belongs to the GUI thread, except for the calls that a host makes on any.
#pragma once

#include "engine/base/events/HostProgressNotifier.h"
#include "engine/base/events/PluginEvents.h"
#include "engine/base/plugin/InternalPlugin.h"
#include "engine/host/shell/VstPlugin.h"
#include "engine/script/ScriptContextOwner.h"

namespace Fendrel {
template <typename Processor>
class KeyboardStateMidiProcessor;
}

namespace Mvn {

class EngineVst;
class FileSystem;
class HostParameters;
class ParametersDefinition;
class PluginFactory;

/// What a product brings to the engine from the folders above it. Each may be null.
struct ProductParts {
    void (*registerModuleTypes)(PluginFactory& factory) = nullptr;
    /// Adds the classes of the editor and of single module types to a new script context.
    void (*bindScriptClasses)(mvnbind::Context& context) = nullptr;
    /// Called when the engine has been constructed, before it has a project.
    std::unique_ptr<Fendrel::IPluginEditor> (*createEditor)(EngineVst& engine) = nullptr;
};

/// Where the product's content is installed on this system, without a separator at the end.
std::string builtInContentFolder();

class EngineVst : public ScriptContextOwner, public Fendrel::VstPlugin, public HostProgressNotifier {
public:
    /// The descriptions outlive the engine. Project, scripts and instrument come when the host opens the plug-in.
    EngineVst(audioMasterCallback host, const Fendrel::PluginDescription& pluginDescription,
              const Fendrel::ParametersDescription& parametersDescription, const ProductParts& productParts);
    ~EngineVst() override;

    PluginEvents& getPluginEvents() const { return static_cast<PluginEvents&>(getLocalEvents()); }
    /// These are null until the plug-in has been opened.
    MvnProject* getProject() const { return project.get(); }
    MvnInstrument* getInstrument() const;
    MvnPlugin* findModule(const std::string& name) const;
    /// True from `modulesWillBeDeleted` until `modulesWereDeleted`. A module that is found meanwhile must not be kept.
    bool areModulesBeingDeleted() const { return openDeletions > 0; }

    void open() override;
    void close() override;
    void beforeBlock() override { applyDeferredWrites(); }
    std::intptr_t vendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    Fendrel::MidiKeyboardState* getKeyboardState() override;

    void createScriptContext() override;
    void destroyScriptContext() override;
    ScriptContextOwner* getScriptContextOwner() override { return this; }

    // Parameters.

    void setParameter(std::int32_t index, float value) override;
    float getHostParameter(int index) const override;
    bool canParameterBeAutomated(std::int32_t index) override;
    void parameterChanged(int index) override;
    bool beginEdit(std::int32_t index) override;
    bool endEdit(std::int32_t index) override;
    std::string getParameterDisplayText(int index) override;
    /// The text of a value, or with -1 of the current one, at its full length.
    std::string displayText(int index, float value);

    // Programs.

    bool loadProgram(const std::string& state) override;
    bool loadDefaultProgram() override;
    /// Loads a preset of the expansion or, with `fromConfiguration`, the quick slot of that name.
    void loadPresetFile(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration);

protected:
    /// The main content: an archive or a folder.
    virtual std::string getProjectPath() const = 0;

    void applyParameter(int index, float value) override;
    void beforeSaveProgram() override { applyDeferredWrites(); }
    bool editorOpen(void* window) override;
    bool wantsEditorIdle() const override { return true; }
    bool idle() override;

    // For a product to set before the plug-in is opened.

    std::string version;
    /// When there are any, a preset changes these modules and nothing else.
    std::vector<std::string> preservedModules;

private:
    using Instrument = Fendrel::KeyboardStateMidiProcessor<MvnInstrument>;
    struct ScriptApi;

    void subscribeToHub();
    void loadProject(const std::string& path);
    void createInstrument();
    Fendrel::PluginPtr<Instrument> makeStartedInstrument() const;

    void loadPreservedModules(const std::string& name, const MvnExpansion* expansion, bool fromConfiguration);
    void onPresetChanged();

    void applyDeferredWrites();
    void notifyParameterChanged(int index, float value);
    void deliverNotifications();
    void tellScripts(int index, float value);

    const ProductParts parts;
    std::unique_ptr<MvnProject> project;
    Fendrel::PluginPtr<Instrument> ownedInstrument;
    std::unique_ptr<HostParameters> ownedParameters;
    /// For the host's other threads, which may call while the plug-in opens. Both are set before the instrument.
    std::atomic<ParametersDefinition*> definition = nullptr;
    std::atomic<HostParameters*> hostParameters = nullptr;

    std::atomic<bool> wantParametersNotifications = false;
    /// Those that scripts have made and not destroyed.
    std::vector<std::unique_ptr<FileSystem>> scriptFileSystems;

    /// Counted, because the spare instrument of a partial preset load uses the same hub.
    int openDeletions = 0;

    Fendrel::MainTimer::CallID catchUpCall;
    mvnevents::ScopedCallbacksHolder hubSubscriptions;
};

} // namespace Mvn
