// The engine object as scripts see it: the global "plugin".
#include "engine/base/description/PluginDescription.h"
#include "engine/base/shell/Configuration.h"
#include "engine/host/engine-object/EngineVst.h"
#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/instrument/MvnInstrument.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/modules/kinds/MvnOsc.h"
#include "engine/modules/layers/LayerScripts.h"
#include "engine/modules/layers/MvnLayer.h"
#include "engine/modules/registry/PluginFactory.h"
#include "engine/modules/script/ModuleScripts.h"
#include "engine/project/MvnExpansion.h"
#include "engine/project/MvnProject.h"
#include "engine/project/ProjectScripts.h"
#include "engine/project/file-systems/DiskFiles.h"
#include "engine/project/file-systems/FileSystem.h"
#include "engine/project/file-systems/WriteAreas.h"
#include "engine/project/parameters/ParametersDefinition.h"
#include "engine/script/Class.h"
#include "platform/os/Paths.h"

namespace Mvn {
namespace {

using Text = const std::string&;
using Texts = std::vector<std::string>;

// An unknown name and a module of another kind give the same answer, null, since a dynamic_cast of
// null is null.
template <typename Kind>
Kind* findModuleAs(EngineVst& engine, Text name) {
    return dynamic_cast<Kind*>(engine.findModule(name));
}

/// A leading '*' stands for at least one character.
bool matches(std::string_view name, std::string_view pattern) {
    // "*Filter" has seven characters, so "Filter" with six fails the length test and "LowFilter"
    // passes. A lone "*" matches every name that is not empty. Anywhere but in front, '*' is an
    // ordinary character.
    return pattern.starts_with('*') ? name.size() >= pattern.size() && name.ends_with(pattern.substr(1))
                                    : name == pattern;
}

Texts findModules(EngineVst& engine, Text pattern) {
    // Tested before the instrument, so an empty pattern is an error even when there is nothing to
    // search.
    if (pattern.empty())
        throw std::invalid_argument("findModules: the pattern is empty");
    // The result holds copies of the names and no modules, so it stays valid when a module is
    // removed later. Without an instrument it is empty.
    Texts names;
    if (MvnInstrument* const instrument = engine.getInstrument()) {
        for (const Fendrel::InternalPlugin* module : instrument->getPluginRegistry().getValues()) {
            if (matches(module->getUid(), pattern))
                names.push_back(module->getUid());
        }
    }
    return names;
}

// The fallback covers a missing configuration too, not only a missing key.
std::string getConfigurationProperty(EngineVst& engine, Text key, Text fallback) {
    const Fendrel::Configuration* const configuration = engine.getConfiguration();
    return configuration != nullptr ? configuration->getString(key, fallback) : fallback;
}

/// Both kinds of message go to the host as well as to the instrument.
template <auto Request>
void requestMidi(EngineVst& engine, int channel, int data1, int data2) {
    // The mask wraps a number and does not clamp it: with seven bits, 127 stays 127 and 128
    // becomes 0. Scripts give the channel first, while the event takes it last.
    const auto sevenBits = [](int number) { return static_cast<std::uint8_t>(number & Fendrel::Midi::kDataMask); };
    (engine.getLocalEvents().*Request).fire(sevenBits(data1), sevenBits(data2), sevenBits(channel), true);
}

// Runs the code in every other instance, and in this one according to the mode: 1 puts it first, 2
// last, and any other number leaves it out. The results stand in the order of the runs, so with
// mode 1 the first is that of the calling instance.
Texts runOnAllInstances(EngineVst& engine, Text code, int mode) {
    enum { kThisFirst = 1, kThisLast };

    Texts results;
    const auto runOn = [&](Fendrel::VstPlugin& instance) {
        // Each instance needs a fresh copy, because the subscriber overwrites the code with its
        // result. If nothing evaluates it, as with a hub of another type, the code itself comes
        // back as the result.
        std::string text = code;
        if (auto* const hub = dynamic_cast<PluginEvents*>(&instance.getLocalEvents()))
            hub->evaluateScriptRequest.fire(text);
        results.push_back(std::move(text));
    };

    if (mode == kThisFirst)
        runOn(engine);
    for (Fendrel::VstPlugin* const instance : EngineVst::getInstances()) {
        // The host may have closed an instance while a script showed a message box.
        if (instance != &engine && std::ranges::count(EngineVst::getInstances(), instance) > 0)
            runOn(*instance);
    }
    if (mode == kThisLast)
        runOn(engine);
    return results;
}

} // namespace

/// The scripts of the content run before there is an instrument. What needs one does nothing then, or answers an empty
/// value. A script context exists only while there is a project.
struct EngineVst::ScriptApi {
    using Class = mvnbind::Class<EngineVst>;

