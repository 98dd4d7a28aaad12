/*
 * Ties native objects to the Duktape objects that stand for them. A script object carries a number
 * under a hidden key; that number leads to its Binding, and the same number in the heap stash
 * keeps the object from being collected. From the native side, an object is resolved to its script
 * class, then found through the Scriptable's back pointer or its identity. The maps, the stash and
 * the back pointers describe the same set of bindings, so they have to change together.
 */
#include "engine/script/ObjectTable.h"

#include "engine/script/Interpreter.h"

namespace mvnbind {

Context* Scriptable::getScriptContext() const {
    return binding != nullptr ? &binding->table->getContext() : nullptr;
}

void Scriptable::invalidateScriptObject() {
    if (binding != nullptr)
        binding->table->invalidate(*binding);
}

namespace detail {
namespace {

constexpr const char* kObjectKey = DUK_HIDDEN_SYMBOL("object");
constexpr const char* kClassKey = DUK_HIDDEN_SYMBOL("class");

// Climbs to the topmost script class, so that the views of one object end at the same pair. If a
// derived object at 0x1000 has its script base at offset 16, both views give the base's record
// with 0x1010.
std::pair<uintptr_t, uintptr_t> identityOf(TypedPointer object) {
    while (object.scriptClass->base != nullptr)
        object = {object.scriptClass->base, object.scriptClass->toBase(object.pointer)};
    return {reinterpret_cast<uintptr_t>(object.scriptClass), reinterpret_cast<uintptr_t>(object.pointer)};
}

void writeId(duk_context* duk, duk_idx_t index, const char* key, duk_uarridx_t id) {
    // The pushes below would shift a negative index: -1 would then mean the number, not the
    // object.
    const duk_idx_t object = duk_normalize_index(duk, index);
    duk_push_string(duk, key);
    duk_push_uint(duk, id);
    // Without attribute flags a new property is not writable, so a later binding of the same
    // script object needs the force flag to replace the number.
    duk_def_prop(duk, object, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
}

/// Zero, which no entry has, when the value carries no number under `key`.
duk_uarridx_t readId(duk_context* duk, duk_idx_t index, const char* key) {
    if (!duk_is_object(duk, index))
        return 0;
    // The lookup follows the prototype chain, which is how an instance finds the class number
    // stored on its prototype.
    duk_get_prop_string(duk, index, key);
    const duk_uarridx_t id = duk_get_uint(duk, -1);
    duk_pop(duk);
    return id;
}

void setPrototype(duk_context* duk, void* object, const ClassRecord& scriptClass) {
    duk_push_heapptr(duk, object);
    duk_push_heapptr(duk, scriptClass.prototype);
    duk_set_prototype(duk, -2);
    duk_pop(duk);
}

duk_ret_t release(duk_context* duk, void* id) {
    duk_push_heap_stash(duk);
    duk_del_prop_index(duk, -1, *static_cast<duk_uarridx_t*>(id));
    return 0;
}

} // namespace

bool ClassRecord::isKindOf(const std::type_info& other) const {
    return *type == other || (base != nullptr && base->isKindOf(other));
}

void* TypedPointer::as(const std::type_info& type) const {
    if (*scriptClass->type == type)
        return pointer;
    if (scriptClass->base == nullptr)
        return nullptr;
    return TypedPointer{scriptClass->base, scriptClass->toBase(pointer)}.as(type);
}

ClassRecord& ObjectTable::classOf(const std::type_info& type) {
    if (const auto known = classes.find(type); known != classes.end())
        return known->second;

    duk_push_object(duk);
    const duk_uarridx_t id = retain(-1);
    writeId(duk, -1, kClassKey, id);
    // The record holds the prototype as a bare heap pointer, which stays valid because retain()
    // has put it in the stash. Map nodes do not move when the map grows, so bindings and derived
    // records may point to this one.
    ClassRecord& record = classes[type] = {.type = &type, .prototype = duk_get_heapptr(duk, -1)};
    classesById[id] = &record;
    duk_pop(duk);
    return record;
}

void ObjectTable::setBase(ClassRecord& derived, const ClassRecord& base, void* (*toBase)(void*)) {
    derived.base = &base;
    derived.toBase = toBase;
    setPrototype(duk, derived.prototype, base);

    // A new base moves the top of the chain, and with it the identity of objects bound earlier.
    // They are filed again under the new key, or find() would miss them.
    for (auto& [id, binding] : bindings) {
        if (binding.object.scriptClass->isKindOf(*derived.type)) {
            bindingsByIdentity.erase(binding.identity);
            binding.identity = identityOf(binding.object);
            bindingsByIdentity[binding.identity] = &binding;
        }
    }
}

void ObjectTable::push(const ObjectRef& object) {
    const TypedPointer typed = resolve(object);
    Binding* binding = find(object, typed);
    if (binding == nullptr) {
        duk_push_object(duk);
        setPrototype(duk, duk_get_heapptr(duk, -1), *typed.scriptClass);
        bind(object, -1);
        return;
    }

    // An object that was first handed over as its base gains the members of the class that it now turns out to have.
    const ClassRecord* knownClass = binding->object.scriptClass;
    if (typed.scriptClass != knownClass && typed.scriptClass->isKindOf(*knownClass->type)) {
        // The change is made in place, so references that scripts already hold gain the members
        // too. Both classes share one root, so the identity needs no new key.
        binding->object = typed;
        setPrototype(duk, binding->scriptObject, *typed.scriptClass);
    }
    duk_push_heapptr(duk, binding->scriptObject);
    track(*binding, object.scriptable);
}

void ObjectTable::bind(const ObjectRef& object, duk_idx_t index) {
    // A native object has one script object per table, so an earlier one is cut loose first.
    invalidate(object);

    const TypedPointer typed = resolve(object);
    const duk_uarridx_t id = retain(index);
    writeId(duk, index, kObjectKey, id);
    Binding& binding = bindings[id] = {.table = this,
                                       .id = id,
                                       .object = typed,
                                       .scriptObject = duk_get_heapptr(duk, index),
                                       .identity = identityOf(typed)};
    bindingsByIdentity[binding.identity] = &binding;
    track(binding, object.scriptable);
}

const Binding* ObjectTable::bindingAt(duk_idx_t index) const {
    // An invalidated script object still carries its number, but the map no longer has it, so the
    // lookup gives null.
    const auto found = bindings.find(readId(duk, index, kObjectKey));
    return found != bindings.end() ? &found->second : nullptr;
}

const ClassRecord* ObjectTable::classAt(duk_idx_t index) const {
    const auto found = classesById.find(readId(duk, index, kClassKey));
    return found != classesById.end() ? found->second : nullptr;
}

void ObjectTable::invalidate(const ObjectRef& object) {
    if (object.pointer == nullptr)
        return;
    if (Binding* binding = find(object, resolve(object)))
        invalidate(*binding);
}

void ObjectTable::invalidate(Binding& binding) {
    // Copied because the erase below ends the binding, while the stash entry under this number has
    // yet to go.
    duk_uarridx_t id = binding.id;
    if (binding.scriptable != nullptr)
        binding.scriptable->binding = nullptr;
    bindingsByIdentity.erase(binding.identity);
    bindings.erase(id);

    // This comes last because it may run a finalizer, and is protected because the caller is usually a destructor. The
    // finalizer has a time of its own, unless this is part of a call into the scripts, whose time it shares.
    if (duk_check_stack(duk, 2)) {
        const Interpreter::Entry finalizer(Interpreter::of(duk));
        // One result is asked for, so there is exactly one value to pop, whether the call succeeds
        // or leaves an error.
        duk_safe_call(duk, release, &id, 0, 1);
        duk_pop(duk);
    }
}

void ObjectTable::abandonAll() {
    for (const auto& [id, binding] : bindings) {
        // A Scriptable that outlives the table would otherwise reach for it in its destructor.
        if (binding.scriptable != nullptr)
            binding.scriptable->binding = nullptr;
    }
    bindingsByIdentity.clear();
    bindings.clear();
}

TypedPointer ObjectTable::resolve(const ObjectRef& object) {
    if (object.dynamicType != nullptr) {
        // The exact dynamic type wins when it is registered, and goes with the address of the
        // complete object. A registered Derived passed as Base* is thus seen as Derived; an
        // unregistered one stays a Base at the pointer given.
        if (const auto known = classes.find(*object.dynamicType); known != classes.end())
            return {&known->second, object.completeObject};
    }
    return {&classOf(*object.staticType), object.pointer};
}

Binding* ObjectTable::find(const ObjectRef& object, const TypedPointer& typed) {
    Binding* tracked = object.scriptable != nullptr ? object.scriptable->binding : nullptr;
    // The back pointer may lead into the table of another context, whose binding does not count
    // here.
    if (tracked != nullptr && tracked->table == this)
        return tracked;
    const auto found = bindingsByIdentity.find(identityOf(typed));
    return found != bindingsByIdentity.end() ? found->second : nullptr;
}

void ObjectTable::track(Binding& binding, Scriptable* scriptable) {
    if (scriptable == nullptr || scriptable->binding == &binding)
        return;
    // It can tell one context of its end, so it gives up a script object that it has in another.
    scriptable->invalidateScriptObject();
    scriptable->binding = &binding;
    binding.scriptable = scriptable;
}

duk_uarridx_t ObjectTable::retain(duk_idx_t index) {
    const duk_idx_t object = duk_normalize_index(duk, index);
    // Classes and objects share this counter, so their stash entries do not collide. It starts at
    // 1, which leaves 0 for "no number".
    const duk_uarridx_t id = ++lastId;
    duk_push_heap_stash(duk);
    duk_dup(duk, object);
    duk_put_prop_index(duk, -2, id);
    duk_pop(duk);
    return id;
}

} // namespace detail
} // namespace mvnbind
