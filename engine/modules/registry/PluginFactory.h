#pragma once

// Makes modules by type id. One factory serves all plug-in instances of the process and goes with the last of them; the
// product fills it for each new instance. Any thread but the audio thread.

#include "engine/base/plugin/InternalPlugin.h"
#include "engine/modules/registry/ModuleContext.h"
#include "engine/script/Class.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace Mvn {

class MvnPlugin;

class PluginFactory {
public:
    using Creator = std::function<Fendrel::PluginPtr<MvnPlugin>(const ModuleContext&)>;

    /// Empty until types are registered.
    static PluginFactory& instance();

    /// Registers a built-in type, to be constructed as `Module(context, arguments...)`. The first registration of an id
    /// stands, so registering again is harmless.
    template <typename Module, typename... Arguments>
    void registerType(std::string_view typeId, Arguments... arguments) {
        registerType<Module>(getPluginInfo(typeId), arguments...);
    }

    /// The same for a type with a descriptor of its own, which must outlive every module.
    template <typename Module, typename... Arguments>
    void registerType(const MvnPluginInfo& info, Arguments... arguments) {
        add(
            Module::kKind, info,
            [=](const ModuleContext& context) {
                return Fendrel::PluginPtr<MvnPlugin>(new Module(context, arguments...));
            },
            declareScriptClass<Module>);
    }

    /// A new module that is not started. Null unless the id is registered as a type of `Kind`, which is the base class
    /// of a kind, such as `MvnEffect`.
    template <typename Kind>
    Fendrel::PluginPtr<Kind> createPlugin(std::string_view typeId, InstrumentBase& instrument,
                                          const std::string& uid) const {
        return createPlugin<Kind>(Kind::kKind, typeId, instrument, uid);
    }

    /// The same for a kind chosen at run time. A template only so that the module base need not be complete here.
    template <typename Kind = MvnPlugin>
    Fendrel::PluginPtr<Kind> createPlugin(ModuleKind kind, std::string_view typeId, InstrumentBase& instrument,
                                          const std::string& uid) const {
        const Type* type = find(kind, typeId);
        if (type == nullptr)
            return nullptr;
        return Fendrel::PluginPtr<Kind>(static_cast<Kind*>(type->create({instrument, *type->info, uid}).release()));
    }

    /// Null for an id that is not registered.
    const MvnPluginInfo* findType(std::string_view typeId) const;
    /// In the order of their ids.
    std::vector<const MvnPluginInfo*> getTypes() const;

    /// An object that maps the id of every registered type to the version of its panel.
    mvnjson::value getPanelVersions() const;

    /// Makes the script class of every registered type derive from that of the class above it, so that a script finds
    /// the same members on a module whichever getter gave it. The classes above must be bound in the same context.
    void declareScriptClasses(mvnbind::Context& context) const;

private:
    using ScriptClassDeclaration = void (*)(mvnbind::Context& context);

    struct Type {
        const MvnPluginInfo* info = nullptr;
        Creator create;
        ScriptClassDeclaration declareScriptClass = nullptr;
    };

    /// A class with members of its own declares its base where it binds them.
    template <typename Module>
    static void declareScriptClass(mvnbind::Context& context) {
        using Base = typename Module::ScriptedClass;
        if constexpr (!std::is_same_v<Base, Module>)
            mvnbind::Class<Module>(context).template base<Base>();
    }

    void add(ModuleKind kind, const MvnPluginInfo& info, Creator creator, ScriptClassDeclaration declaration);
    const Type* find(std::string_view typeId) const;
    /// Null unless the id is registered as a type of `kind`.
    const Type* find(ModuleKind kind, std::string_view typeId) const;

    // Hosts may open two instances on two threads. Entries never change or go, so only finding one needs the mutex.
    mutable std::mutex mutex;
    std::map<std::string_view, Type> types;
};

/// Whether the process's registry has every type that an object of the form of `getPanelVersions` names, in that panel
/// version or a later one. A type that is not registered here is missing, whatever the version asked.
bool checkPanelVersions(const mvnjson::value& required);

} // namespace Mvn
