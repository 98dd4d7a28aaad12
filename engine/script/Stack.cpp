/*
 * Moves values over the Duktape stack in both directions. pushValue() leaves one value on the
 * stack for a native Value; readArgument() checks a script value against its Parameter and copies
 * it into an Argument, leaving the stack as it was. Types are compared without coercion, and a
 * mismatch ends in raiseError(), which does not return. Native objects go through ObjectTable:
 * pushing may make a script object, while reading only looks one up.
 */
#include "engine/script/Stack.h"

#include <cstdlib>
#include <iterator>

namespace mvnbind::detail {
namespace {

using Kind = Parameter::Kind;

const char* typeNameAt(duk_context* duk, duk_idx_t index) {
    // The order follows Duktape's type constants, from none at 0 to lightfunc at 9. Arrays and
    // functions show up as "object".
    constexpr const char* kNames[] = {"none",   "undefined", "null",   "boolean", "number",
                                      "string", "object",    "buffer", "pointer", "lightfunc"};
    const auto type = static_cast<size_t>(duk_get_type(duk, index));
    return type < std::size(kNames) ? kNames[type] : "unknown";
}

[[noreturn]] void refuse(duk_context* duk, duk_idx_t index, const std::string& reason,
                         duk_errcode_t errorClass = DUK_ERR_ERROR) {
    raiseError(duk, errorClass, ("Argument " + std::to_string(index) + ": " + reason).c_str());
}

std::string mismatch(duk_context* duk, duk_idx_t index, const char* expected) {
    return std::string("expected ") + expected + ", got " + typeNameAt(duk, index);
}

// Nothing is converted to fit: the string "5" for a float parameter gives "Argument 0: expected
// float, got string" when it comes first.
void expectType(duk_context* duk, duk_idx_t index, duk_int_t type, const char* expected) {
    if (duk_get_type(duk, index) != type)
        refuse(duk, index, mismatch(duk, index, expected));
}

std::string readText(duk_context* duk, duk_idx_t index, const char* expected) {
    // The check has to come first, because duk_get_lstring gives null for anything but a string.
    // Reading the length as well keeps zero bytes inside the text.
    expectType(duk, index, DUK_TYPE_STRING, expected);
    duk_size_t length = 0;
    const char* text = duk_get_lstring(duk, index, &length);
    return {text, length};
}

int32_t readInt32(duk_context* duk, duk_idx_t index, const char* typeName) {
    expectType(duk, index, DUK_TYPE_NUMBER, typeName);
    // Duktape drops the fraction and clamps to the range of int: 3.9 gives 3, 3e10 gives
    // 2147483647 and NaN gives 0.
    return duk_get_int(duk, index);
}

template <typename T>
std::vector<T> readArray(duk_context* duk, duk_idx_t index, T (*read)(duk_context*, duk_idx_t, const char*),
                         const char* typeName) {
    if (!duk_is_array(duk, index))
        refuse(duk, index, mismatch(duk, index, "array"), DUK_ERR_TYPE_ERROR);

    std::vector<T> elements;
    const duk_size_t length = duk_get_length(duk, index);
    for (duk_uarridx_t element = 0; element < length; ++element) {
        // An element is on the stack only while it is read. A hole arrives as undefined and is
        // refused, so [1,,3] does not pass as a list of numbers.
        duk_get_prop_index(duk, index, element);
        elements.push_back(read(duk, duk_get_top_index(duk), typeName));
        duk_pop(duk);
    }
    return elements;
}

void* readObject(duk_context* duk, const ObjectTable& objects, duk_idx_t index, const std::type_info& type) {
    // Null and undefined are accepted for an object parameter, so native functions can receive a
    // null pointer.
    if (duk_is_null_or_undefined(duk, index))
        return nullptr;
    expectType(duk, index, DUK_TYPE_OBJECT, "native object");

    const Binding* binding = objects.bindingAt(index);
    // An object whose binding is gone still inherits the class number of its prototype. That tells
    // an object of the wrong class from one of the right class that is no longer alive.
    const ClassRecord* scriptClass = binding != nullptr ? binding->object.scriptClass : objects.classAt(index);
    if (scriptClass == nullptr)
        refuse(duk, index, "expected native object (missing type_info)");
    if (!scriptClass->isKindOf(type))
        refuse(duk, index, "wrong type of native object");
    if (binding == nullptr)
        refuse(duk, index, "invalid native object.");
    // The address is adjusted to the class asked for, because Convert casts it from void* straight
    // to that class.
    return binding->object.as(type);
}

} // namespace

void raiseError(duk_context* duk, duk_errcode_t errorClass, const char* message) {
    // Without a file name of its own the error points at the script's line.
    duk_error_raw(duk, errorClass, nullptr, 0, "%s", message);
    // Control does not get here; the call keeps the noreturn promise towards the compiler.
    std::abort();
}

void pushValue(duk_context* duk, ObjectTable& objects, const Value& value) {
    switch (value.kind) {
    case Value::Kind::kNull:
        duk_push_null(duk);
        break;
    case Value::Kind::kBoolean:
        duk_push_boolean(duk, value.number != 0.0);
        break;
    case Value::Kind::kNumber:
        duk_push_number(duk, value.number);
        break;
    case Value::Kind::kText:
        duk_push_lstring(duk, value.text.data(), value.text.size());
        break;
    case Value::Kind::kObject:
        objects.push(value.object);
        break;
    case Value::Kind::kList:
        duk_push_array(duk);
        for (duk_uarridx_t index = 0; index < value.numElements; ++index) {
            // Lists may nest through this recursion. Storing the element pops it, which leaves the
            // array on top for the next round.
            pushValue(duk, objects, value.elementAt(value.elements, index));
            duk_put_prop_index(duk, -2, index);
        }
        break;
    }
}

Argument readArgument(duk_context* duk, const ObjectTable& objects, duk_idx_t index, const Parameter& parameter) {
    Argument argument;
    switch (parameter.kind) {
    case Kind::kInt32:
    case Kind::kChar:
        argument.integer = readInt32(duk, index, parameter.kind == Kind::kChar ? "char" : "int32_t");
        break;
    case Kind::kUint32:
    case Kind::kUint8:
        expectType(duk, index, DUK_TYPE_NUMBER, parameter.kind == Kind::kUint8 ? "uint8_t" : "uint32_t");
        // Duktape clamps here too: -1 arrives as 0.
        argument.integer = duk_get_uint(duk, index);
        break;
    case Kind::kFloat:
        expectType(duk, index, DUK_TYPE_NUMBER, "float");
        argument.number = duk_get_number(duk, index);
        break;
    case Kind::kBool:
        expectType(duk, index, DUK_TYPE_BOOLEAN, "bool");
        argument.integer = duk_get_boolean(duk, index);
        break;
    case Kind::kCString:
        // The Argument owns this copy. The const char* that Convert hands out points into it, so
        // the Argument has to outlive the native call.
        argument.text = readText(duk, index, "string");
        break;
    case Kind::kString:
        argument.text = readText(duk, index, "std::string");
        break;
    case Kind::kStrings:
        argument.texts = readArray(duk, index, readText, "std::string");
        break;
    case Kind::kInt32s:
        argument.integers = readArray(duk, index, readInt32, "int32_t");
        break;
    case Kind::kObject:
        argument.object = readObject(duk, objects, index, *parameter.nativeClass);
        break;
    }
    return argument;
}

} // namespace mvnbind::detail
