// Offers a native class to scripts, one line for each member:
//
//     mvnbind::Class<Knob>(context)
//         .base<PanelItem>()
//         .constructor<const char*, int>("Knob")
//         .method("refresh", &Knob::refresh)
//         .method("nudge", [](Knob& knob, float amount) { knob.setValue(knob.getValue() + amount); })
//         .property("value", &Knob::getValue, &Knob::setValue)
//         .field("userData", &Knob::userData);
//
// Parameters may be int32_t, uint32_t, uint8_t, char, float, bool, const char*, std::string, std::string_view,
// vectors of std::string or int32_t, and pointers to classes. Results may be whatever makes a `Value`.
#pragma once

#include "engine/script/Context.h"

namespace mvnbind {

/// Registering a name again replaces the earlier member. Any number of these may add to the same class.
template <typename T>
class Class {
public:
    explicit Class(Context& scriptContext) : context(scriptContext) { context.addClass(typeid(T)); }

    /// Objects of this class get the members of `Base` and are accepted wherever one of those is expected.
    template <typename Base>
    Class& base() {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
        context.setBase(typeid(T), typeid(Base),
                        [](void* object) -> void* { return static_cast<Base*>(static_cast<T*>(object)); });
        return *this;
    }

    /// Lets scripts write `new name(...)`. The object then belongs to the native side.
    template <typename... Args>
    Class& constructor(const char* name) {
        return constructor(name, [](Args... arguments) { return new T(arguments...); });
    }

    /// The same with a function that makes the object.
    template <typename Factory>
    Class& constructor(const char* name, Factory factory) {
        context.addConstructor(typeid(T), name, detail::makeFunction(factory));
        return *this;
    }

    /// `function` is a member function, or a function or lambda whose first parameter is a `T&`.
    template <typename Function>
    Class& method(const char* name, Function function) {
        context.addMethod(typeid(T), name, detail::makeMethod<T>(function));
        return *this;
    }

    /// Getter and setter are as for `method`. Using one that is nullptr raises a script error.
    template <typename Getter, typename Setter = std::nullptr_t>
    Class& property(const char* name, Getter getter, Setter setter = nullptr) {
        context.addProperty(typeid(T), name, detail::makeMethod<T>(getter), detail::makeMethod<T>(setter));
        return *this;
    }

    /// A property that reads and writes a data member.
    template <typename Field, typename Owner>
    Class& field(const char* name, Field Owner::*member) {
        return property(
            name, [member](T& object) -> const Field& { return object.*member; },
            [member](T& object, Field value) { object.*member = std::move(value); });
    }

private:
    Context& context;
};

} // namespace mvnbind