    /// Turns a function of the instrument into one of the engine. It runs while no other thread saves the instrument.
    template <typename Function>
    static auto onInstrument(Function function) {
        // Passing the call operator lets adapt() deduce the result and the argument types. It
        // therefore takes a lambda with one plain signature whose first parameter is
        // `MvnInstrument&`; a generic or a mutable lambda does not compile.
        return adapt(function, &Function::operator());
    }

    template <typename Function, typename Result, typename... Arguments>
    static auto adapt(Function function, Result (Function::*)(MvnInstrument&, Arguments...) const) {
        // The function is captured by value, because the binding outlives the call that made it.
        // The result is returned as its own type: a getter for a vector or a string hands out a
        // copy, which stays valid after the lock is released.
        return [function](EngineVst& engine, Arguments... arguments) -> Result {
            // Taken before the instrument is looked up, and held until the function has returned.
            const std::scoped_lock lock(engine.engineMutex);
            MvnInstrument* const instrument = engine.getInstrument();
            // `Result()` is the empty value: 0 for a number, an empty string or list, null for a
            // pointer. It is also valid for void, so setters and getters can share this line.
            return instrument != nullptr ? function(*instrument, arguments...) : Result();
        };
    }

    static void bindParameters(Class& plugin) {
        // The names and the step count need the instrument and go through onInstrument(). Reading,
        // setting and automating a value are bound to the engine itself, which has its own answer
        // while there is no instrument.
        plugin.method("getParameterDisplay", &EngineVst::displayText)
            .method("getParameterName", onInstrument([](MvnInstrument& instrument, int index) {
                        return instrument.getHostParameterName(index);
                    }))
            .method("getParameterNumSteps", onInstrument([](MvnInstrument& instrument, int index) {
                        return instrument.getProject().getParametersDefinition().getNumSteps(instrument, index);
                    }))
            .method("getParameter", &EngineVst::getHostParameter)
            .method("setParameter", &EngineVst::setParameter)
            .method("setParameterAutomated", &EngineVst::setParameterAutomated)
            .method("isParameterAutomationEnabled", &EngineVst::canParameterBeAutomated)
            .method("enableParameterAutomation",
                    [](EngineVst& engine, int index, bool enabled) {
                        // Changes the definition that canParameterBeAutomated() asks, so host and
                        // scripts get the new answer from the same place.
                        engine.project->getParametersDefinition().setCanBeAutomated(index, enabled);
                    })
            .property(
                "wantParametersNotifications",
                [](EngineVst& engine) { return engine.wantParametersNotifications.load(); },
                [](EngineVst& engine, bool wanted) { engine.wantParametersNotifications = wanted; });
    }

    static void bindPresets(Class& plugin) {
        // Both ways to load go through the hub, where subscribeToHub() leads them to
        // loadPresetFile(), the same path that a request from elsewhere takes. Saving acts on the
        // instrument and so holds the engine's lock.
        plugin
            .method("loadUserPreset",
                    [](EngineVst& engine, Text name) {
                        const MvnExpansion* const userContent = engine.project->getUserExpansion();
                        engine.getPluginEvents().loadExpansionPresetRequest.fire(userContent, name);
                    })
            .method("saveUserPreset", onInstrument([](MvnInstrument& instrument, Text name) {
                        // An empty name means the current one: the program is not renamed and is
                        // saved as it is.
                        if (!name.empty())
                            instrument.setProgramName(name);
                        instrument.saveUserPreset();
                    }))
            .method(
                "loadQuickSlotPreset",
                [](EngineVst& engine, Text slot) { engine.getPluginEvents().loadQuickSlotPresetRequest.fire(slot); })
            .method("saveQuickSlotPreset", onInstrument([](MvnInstrument& instrument, Text slot) {
                        instrument.getPluginEvents().saveQuickSlotPresetRequest.fire(slot);
                    }))
            .method("getQuickSlotPresetName",
                    [](EngineVst& engine, Text slot) { return getConfigurationProperty(engine, slot, {}); })
            .method("randomizePreset", [](EngineVst& engine, Text filter, float amount) {
                engine.getPluginEvents().randomizeRequest.fire(filter, amount);
            });
    }

