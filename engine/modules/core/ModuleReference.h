#pragma once

// How one module refers to another. References change on the GUI thread, under the edit lock, so whoever may use the
// referring module may also call `get`.

#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

/// A pointer that turns null when its module is deleted. `Target` is any base of the module.
template <typename Target>
class ModulePointer {
public:
    ModulePointer() = default;
    /// Null unless the module is a `Target`.
    explicit ModulePointer(MvnPlugin* module)
        : target(dynamic_cast<Target*>(module)),
          watch(target ? module->getLifetime().watch() : Fendrel::Lifetime::Watch{}) {}

    Target* get() const { return watch.isAlive() ? target : nullptr; }

private:
    Target* target = nullptr;
    Fendrel::Lifetime::Watch watch;
};

/// What all `ModuleReference`s share.
class ModuleReferenceBase {
public:
    /// `stateKey` holds the uid in the owner's state. `onForget` runs, under the edit lock, after `forget`.
    ModuleReferenceBase(MvnPlugin& owningModule, const char* stateKey, std::function<void()> onForget = {})
        : owner(owningModule), key(stateKey), forgotten(std::move(onForget)) {}
    virtual ~ModuleReferenceBase() = default;
    ModuleReferenceBase(const ModuleReferenceBase&) = delete;
    ModuleReferenceBase& operator=(const ModuleReferenceBase&) = delete;

    /// For the owner's `start`. Until it stops, a renamed module is followed and a deleted one forgotten.
    void follow();

    /// Takes the uid, and leaves the reference unbound.
    void readState(const mvnjson::value& state);
    /// Writes nothing while unbound.
    void writeState(mvnjson::value& out) const;
    /// For pass 1 of `afterStateRestored`: binds the module that has the uid. The uid is cleared when there is none.
    void resolve();

    /// A module of the wrong type leaves the reference unbound, but gives it its uid.
    void bind(MvnPlugin* module);
    void forget();

    const std::string& getUid() const { return uid; }

private:
    virtual void pointAt(MvnPlugin* module) = 0;
    virtual bool isBound() const = 0;

    MvnPlugin& owner;
    const char* const key;
    const std::function<void()> forgotten;
    std::string uid;
    bool wasBound = false;
};

/// A module that is named by its uid in the state of another.
template <typename Target>
class ModuleReference final : public ModuleReferenceBase {
public:
    using ModuleReferenceBase::ModuleReferenceBase;

    /// Null while unbound.
    Target* get() const { return pointer.get(); }

private:
    void pointAt(MvnPlugin* module) override { pointer = ModulePointer<Target>(module); }
    bool isBound() const override { return get() != nullptr; }

    ModulePointer<Target> pointer;
};

} // namespace Mvn
