// An object that others find by its unique id. GUI thread.
#pragma once

#include "engine/base/plugin/TimestampName.h"
#include "engine/base/process/Registry.h"

#include <string>
#include <utility>

namespace Fendrel {

/// Is entered in a registry, which must outlive it, from construction to destruction.
template <typename T>
class ObjectWithUID {
public:
    using UidRegistry = Registry<std::string, T*>;

    ObjectWithUID(const ObjectWithUID&) = delete;
    ObjectWithUID& operator=(const ObjectWithUID&) = delete;

    const std::string& getUid() const { return uniqueId; }
    UidRegistry& getUidRegistry() const { return uidRegistry; }

    /// The registry renames a uid that is taken, so `getUid` may answer another.
    void setUid(std::string uid) {
        leaveRegistry();
        uniqueId = std::move(uid);
        uidRegistry.addUnique(uniqueId, registeredObject);
    }

protected:
    /// An empty uid is replaced by a time stamp.
    ObjectWithUID(T* object, UidRegistry& registry, std::string uid)
        : registeredObject(object), uidRegistry(registry),
          uniqueId(uid.empty() ? makeTimestampName() : std::move(uid)) {
        uidRegistry.addUnique(uniqueId, registeredObject);
    }

    ~ObjectWithUID() { leaveRegistry(); }

private:
    void leaveRegistry() {
        // A registry without a renamer keeps the first holder of a uid.
        if (uidRegistry.find(uniqueId) == registeredObject)
            uidRegistry.remove(uniqueId);
    }

    T* registeredObject = nullptr;
    UidRegistry& uidRegistry;
    std::string uniqueId;
};

} // namespace Fendrel