    static void bindInstrument(Class& plugin) {
        // The getters that name a kind answer null for a module of another kind, so a script can
        // use them to test what a module is. The bend ranges are read from the performance
        // settings but written through the user settings.
        plugin.property("instrument", &EngineVst::getInstrument)
            .method("getModule", findModuleAs<MvnPlugin>)
            .method("getModulator", findModuleAs<MvnModulator>)
            .method("getOscillator", findModuleAs<MvnOsc>)
            .method("getEffect", findModuleAs<MvnEffect>)
            .method("getMidiPlayer", findModuleAs<MvnMidiPlayer>)
            .method("getLayer", findModuleAs<MvnLayer>)
            .method("findModules", findModules)
            .method("removeModule", onInstrument([](MvnInstrument& self, Text name) { self.removeModule(name); }))
            .property("programName", onInstrument([](MvnInstrument& self) { return self.getProgramName(); }),
                      onInstrument([](MvnInstrument& self, Text name) { self.setProgramName(name); }))
            .property("tags", onInstrument([](MvnInstrument& self) { return self.tags; }),
                      onInstrument([](MvnInstrument& self, const Texts& tags) { self.tags = tags; }))
            .property("stash", onInstrument([](MvnInstrument& self) { return self.stash; }),
                      onInstrument([](MvnInstrument& self, Text stash) { self.stash = stash; }))
            .property("bendRangeDown",
                      onInstrument([](MvnInstrument& self) { return self.performance.bendDown.get(); }),
                      onInstrument([](MvnInstrument& self, int range) { self.getUserSettings().setBendDown(range); }))
            .property("bendRangeUp", onInstrument([](MvnInstrument& self) { return self.performance.bendUp.get(); }),
                      onInstrument([](MvnInstrument& self, int range) { self.getUserSettings().setBendUp(range); }));
    }

    static void bindContent(Class& plugin) {
        // The functions below dereference the project without a test. They can, because they are
        // reached only through a script context.
        plugin.property("project", &EngineVst::getProject)
            .property("numExpansions", [](EngineVst& engine) { return engine.project->getNumExpansions(); })
            .method("getExpansion", [](EngineVst& engine, int index) { return engine.project->getExpansion(index); })
            .method("getExpansionById", [](EngineVst& engine, Text id) { return engine.project->getExpansionById(id); })
            .property("numUserInstruments", [](EngineVst& engine) { return engine.project->getNumUserInstruments(); })
            .method("getUserInstrument",
                    [](EngineVst& engine, int index) { return engine.project->getUserInstrument(index); })
            .method("reloadUserInstruments", [](EngineVst& engine) { engine.project->reloadUserInstruments(); })
            .property("updateServer", [](EngineVst& engine) { return engine.project->getUpdateServer(); })
            .method("getRemoteFile", [](EngineVst&, Text) { return ""; })
            .method("createFilesystem", createFilesystem)
            .method("destroyFilesystem", [](EngineVst& engine, FileSystem* fileSystem) {
                // The pointer is only compared and never followed. One that scripts have already
                // destroyed, or that belongs to the project, matches nothing and is left alone.
                std::erase_if(engine.scriptFileSystems, [=](const auto& own) { return own.get() == fileSystem; });
            });
    }

    /// A script changes files only in the content, in the user's folder, and where the user chose in a file dialog.
    static FileSystem::WriteCheck scriptWriteCheck(EngineVst& engine) {
        // The check keeps its own copy of these two areas, as they are when the file system is
        // made. The folders that the user chose are shared through the pointer, so what is added
        // to that object later also counts for file systems that already exist.
        WriteAreas own;
        own.addFolder(engine.getContentPath({}));
        own.addFolder(engine.project->getUserContentPath());
        // Needs a live context. There is one, since this runs inside a script's call.
        std::shared_ptr<const WriteAreas> chosen = engine.getContext()->getAttachment<ChosenByUser>().areas;
        return [own, chosen](const std::string& path) { return own.allows(path) || chosen->allows(path); };
    }

