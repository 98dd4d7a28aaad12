// Private to the binding layer: the script classes of one context, and which script object stands for which native one.
#pragma once

#include "engine/script/Value.h"

#include <duktape.h>

#include <map>
#include <typeindex>
#include <unordered_map>

namespace mvnbind::detail {

struct ClassRecord {
    const std::type_info* type = nullptr;
    const ClassRecord* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    void* prototype = nullptr;

    bool isKindOf(const std::type_info& other) const;
};

/// A native object seen as one of its script classes.
struct TypedPointer {
    const ClassRecord* scriptClass = nullptr;
    void* pointer = nullptr;

    /// The same object as its base class `type`; null when it is no such object.
    void* as(const std::type_info& type) const;
};

struct Binding {
    ObjectTable* table = nullptr;
    duk_uarridx_t id = 0;
    TypedPointer object;
    void* scriptObject = nullptr;
    Scriptable* scriptable = nullptr;
    /// With several bases an object has several addresses. The one as its topmost script class identifies it.
    std::pair<uintptr_t, uintptr_t> identity;
};

/// A script object carries a number instead of an address, so nothing that a script does can make up a pointer.
class ObjectTable {
public:
    ObjectTable(Context& owner, duk_context* const& runningThread) : context(owner), duk(runningThread) {}

    Context& getContext() const { return context; }

    /// Creates the class and its prototype at the first use.
    ClassRecord& classOf(const std::type_info& type);
    void setBase(ClassRecord& derived, const ClassRecord& base, void* (*toBase)(void*));

    /// Pushes the script object of `object`, which is made when there is none.
    void push(const ObjectRef& object);
    /// Makes the value at `index` the script object of `object`.
    void bind(const ObjectRef& object, duk_idx_t index);

    /// What the value at `index` stands for; null when it is no script object of a living native object.
    const Binding* bindingAt(duk_idx_t index) const;
    /// The class that the prototype chain of the object at `index` names, if any.
    const ClassRecord* classAt(duk_idx_t index) const;

    void invalidate(const ObjectRef& object);
    void invalidate(Binding& binding);
    /// Invalidates every script object without calling the interpreter, which is about to end or has ended.
    void abandonAll();

private:
    TypedPointer resolve(const ObjectRef& object);
    Binding* find(const ObjectRef& object, const TypedPointer& typed);
    void track(Binding& binding, Scriptable* scriptable);
    /// Keeps the object at `index` from being collected, under the number that is returned.
    duk_uarridx_t retain(duk_idx_t index);

    Context& context;
    duk_context* const& duk;
    duk_uarridx_t lastId = 0;
    std::unordered_map<std::type_index, ClassRecord> classes;
    std::unordered_map<duk_uarridx_t, const ClassRecord*> classesById;
    std::unordered_map<duk_uarridx_t, Binding> bindings;
    std::map<std::pair<uintptr_t, uintptr_t>, Binding*> bindingsByIdentity;
};

} // namespace mvnbind::detail
