/*
 * Keeps the process-wide map from type id to descriptor, creator and script declaration.
 * `registerType` fills it through `add`, and `createPlugin` reads it through `find`, then calls
 * the creator with the lock released. The mutex is not recursive, so a method that takes it must
 * not call another that does.
 */
#include "engine/modules/registry/PluginFactory.h"

#include "engine/base/json/Value.h"
#include "engine/base/process/Executionner.h"

#include <algorithm>
#include <stdexcept>

namespace Mvn {

PluginFactory& PluginFactory::instance() {
    return Fendrel::Executionner<PluginFactory>::get();
}

void PluginFactory::add(ModuleKind kind, const MvnPluginInfo& info, Creator creator,
                        ScriptClassDeclaration declaration) {
    // Compares the kind of the class with that of its descriptor. A mismatch must not get in,
    // because `createPlugin` relies on the stored kind when it casts the new module to its base
    // class.
    if (kind != info.kind)
        throw std::invalid_argument("the class of " + std::string(info.typeId) + " is of another kind");
    const std::lock_guard lock(mutex);
    // The key is a view of the descriptor's own id, so the descriptor must outlive the entry. For
    // a known id `try_emplace` changes nothing, and the first descriptor and creator stay.
    types.try_emplace(info.typeId, Type{&info, std::move(creator), declaration});
}

const PluginFactory::Type* PluginFactory::find(std::string_view typeId) const {
    const std::lock_guard lock(mutex);
    const auto found = types.find(typeId);
    // The pointer may be used after the lock is gone: a `std::map` does not move its entries when
    // others are added, and none is erased.
    return found == types.end() ? nullptr : &found->second;
}

// Takes no lock itself, since the other `find` does. An id registered under another kind gives
// null, just like an unknown one: "@Delay" asked for as a `Modulator` is not found.
const PluginFactory::Type* PluginFactory::find(ModuleKind kind, std::string_view typeId) const {
    const Type* type = find(typeId);
    return type && type->info->kind == kind ? type : nullptr;
}

const MvnPluginInfo* PluginFactory::findType(std::string_view typeId) const {
    const Type* type = find(typeId);
    return type ? type->info : nullptr;
}

std::vector<const MvnPluginInfo*> PluginFactory::getTypes() const {
    const std::lock_guard lock(mutex);
    std::vector<const MvnPluginInfo*> infos;
    for (const auto& entry : types)
        infos.push_back(entry.second.info);
    return infos;
}

mvnjson::value PluginFactory::getPanelVersions() const {
    mvnjson::object versions;
    // `getTypes` returns a copy and has released the mutex by the time the loop starts. With
    // "@Delay" registered, the result holds 258 under that id.
    for (const MvnPluginInfo* info : getTypes())
        versions[std::string(info->typeId)] = info->panelVersion;
    return versions;
}

void PluginFactory::declareScriptClasses(mvnbind::Context& context) const {
    std::vector<ScriptClassDeclaration> declarations;
    {
        // The lock covers just the copying. The declarations run after it, so one that asks the
        // factory for something does not block on a mutex its own thread holds.
        const std::lock_guard lock(mutex);
        for (const auto& entry : types)
            declarations.push_back(entry.second.declareScriptClass);
    }
    for (const ScriptClassDeclaration declare : declarations)
        declare(context);
}

bool checkPanelVersions(const mvnjson::value& required) {
    const mvnjson::value available = PluginFactory::instance().getPanelVersions();
    return std::ranges::all_of(required.asObject(), [&](const auto& member) {
        const auto& [typeId, version] = member;
        // `contains` goes first, so that a missing type fails even when version 0 is asked for.
        // With "@Delay" at 258, a demand for 257 or 258 is met and one for 259 is not. An empty
        // object asks for nothing and gives true.
        return available.contains(typeId) && available.getInt64(typeId) >= version.asInt64();
    });
}

} // namespace Mvn
