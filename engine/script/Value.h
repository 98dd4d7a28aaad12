// Values on their way between native code and scripts, in a form that lets one compiled routine convert them all.
#pragma once

#include "engine/script/Scriptable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace mvnbind {

/// A pointer to a native object, with what is needed to find its script class.
struct ObjectRef {
    ObjectRef() = default;

    template <typename T>
    requires std::is_class_v<T> ObjectRef(const T* object) : pointer(const_cast<T*>(object)), staticType(&typeid(T)) {
        if constexpr (std::is_base_of_v<Scriptable, T>)
            scriptable = const_cast<T*>(object);
        if constexpr (std::is_polymorphic_v<T>) {
            if (object != nullptr) {
                completeObject = dynamic_cast<void*>(const_cast<T*>(object));
                dynamicType = &typeid(*object);
            }
        }
    }

    void* pointer = nullptr;
    const std::type_info* staticType = nullptr;
    void* completeObject = nullptr;
    const std::type_info* dynamicType = nullptr;
    Scriptable* scriptable = nullptr;
};

/// A native value for a script. It refers to the text or list that it was made from, so it lives for one call only.
struct Value {
    enum class Kind { kNull, kBoolean, kNumber, kText, kObject, kList };

    Value(std::nullptr_t) {}

    template <typename T>
    requires std::is_arithmetic_v<T> Value(T value)
        : kind(std::is_same_v<T, bool> ? Kind::kBoolean : Kind::kNumber), number(static_cast<double>(value)) {}

    /// A null text arrives as null.
    Value(const char* value) : kind(value ? Kind::kText : Kind::kNull), text(value ? value : "") {}
    Value(std::string_view value) : kind(Kind::kText), text(value) {}
    Value(const std::string& value) : kind(Kind::kText), text(value) {}

    template <typename T>
    requires std::is_class_v<T> Value(const T* value) : kind(value ? Kind::kObject : Kind::kNull), object(value) {}

    template <typename T>
    Value(const std::vector<T>& values)
        : kind(Kind::kList), elements(values.data()), numElements(values.size()),
          elementAt([](const void* first, size_t index) { return Value(static_cast<const T*>(first)[index]); }) {}

    Kind kind = Kind::kNull;
    double number = 0.0;
    std::string_view text;
    ObjectRef object;
    const void* elements = nullptr;
    size_t numElements = 0;
    Value (*elementAt)(const void* elements, size_t index) = nullptr;
};

namespace detail {

/// What native code expects of a script value.
struct Parameter {
    enum class Kind { kInt32, kUint32, kUint8, kChar, kFloat, kBool, kCString, kString, kStrings, kInt32s, kObject };

    Kind kind = Kind::kInt32;
    const std::type_info* nativeClass = nullptr;
};

/// A script value that passed the check of its parameter. Only the member for that kind of parameter is set.
struct Argument {
    int64_t integer = 0;
    double number = 0.0;
    void* object = nullptr;
    std::string text;
    std::vector<std::string> texts;
    std::vector<int32_t> integers;
};

/// The native types that script values convert to. Any other type is a compile error.
template <typename T>
struct Convert;

template <typename T, Parameter::Kind kKind, auto kMember>
struct ConvertMember {
    static constexpr Parameter kParameter{kKind};
    static T get(Argument& argument) { return static_cast<T>(std::move(argument.*kMember)); }
};

template <>
struct Convert<int32_t> : ConvertMember<int32_t, Parameter::Kind::kInt32, &Argument::integer> {};
template <>
struct Convert<uint32_t> : ConvertMember<uint32_t, Parameter::Kind::kUint32, &Argument::integer> {};
template <>
struct Convert<uint8_t> : ConvertMember<uint8_t, Parameter::Kind::kUint8, &Argument::integer> {};
template <>
struct Convert<char> : ConvertMember<char, Parameter::Kind::kChar, &Argument::integer> {};
template <>
struct Convert<bool> : ConvertMember<bool, Parameter::Kind::kBool, &Argument::integer> {};
template <>
struct Convert<float> : ConvertMember<float, Parameter::Kind::kFloat, &Argument::number> {};
template <>
struct Convert<std::string> : ConvertMember<std::string&&, Parameter::Kind::kString, &Argument::text> {};
template <>
struct Convert<std::string_view> : Convert<std::string> {};
template <>
struct Convert<std::vector<std::string>>
    : ConvertMember<std::vector<std::string>&&, Parameter::Kind::kStrings, &Argument::texts> {};
template <>
struct Convert<std::vector<int32_t>>
    : ConvertMember<std::vector<int32_t>&&, Parameter::Kind::kInt32s, &Argument::integers> {};

template <>
struct Convert<const char*> {
    static constexpr Parameter kParameter{Parameter::Kind::kCString};
    static const char* get(Argument& argument) { return argument.text.c_str(); }
};

template <typename T>
requires std::is_class_v<T>
struct Convert<T*> {
    static constexpr Parameter kParameter{Parameter::Kind::kObject, &typeid(T)};
    static T* get(Argument& argument) { return static_cast<T*>(argument.object); }
};

} // namespace detail
} // namespace mvnbind