    static FileSystem* createFilesystem(EngineVst& engine, Text path) {
        // Made once and used twice: here to decide about a new folder, and further down as the
        // lasting limit of the file system.
        FileSystem::WriteCheck mayChange = scriptWriteCheck(engine);
        std::error_code error;
        // A missing path is created only where the script may write. With "A/B" missing in a
        // permitted "A", the folder "B" is made; outside the permitted areas the script gets the
        // error and nothing is created. A path that exists is not refused here, but the limit set
        // below applies to it.
        if (const PathKind kind = pathKind(path); kind == PathKind::Missing && !mayChange(path))
            error = std::make_error_code(std::errc::permission_denied);
        else if (kind != PathKind::File)
            std::filesystem::create_directory(Fendrel::toPath(path), error);
        if (error)
            throw std::runtime_error("create_directory: " + error.message() + ": " + path);

        std::unique_ptr<FileSystem> created = FileSystem::create(path);
        // Null tells the script that the path could not be opened as a file system, whereas a
        // folder that could not be made is reported by an exception.
        if (!created)
            return nullptr;
        // The limit is in place before the script receives the pointer, so no write can come ahead
        // of it.
        created->limitWrites(std::move(mayChange));
        // The engine keeps ownership and the script gets a plain pointer. That stays valid while
        // the list grows, because only the owning pointers move. It ends with destroyFilesystem()
        // or with the script context.
        return engine.scriptFileSystems.emplace_back(std::move(created)).get();
    }

    static void bindProduct(Class& plugin) {
        // Offered both as a property and as a method under the same value. It reads the version at
        // each call, so it does not matter that the product may set it after construction.
        const auto getVersion = [](EngineVst& engine) { return engine.version; };
        plugin.property("version", getVersion)
            .method("getVersion", getVersion)
            .property("isVorlix", [](EngineVst&) { return false; })
            .property("installDirectory", [](EngineVst& engine) { return engine.getContentPath({}); })
            .method("getPluginDescriptionProperty",
                    [](EngineVst& engine, Text key, Text fallback) {
                        return engine.getPluginDescription()->getString(key, fallback);
                    })
            .method("getConfigurationProperty", getConfigurationProperty)
            .method("setConfigurationProperty",
                    [](EngineVst& engine, Text key, Text text) {
                        // Changes the value without saving. A script can set several and then call
                        // "writeConfiguration" once; without a configuration both do nothing.
                        if (Fendrel::Configuration* const configuration = engine.getConfiguration())
                            configuration->setProperty(key, text);
                    })
            .method("writeConfiguration",
                    [](EngineVst& engine) {
                        if (const Fendrel::Configuration* const configuration = engine.getConfiguration())
                            configuration->save();
                    })
            .property("oversampling", &EngineVst::getOversampling, &EngineVst::setOversampling)
            .method("sendMidiCC", requestMidi<&Fendrel::LocalEvents::controllerFromUi>)
            .method("sendNoteOn", requestMidi<&Fendrel::LocalEvents::noteFromUi>)
            .method("runOnAllInstances", runOnAllInstances);
    }
};

void EngineVst::createScriptContext() {
    // The old context goes first, along with its file systems, so that nothing of it is mixed with
    // the new one. This also happens when there is no project, and the engine is then left without
    // a context.
    destroyScriptContext();
    // New scripts start without notifications and have to ask for them again.
    wantParametersNotifications = false;
    if (!project)
        return;
    ScriptContextOwner::createScriptContext();
    mvnbind::Context* const scripts = getContext();
    if (scripts == nullptr)
        return;

    // Another thread may be saving these. A whole script is not guarded, or its message box would stall that thread.
    scripts->guardClass(typeid(MvnInstrument), engineMutex);
    scripts->guardClass(typeid(MvnPlugin), engineMutex);

    bindProjectScriptApi(*scripts);
    bindFileSystemScriptApi(*scripts);
    MvnInstrument::bindScriptApi(*scripts);
    bindModuleScriptApi(*scripts);
    bindLayerScriptApi(*scripts);
    // A product may bring no classes of its own; the context is then complete without this step.
    if (parts.bindScriptClasses != nullptr)
        parts.bindScriptClasses(*scripts);

    ScriptApi::Class plugin(*scripts);
    plugin.base<ScriptContextOwner>();
    ScriptApi::bindParameters(plugin);
    ScriptApi::bindPresets(plugin);
    ScriptApi::bindInstrument(plugin);
    ScriptApi::bindContent(plugin);
    ScriptApi::bindProduct(plugin);
    // The context gets a plain pointer to the engine. It cannot dangle, because the engine's
    // destructor destroys the context first.
    scripts->setGlobal("plugin", this);
    // Else a module of a type without members of its own would have those of the class that the getter names.
    PluginFactory::instance().declareScriptClasses(*scripts);
}

void EngineVst::destroyScriptContext() {
    // The context has to go before the file systems, since script objects may still hold plain
    // pointers to them. Creating a context, closing and the destructor all come here, so it must
    // bear being called again when nothing is left.
    ScriptContextOwner::destroyScriptContext();
    scriptFileSystems.clear();
}

} // namespace Mvn
