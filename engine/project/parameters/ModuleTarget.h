// A module that "parameters.json" names by its path, with the module that the path was last found to mean.
#pragma once

#include <atomic>
#include <string>

namespace Fendrel {
class InternalPlugin;
class ModulationLinksModel;
} // namespace Fendrel

namespace Mvn {

/// The modules of an instrument, as the host parameters need them.
class ModuleDirectory {
public:
    /// The module entered under exactly this path, or null.
    virtual Fendrel::InternalPlugin* findModuleByPath(const std::string& path) const = 0;
    /// The links of that module when it is a modulator, else null.
    virtual const Fendrel::ModulationLinksModel* findModulatorByPath(const std::string& path) const = 0;

protected:
    ~ModuleDirectory() = default;
};

/// Any thread may look the module up, provided that no module is deleted meanwhile.
class ModuleTarget {
public:
    ModuleTarget() = default;
    explicit ModuleTarget(std::string modulePath) : path(std::move(modulePath)) {}
    /// A copy looks its module up anew.
    ModuleTarget(const ModuleTarget& other) : path(other.path) {}
    ModuleTarget& operator=(const ModuleTarget& other);

    const std::string& getPath() const { return path; }

    /// A module that was not found is looked for again the next time, since scripts can add modules.
    Fendrel::InternalPlugin* findModule(const ModuleDirectory& directory) const;
    const Fendrel::ModulationLinksModel* findModulator(const ModuleDirectory& directory) const;

    void forget(const Fendrel::InternalPlugin* deletedModule);
    void clear();

private:
    std::string path;
    mutable std::atomic<Fendrel::InternalPlugin*> module = nullptr;
    mutable std::atomic<const Fendrel::ModulationLinksModel*> modulator = nullptr;
};

} // namespace Mvn
