// Base for native objects that may die while scripts still hold them. GUI thread only.
#pragma once

namespace mvnbind {

class Context;

namespace detail {
struct Binding;
class ObjectTable;
} // namespace detail

/// Ties a native object to its script object, so that either may end first. Derive from it publicly, in the root class
/// of a family of script classes. Objects of other classes need a call of `Context::invalidate` before they die.
class Scriptable {
public:
    Scriptable(const Scriptable&) = delete;
    Scriptable& operator=(const Scriptable&) = delete;

    /// The context that holds this object's script object. Null when there is none, or when that context has ended.
    Context* getScriptContext() const;

    /// Cuts the script object loose: its members raise an error from now on. Handing this object to a script again
    /// makes a new one. The destructor does this too; call it earlier when a script could run during the tear-down.
    void invalidateScriptObject();

protected:
    Scriptable() = default;
    ~Scriptable() { invalidateScriptObject(); }

private:
    friend class detail::ObjectTable;
    detail::Binding* binding = nullptr;
};

} // namespace mvnbind
