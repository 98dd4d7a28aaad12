/*
 * Holds a JSON value as a kind and a payload, in which strings, arrays and objects are pointers to
 * heap objects that the value owns, so copies are deep. Reading a wrong kind, a missing key or an
 * index past the end gives the fallback, a shared empty container or a shared null. The edit
 * methods, `[]` and `append` instead turn the value into the kind they need, discarding what it
 * held.
 */
#include "engine/base/json/Value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mvnjson {
namespace {

constexpr std::size_t kInitialArrayCapacity = 16;

const value& sharedNull() {
    static const value null(Kind::Null);
    return null;
}

// Cuts toward zero and clamps: for int, 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
template <std::signed_integral Integer>
Integer truncated(double number, Integer fallback) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(number))
        return fallback;
    if (number <= static_cast<double>(Limits::min()))
        return Limits::min();
    // As a double, the largest 64-bit integer rounds up to 2^63, so `>=` must catch that number
    // too; its cast would be undefined.
    if (number >= static_cast<double>(Limits::max()))
        return Limits::max();
    return static_cast<Integer>(number);
}

} // namespace

value::value(Kind kind) : heldKind(kind) {
    switch (kind) {
    case Kind::Null:
    case Kind::Integer:
        break;
    case Kind::Boolean:
        payload.boolean = false;
        break;
    case Kind::Number:
        payload.number = 0.0;
        break;
    case Kind::String:
        payload.text = new std::string;
        break;
    case Kind::Array: {
        // Reserved before the `new`, so nothing leaks if reserving throws; the move then hands the
        // storage over.
        array elements;
        elements.reserve(kInitialArrayCapacity);
        payload.elements = new array(std::move(elements));
        break;
    }
    case Kind::Object:
        payload.members = new object;
        break;
    }
}

value::value(const char* text) : value(std::string(text)) {}

value::value(std::string_view text) : value(std::string(text)) {}

value::value(std::string text) : heldKind(Kind::String), payload{.text = new std::string(std::move(text))} {}

value::value(array elements) : heldKind(Kind::Array), payload{.elements = new array(std::move(elements))} {}

value::value(object members) : heldKind(Kind::Object), payload{.members = new object(std::move(members))} {}

// The payload is first copied as it is, which is enough for the plain kinds; the others then get
// an object of their own. Should that allocation throw, no destructor runs here, so the other
// value's pointer is not freed.
value::value(const value& other) : heldKind(other.heldKind), payload(other.payload) {
    if (isString())
        payload.text = new std::string(*other.payload.text);
    else if (isArray())
        payload.elements = new array(*other.payload.elements);
    else if (isObject())
        payload.members = new object(*other.payload.members);
}

// The argument is complete before the swap, so a value can be assigned a copy of one of its own
// members. The old payload leaves with `other`.
value& value::operator=(value other) noexcept {
    std::swap(heldKind, other.heldKind);
    std::swap(payload, other.payload);
    return *this;
}

void value::freePayload() noexcept {
    if (isString())
        delete payload.text;
    else if (isArray())
        delete payload.elements;
    else if (isObject())
        delete payload.members;
}

// Kinds must match, so the integer 1 and the number 1.0 differ.
bool value::operator==(const value& other) const {
    if (heldKind != other.heldKind)
        return false;
    switch (heldKind) {
    case Kind::Null:
        break;
    case Kind::Boolean:
        return payload.boolean == other.payload.boolean;
    case Kind::Number:
        return payload.number == other.payload.number;
    case Kind::Integer:
        return payload.integer == other.payload.integer;
    case Kind::String:
        return *payload.text == *other.payload.text;
    case Kind::Array:
        return *payload.elements == *other.payload.elements;
    case Kind::Object:
        return *payload.members == *other.payload.members;
    }
    return true;
}

bool value::asBool(bool fallback) const {
    return isBool() ? payload.boolean : fallback;
}

int value::asInt(int fallback) const {
    if (isInteger())
        return static_cast<int>(payload.integer);
    return isNumber() ? truncated(payload.number, fallback) : fallback;
}

std::int64_t value::asInt64(std::int64_t fallback) const {
    if (isInteger())
        return payload.integer;
    return isNumber() ? truncated(payload.number, fallback) : fallback;
}

float value::asFloat(float fallback) const {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // NaN serves as the mark for "no number", since `asDouble` does not answer a stored NaN. The
    // clamp below keeps the cast in range: 1e300 becomes the largest float.
    const double number = asDouble(std::numeric_limits<double>::quiet_NaN());
    return std::isnan(number) ? fallback : static_cast<float>(std::clamp(number, -kLargest, kLargest));
}

double value::asDouble(double fallback) const {
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (isInteger())
        return static_cast<double>(payload.integer);
    return isNumber() && !std::isnan(payload.number) ? std::clamp(payload.number, -kLargest, kLargest) : fallback;
}

std::string value::asString(std::string_view fallback) const {
    return isString() ? *payload.text : std::string(fallback);
}

const array& value::asArray() const {
    static const array kNoElements;
    return isArray() ? *payload.elements : kNoElements;
}

const object& value::asObject() const {
    static const object kNoMembers;
    return isObject() ? *payload.members : kNoMembers;
}

const value& value::get(std::string_view key) const {
    const value* member = find(key);
    return member ? *member : sharedNull();
}

const value& value::at(std::size_t index) const {
    const array& elements = asArray();
    return index < elements.size() ? elements[index] : sharedNull();
}

// A member that holds null is found; only an absent key gives a null pointer. `get` does not tell
// the two apart.
const value* value::find(std::string_view key) const {
    const object& members = asObject();
    const auto member = members.find(key);
    return member == members.end() ? nullptr : &member->second;
}

value* value::find(std::string_view key) {
    // `as_const` picks the const overload; without it this would call itself without end.
    return const_cast<value*>(std::as_const(*this).find(key));
}

std::string value::getString(std::string_view key, std::string_view fallback) const {
    return get(key).asString(fallback);
}

void value::read(std::string_view key, std::string& target) const {
    // The target is its own fallback, so it keeps its text when the key is absent or holds no
    // string.
    target = getString(key, target);
}

std::string& value::editString() {
    if (!isString())
        *this = value(Kind::String);
    return *payload.text;
}

array& value::editArray() {
    if (!isArray())
        *this = value(Kind::Array);
    return *payload.elements;
}

object& value::editObject() {
    if (!isObject())
        *this = value(Kind::Object);
    return *payload.members;
}

// An absent key is added, so looking without changing takes `find` or `get`.
value& value::operator[](std::string_view key) {
    return editObject()[std::string(key)];
}

void value::append(value element) {
    editArray().push_back(std::move(element));
}

void value::erase(std::string_view key) {
    // Unlike the editing calls, this leaves a value of another kind as it is.
    if (isObject())
        payload.members->erase(std::string(key));
}

} // namespace mvnjson
